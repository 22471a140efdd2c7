// korvacfg in a real terminal: tmux runs it in a detached 80 by 25 pane,
// keys are sent with send-keys and the screen read back with capture-pane.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "common/bytes.h"
#include "support/board.h"
#include "support/file_bytes.h"
#include "support/run_program.h"

namespace korva::test {
namespace {

constexpr const char* kTmux = "/usr/bin/tmux";

class TerminalSession {
 public:
  explicit TerminalSession(const Board& board)
      : socket_("korvacfg-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++)),
        exitFile_(board.hostRoot() / "exit-code") {
    const std::string command =
        "cd '" + board.hostRoot().string() + "' && KORVA_DRIVE_C='" + board.hostRoot().string() +
        "' RA='C:\\RA' '" KORVA_BINARY_DIR "/korvacfg' 'C:\\RA\\KORVA\\KORVA.CFG'; echo $? > '" +
        exitFile_.string() + "'; sleep 60";
    auto r = tmux({"new-session", "-d", "-s", "editor", "-x", "80", "-y", "25", command});
    started_ = r.exitCode == 0;
    EXPECT_TRUE(started_) << r.stderrText;
  }
  ~TerminalSession() { (void)tmux({"kill-server"}); }

  ProgramResult tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"-L", socket_, "-f", "/dev/null"});
    return runProgram(kTmux, args, {{"LANG", "C.UTF-8"}, {"TERM", "xterm"}});
  }
  void keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "editor"};
    args.insert(args.end(), keys.begin(), keys.end());
    (void)tmux(args);
  }
  std::string screen() { return tmux({"capture-pane", "-p", "-t", "editor"}).stdoutText; }
  // Waits until the screen shows `text`; true when it did within 10 s.
  bool waitFor(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // The program's exit code, once it has ended.
  int exitCode() {
    for (int i = 0; i < 200; ++i) {
      if (std::filesystem::exists(exitFile_) && std::filesystem::file_size(exitFile_) > 0)
        return std::stoi(readFileText(exitFile_));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  [[nodiscard]] bool started() const { return started_; }

 private:
  static inline int counter_ = 0;
  std::string socket_;
  std::filesystem::path exitFile_;
  bool started_ = false;
};

TEST(Terminal, ChangeAFieldAndSave) {
  ASSERT_TRUE(std::filesystem::exists(kTmux)) << "tmux is needed for the terminal tests";
  Board board;
  TerminalSession t(board);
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
  ASSERT_TRUE(t.waitFor("Information  Options")) << t.screen();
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

TEST(Terminal, AltXLeavesTheFileUnchanged) {
  ASSERT_TRUE(std::filesystem::exists(kTmux)) << "tmux is needed for the terminal tests";
  Board board;
  const auto before = readFileBytes(board.host("C:\\RA\\KORVA\\KORVA.CFG"));
  TerminalSession t(board);
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitFor("Information  Options  Paths")) << t.screen();
  t.keys({"M-o", "f"});
  ASSERT_TRUE(t.waitFor("File Area Options")) << t.screen();
  t.keys({"Tab", "Space", "Enter"});
  ASSERT_TRUE(t.waitFor("Information")) << t.screen();
  t.keys({"M-x"});
  EXPECT_EQ(t.exitCode(), 0);
  EXPECT_EQ(readFileBytes(board.host("C:\\RA\\KORVA\\KORVA.CFG")), before);
  EXPECT_FALSE(std::filesystem::exists(board.host("C:\\RA\\KORVA\\KORVA.CFG").parent_path() / "KORVA.$$$"));
}

}  // namespace
}  // namespace korva::test
