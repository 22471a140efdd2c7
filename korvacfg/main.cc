// korvacfg: the full-screen editor of the configuration file.
#include <iostream>
#include <string>
#include <vector>

#include "korvacfg/config_text_command.h"
#include "korvacfg/editor_app.h"
#include "korvacfg/start_up.h"
#include "platform/dos_error.h"
#include "platform/platform.h"
#include "platform/runtime_error.h"
#include "tui/terminal_backend.h"

namespace {

constexpr int kDone = 0;
constexpr int kRefused = 1;

int runEditor(korva::platform::Platform& host, const std::vector<std::string>& args) {
  using namespace korva;
  std::optional<editor::EditorFiles> files = editor::startEditor(host, args);
  if (!files) return kRefused;
  if (host.stop.stopRequested()) {
    // Asked to stop before the screen was taken.
    (void)host.files.remove(files->workingCopyName);
    return kRefused;
  }
  if (!tui::terminalAvailable()) {
    (void)host.files.remove(files->workingCopyName);
    host.console.write("KORVACFG needs a full-screen terminal (check TERM)");
    host.console.newLine();
    return kRefused;
  }
  // A second request to stop ends the process at once (the editor may wait
  // for a shell then): the working copy goes with it, the configuration is
  // only ever replaced whole by the rename of a save.
  host.stop.setAtOnceEnd([copy = files->workingCopyName, &stop = host.stop](platform::FileSystem& endFiles) {
    (void)endFiles.remove(copy);
    return stop.stopExitCode();
  });
  editor::EditorExit how;
  {
    tui::TerminalBackend terminal;
    editor::EditorApp app(terminal, host, *files);
    how = app.runEditor();
  }
  host.stop.setAtOnceEnd({});
  if (how == editor::EditorExit::kSaved) {
    host.console.clear();
    host.console.showCursor(true);
  }
  return kDone;
}

}  // namespace

int main(int argc, char** argv) {
  // SIGTERM and SIGHUP end the editor as its quit without saving does (the
  // terminal given back, the working copy removed), with the signal's exit
  // code.
  auto hostPlatform = korva::platform::makeHostPlatform(korva::platform::StopHandling::kInteractive);
  korva::platform::Platform& host = hostPlatform->platform();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (auto code = korva::editor::runConfigTextCommand(host, args, {std::cin, std::cout, std::cerr}))
    return *code;
  try {
    const int code = runEditor(host, args);
    return host.stop.stopRequested() ? host.stop.stopExitCode() : code;
  } catch (const korva::platform::DosError& e) {
    // The terminal has been given back by the time this runs.
    return korva::platform::endWithRuntimeError(host.console, e);
  }
}
