// korvacfg in a real terminal: tmux runs it in a detached 80 by 25 pane,
// keys are sent with send-keys and the screen read back with capture-pane.
// Every wait is a bounded poll of the screen or of the exit code file, so a
// slow machine only makes the tests slower, never wrong.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "encoding/bytes.h"
#include "support/board.h"
#include "support/file_bytes.h"
#include "support/run_program.h"

namespace korva::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(30);
constexpr auto kPollEvery = std::chrono::milliseconds(50);

// tmux as found on PATH (or in /usr/bin), or nothing when it is not installed.
std::optional<std::filesystem::path> findTmux() {
  std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  path += ":/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    const std::filesystem::path candidate = std::filesystem::path(path.substr(start, end - start)) / "tmux";
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// Polls `ready` until it holds or the patience runs out.
template <class Ready>
bool waitUntil(Ready ready) {
  const auto deadline = Clock::now() + kPatience;
  for (;;) {
    if (ready()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollEvery);
  }
}

#define SKIP_WITHOUT_TMUX()                                                       \
  const std::optional<std::filesystem::path> tmuxProgram = findTmux();            \
  if (!tmuxProgram)                                                               \
  GTEST_SKIP() << "tmux is not installed (scripts/install-deps.sh installs it); " \
                  "the real-terminal tests need it"

class TerminalSession {
 public:
  // With `hangupIgnored` the editor runs as under nohup: closing its
  // terminal does not kill it, so it must notice by itself.
  TerminalSession(std::filesystem::path tmuxProgram, const Board& board, bool hangupIgnored = false,
                  const std::string& config = "C:\\RA\\KORVA\\KORVA.CFG", int columns = 80, int lines = 25)
      : tmux_(std::move(tmuxProgram)),
        socket_("korvacfg-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++)),
        exitFile_(board.hostRoot() / "exit-code"),
        pidFile_(board.hostRoot() / "editor-pid") {
    const std::string root = board.hostRoot().string();
    const std::filesystem::path script = board.hostRoot() / "run-editor.sh";
    writeFileText(script, std::string(hangupIgnored ? "trap '' HUP\n" : "") + "cd '" + root +
                              "' || exit 99\n"
                              "sh -c 'echo $$ > \"$0\"; exec \"$@\"' '" +
                              pidFile_.string() + "' env KORVA_DRIVE_C='" + root +
                              "' RA='C:\\RA' '" KORVA_BINARY_DIR "/korvacfg' '" + config +
                              "'\n"
                              "echo $? > '" +
                              exitFile_.string() + "'\nsleep 60\n");
    auto r = tmux({"new-session", "-d", "-s", "editor", "-x", std::to_string(columns), "-y",
                   std::to_string(lines), "sh '" + script.string() + "'"});
    started_ = r.exitCode == 0;
    EXPECT_TRUE(started_) << r.stderrText;
  }
  ~TerminalSession() {
    (void)tmux({"kill-server"});
    // An editor that outlived its terminal is not left running.
    if (!std::filesystem::exists(exitFile_)) {
      if (const pid_t pid = editorPid(); pid > 0) ::kill(pid, SIGKILL);
    }
  }
  // The editor's process id, once it has started.
  pid_t editorPid() {
    if (!std::filesystem::exists(pidFile_)) return 0;
    const std::string text = readFileText(pidFile_);
    return text.find('\n') == std::string::npos ? 0 : static_cast<pid_t>(std::stol(text));
  }

  ProgramResult tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"-L", socket_, "-f", "/dev/null"});
    return runProgram(tmux_.string(), args, {{"LANG", "C.UTF-8"}, {"TERM", "xterm"}}, {}, {},
                      std::chrono::seconds(30));
  }
  void keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "editor"};
    args.insert(args.end(), keys.begin(), keys.end());
    (void)tmux(args);
  }
  std::string screen() { return tmux({"capture-pane", "-p", "-t", "editor"}).stdoutText; }
  // Waits until the screen shows `text`; false when it did not in time.
  bool waitFor(const std::string& text) {
    return waitUntil([&] { return screen().find(text) != std::string::npos; });
  }
  // Waits until `text` has left the screen (a dialog has closed).
  bool waitUntilGone(const std::string& text) {
    return waitUntil([&] { return screen().find(text) == std::string::npos; });
  }
  // The program's exit code once it has ended, or -1 when it did not end.
  int exitCode() {
    std::string text;
    const bool ended = waitUntil([&] {
      if (!std::filesystem::exists(exitFile_)) return false;
      text = readFileText(exitFile_);
      return text.find('\n') != std::string::npos;  // the whole line is written
    });
    return ended ? std::stoi(text) : -1;
  }
  [[nodiscard]] bool started() const { return started_; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path tmux_;
  std::string socket_;
  std::filesystem::path exitFile_;
  std::filesystem::path pidFile_;
  bool started_ = false;
};

TEST(Terminal, ChangeAFieldAndSave) {
  SKIP_WITHOUT_TMUX();
  Board board;
  TerminalSession t(*tmuxProgram, board);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("Information  Options  Paths")) << t.screen();
  EXPECT_NE(t.screen().find("Alt-Z DOS Shell  F10 Menu"), std::string::npos);
  // Other, Miscellaneous; Alt-R is "A~r~ea To Post".
  t.keys({"M-t"});
  ASSERT_TRUE(t.waitFor("Archive Types")) << t.screen();
  t.keys({"m"});
  ASSERT_TRUE(t.waitFor("Other Information")) << t.screen();
  const std::string dialog = t.screen();
  EXPECT_NE(dialog.find("\u2554"), std::string::npos) << "the frame is drawn with CP437 glyphs as Unicode";
  EXPECT_NE(dialog.find("Virus Paramters"), std::string::npos);
  t.keys({"M-r", "123", "M-m"});
  t.keys({"-l", "Fehlt \u00e4"});  // typed as UTF-8, stored in CP437
  t.keys({"Enter"});
  ASSERT_TRUE(t.waitUntilGone("Other Information")) << t.screen();
  t.keys({"M-q"});
  ASSERT_TRUE(t.waitFor("Save C:\\RA\\KORVA\\KORVA.CFG")) << t.screen();
  t.keys({"s"});
  EXPECT_EQ(t.exitCode(), 0);
  const auto bytes = readFileBytes(board.host("C:\\RA\\KORVA\\KORVA.CFG"));
  ASSERT_GE(bytes.size(), 7228u);
  EXPECT_EQ(decodeU16(bytes, 4 + 1230), 123);  // postArea
  const std::string missing(bytes.begin() + 4 + 2561 + 1, bytes.begin() + 4 + 2561 + 1 + bytes[4 + 2561]);
  EXPECT_EQ(missing, "Fehlt \x84");  // missingDescription
  EXPECT_FALSE(std::filesystem::exists(board.host("C:\\RA\\KORVA\\KORVA.CFG").parent_path() / "KORVA.$$$"));
}

TEST(Terminal, ATerminalSmallerThanTheScreenIsRefusedWithTheSizeNeeded) {
  SKIP_WITHOUT_TMUX();
  Board board;
  const auto before = readFileBytes(board.host("C:\\RA\\KORVA\\KORVA.CFG"));
  TerminalSession t(*tmuxProgram, board, false, "C:\\RA\\KORVA\\KORVA.CFG", 70, 20);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(
      t.waitFor("KORVACFG needs a terminal of at least\n80 columns and 25 lines;\n"
                "this one has 70 columns and 20 lines."))
      << t.screen();
  EXPECT_EQ(t.exitCode(), 1);
  EXPECT_EQ(readFileBytes(board.host("C:\\RA\\KORVA\\KORVA.CFG")), before);
  EXPECT_FALSE(std::filesystem::exists(board.host("C:\\RA\\KORVA\\KORVA.CFG").parent_path() / "KORVA.$$$"));
}

TEST(Terminal, AltXLeavesTheFileUnchanged) {
  SKIP_WITHOUT_TMUX();
  Board board;
  const auto before = readFileBytes(board.host("C:\\RA\\KORVA\\KORVA.CFG"));
  TerminalSession t(*tmuxProgram, board);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("Information  Options  Paths")) << t.screen();
  t.keys({"M-o", "f"});
  ASSERT_TRUE(t.waitFor("File Area Options")) << t.screen();
  t.keys({"Tab", "Space", "Enter"});
  ASSERT_TRUE(t.waitUntilGone("File Area Options")) << t.screen();
  t.keys({"M-x"});
  EXPECT_EQ(t.exitCode(), 0);
  EXPECT_EQ(readFileBytes(board.host("C:\\RA\\KORVA\\KORVA.CFG")), before);
  EXPECT_FALSE(std::filesystem::exists(board.host("C:\\RA\\KORVA\\KORVA.CFG").parent_path() / "KORVA.$$$"));
}

TEST(Terminal, ALostTerminalEndsTheEditorWithoutSaving) {
  SKIP_WITHOUT_TMUX();
  Board board;
  const auto before = readFileBytes(board.host("C:\\RA\\KORVA\\KORVA.CFG"));
  TerminalSession t(*tmuxProgram, board, /*hangupIgnored=*/true);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("Information  Options  Paths")) << t.screen();
  t.keys({"M-o", "f"});
  ASSERT_TRUE(t.waitFor("File Area Options")) << t.screen();
  t.keys({"Tab", "Space"});
  // The terminal goes away with a dialog open and a box toggled.
  (void)t.tmux({"kill-server"});
  EXPECT_EQ(t.exitCode(), 0) << "the editor kept waiting for a terminal that is gone";
  EXPECT_EQ(readFileBytes(board.host("C:\\RA\\KORVA\\KORVA.CFG")), before);
  EXPECT_FALSE(std::filesystem::exists(board.host("C:\\RA\\KORVA\\KORVA.CFG").parent_path() / "KORVA.$$$"));
}

TEST(Terminal, DosShellLeavesTheTerminalToTheShellAndComesBack) {
  SKIP_WITHOUT_TMUX();
  Board board;
  TerminalSession t(*tmuxProgram, board);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("Information  Options  Paths")) << t.screen();
  t.keys({"M-z"});
  ASSERT_TRUE(t.waitFor("Type EXIT to return to KORVACFG...")) << t.screen();
  // The shell owns the terminal: it reads what is typed and answers.
  t.keys({"echo shell-$((6*7))", "Enter"});
  ASSERT_TRUE(t.waitFor("shell-42")) << t.screen();
  t.keys({"exit", "Enter"});
  ASSERT_TRUE(t.waitUntilGone("shell-42")) << t.screen();
  ASSERT_TRUE(t.waitFor("Information  Options  Paths")) << t.screen();
  EXPECT_NE(t.screen().find("Alt-Z DOS Shell  F10 Menu"), std::string::npos);
  // And the keyboard is the editor's again.
  t.keys({"M-o", "f"});
  ASSERT_TRUE(t.waitFor("File Area Options")) << t.screen();
  t.keys({"Escape"});
  ASSERT_TRUE(t.waitUntilGone("File Area Options")) << t.screen();
  t.keys({"M-x"});
  EXPECT_EQ(t.exitCode(), 0);
}

// SIGTERM, and SIGHUP, end the editor as its quit without saving does:
// the terminal given back (the alternate screen left, the cursor shown),
// the working copy removed, the configuration as it was; the exit code is
// the signal's.
TEST(Terminal, ATerminationRequestEndsTheEditorAsAQuitWithoutSaving) {
  SKIP_WITHOUT_TMUX();
  struct Case {
    int signal;
    int exitCode;
  };
  for (const Case& c : {Case{SIGTERM, 143}, Case{SIGHUP, 129}}) {
    SCOPED_TRACE(c.signal == SIGTERM ? "SIGTERM" : "SIGHUP");
    Board board;
    const auto config = board.host("C:\\RA\\KORVA\\KORVA.CFG");
    const auto before = readFileBytes(config);
    TerminalSession t(*tmuxProgram, board);
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.waitFor("Information  Options  Paths")) << t.screen();
    // A dialog open with a field changed, and a menu over nothing.
    t.keys({"M-t"});
    ASSERT_TRUE(t.waitFor("Archive Types")) << t.screen();
    t.keys({"m"});
    ASSERT_TRUE(t.waitFor("Other Information")) << t.screen();
    t.keys({"M-r", "123"});
    ASSERT_TRUE(t.waitFor("123")) << t.screen();
    ASSERT_TRUE(std::filesystem::exists(config.parent_path() / "KORVA.$$$"));
    EXPECT_EQ(t.tmux({"display", "-p", "-t", "editor", "#{alternate_on}"}).stdoutText, "1\n");
    const pid_t editor = t.editorPid();
    ASSERT_GT(editor, 0);
    ASSERT_EQ(::kill(editor, c.signal), 0);
    EXPECT_EQ(t.exitCode(), c.exitCode) << t.screen();
    EXPECT_EQ(readFileBytes(config), before);
    EXPECT_FALSE(std::filesystem::exists(config.parent_path() / "KORVA.$$$"));
    // The pane is the shell's plain screen again.
    EXPECT_EQ(t.tmux({"display", "-p", "-t", "editor", "#{alternate_on} #{cursor_flag}"}).stdoutText,
              "0 1\n");
    EXPECT_EQ(t.screen().find("Information  Options  Paths"), std::string::npos) << t.screen();
  }
}

// Whether the process has ended (gone, or a zombie that no one reaps).
bool hasEnded(pid_t pid) {
  const std::filesystem::path stat = "/proc/" + std::to_string(pid) + "/stat";
  if (!std::filesystem::exists(stat)) return true;
  const std::string text = readFileText(stat);
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || text.substr(close + 2, 1) == "Z";
}

// The terminal goes away (its server ends, the pane's line hangs up) with a
// dialog open and a field changed: the hang-up ends the editor as a quit
// without saving does.  Its shell dies of the same hang-up, so the end is
// seen in the files and the process table.
TEST(Terminal, AHangUpEndsTheEditorWithoutSavingAndRemovesTheWorkingCopy) {
  SKIP_WITHOUT_TMUX();
  Board board;
  const auto config = board.host("C:\\RA\\KORVA\\KORVA.CFG");
  const auto before = readFileBytes(config);
  TerminalSession t(*tmuxProgram, board);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("Information  Options  Paths")) << t.screen();
  t.keys({"M-o", "f"});
  ASSERT_TRUE(t.waitFor("File Area Options")) << t.screen();
  t.keys({"Tab", "Space"});
  ASSERT_TRUE(std::filesystem::exists(config.parent_path() / "KORVA.$$$"));
  const pid_t editor = t.editorPid();
  ASSERT_GT(editor, 0);
  (void)t.tmux({"kill-server"});
  EXPECT_TRUE(waitUntil([&] { return hasEnded(editor); })) << "the editor outlived its terminal";
  EXPECT_EQ(readFileBytes(config), before);
  EXPECT_FALSE(std::filesystem::exists(config.parent_path() / "KORVA.$$$"));
}

TEST(Terminal, ATerminationRequestEndsTheCreationPrompt) {
  SKIP_WITHOUT_TMUX();
  Board board;
  TerminalSession t(*tmuxProgram, board, false, "C:\\RA\\KORVA\\new.cfg");
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("Create? [Y/n]")) << t.screen();
  const pid_t editor = t.editorPid();
  ASSERT_GT(editor, 0);
  ASSERT_EQ(::kill(editor, SIGTERM), 0);
  EXPECT_EQ(t.exitCode(), 143) << t.screen();
  for (const auto& entry :
       std::filesystem::directory_iterator(board.host("C:\\RA\\KORVA\\KORVA.CFG").parent_path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_NE(name, "new.cfg");
    EXPECT_NE(name, "NEW.CFG");
    EXPECT_NE(name.substr(name.size() >= 4 ? name.size() - 4 : 0), ".$$$") << name;
  }
}

TEST(Terminal, TheCreationPromptTakesOneKeyWithoutEnter) {
  SKIP_WITHOUT_TMUX();
  struct Case {
    const char* key;
    bool created;
  };
  for (const Case& c : {Case{"n", false}, Case{"Enter", true}, Case{"y", true}}) {
    Board board;
    TerminalSession t(*tmuxProgram, board, false, "C:\\RA\\KORVA\\new.cfg");
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.waitFor("File Not Found: C:\\RA\\KORVA\\NEW.CFG\nCreate? [Y/n]")) << t.screen();
    t.keys({c.key});
    if (c.created) {
      ASSERT_TRUE(t.waitFor("Information  Options  Paths")) << c.key << "\n" << t.screen();
      t.keys({"M-x"});
      EXPECT_EQ(t.exitCode(), 0) << c.key;
    } else {
      EXPECT_EQ(t.exitCode(), 1) << c.key;
    }
    const auto created = board.host("C:\\RA\\KORVA\\KORVA.CFG").parent_path();
    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(created)) {
      const std::string name = entry.path().filename().string();
      EXPECT_NE(name.substr(name.size() >= 4 ? name.size() - 4 : 0), ".$$$") << c.key << ": " << name;
      if (name == "new.cfg" || name == "NEW.CFG") found = true;
    }
    EXPECT_EQ(found, c.created) << c.key;
  }
}

}  // namespace
}  // namespace korva::test
