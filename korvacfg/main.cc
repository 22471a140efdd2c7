// korvacfg: the full-screen editor of the configuration file.
#include <iostream>
#include <string>
#include <vector>

#include "korvacfg/command_line.h"
#include "korvacfg/config_text_command.h"
#include "korvacfg/editor_app.h"
#include "korvacfg/start_up.h"
#include "platform/dos_error.h"
#include "platform/platform.h"
#include "platform/runtime_error.h"
#include "tui/terminal_backend.h"

namespace {

using korva::editor::kExitDone;
using korva::editor::kExitRefused;
using korva::editor::kExitUsageError;

void plainLines(korva::platform::Console& console, const std::vector<std::string>& lines) {
  for (const std::string& text : lines) {
    console.write(text);
    console.newLine();
  }
}

// A refusal before the screen is taken, on standard error.
int refuse(korva::platform::Platform& host, const std::string& workingCopy,
           const std::vector<std::string>& lines) {
  (void)host.files.remove(workingCopy);
  const korva::platform::ErrorLines errors(host.console);
  plainLines(host.console, lines);
  return kExitRefused;
}

int runEditor(korva::platform::Platform& host, const std::vector<std::string>& args) {
  using namespace korva;
  const editor::EditorCommandLine command = editor::parseEditorCommandLine(args);
  if (!command.problem.empty()) {
    const platform::ErrorLines errors(host.console);
    plainLines(host.console,
               {"korvacfg: " + command.problem, "Usage: korvacfg CONFIG  (korvacfg --help tells more)"});
    return kExitUsageError;
  }
  if (command.help) {
    plainLines(host.console, editor::editorHelpText());
    return kExitDone;
  }
  if (command.version) {
    plainLines(host.console, {editor::editorVersionText()});
    return kExitDone;
  }
  std::optional<editor::EditorFiles> files = editor::startEditor(host, command.words);
  if (!files) return command.words.empty() ? kExitUsageError : kExitRefused;
  if (host.stop.stopRequested()) {
    // Asked to stop before the screen was taken.
    (void)host.files.remove(files->workingCopyName);
    return kExitRefused;
  }
  if (!tui::terminalAvailable()) {
    return refuse(host, files->workingCopyName, {"KORVACFG needs a full-screen terminal (check TERM)"});
  }
  if (const std::optional<tui::Point> size = tui::terminalSize();
      size && (size->x < tui::kEditorColumns || size->y < tui::kEditorLines)) {
    // The menus, the dialogs and their buttons are laid out for the whole
    // 80 by 25 screen; on a smaller one some would be out of reach.
    // Short lines: the terminal is narrower than the console's own lines.
    return refuse(
        host, files->workingCopyName,
        {"KORVACFG needs a terminal of at least",
         std::to_string(tui::kEditorColumns) + " columns and " + std::to_string(tui::kEditorLines) +
             " lines;",
         "this one has " + std::to_string(size->x) + " columns and " + std::to_string(size->y) + " lines."});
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
  return kExitDone;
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
