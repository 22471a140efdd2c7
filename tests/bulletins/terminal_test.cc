// A written colour bulletin shown in a real terminal (tmux): what the
// caller sees is the plain twin's text, and the colour sequences put the
// colours where the bulletin wants them.  Skipped when tmux or iconv is
// missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "bulletins/bulletin_fixture.h"
#include "support/temp_dir.h"

namespace korva::bulletins::testing {
namespace {

// Renders a generated colour bulletin in a private tmux session and reads the screen back as cells
// with a character and colours. The bulletin files are first converted from CP437 to UTF-8; the
// plain one gives the expected text, and the colour one is printed in the pane. A capture is
// useful only after show() has seen the end marker, since the pane is drawn by another process.
// The quoting here keeps paths intact through the shells on the way.
std::string shellQuote(const std::string& s) {
  std::string out = "'";
  // A single quote cannot be escaped inside single quotes, so it closes the string, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Collects only standard output and ignores the exit status; a command that cannot be started
// gives an empty string.
std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  ::pclose(pipe);
  return out;
}

bool haveTools() {
  return std::system("command -v tmux >/dev/null 2>&1 && command -v iconv >/dev/null 2>&1") == 0;
}

// One terminal cell as captured: the character (UTF-8) and its attributes.
struct Cell {
  std::string ch;
  bool bold = false;
  int fg = 39;  // 39: the default colour
};

// Lines of `capture-pane -e` output as cells, following the SGR sequences.
std::vector<std::vector<Cell>> parseCapture(const std::string& text) {
  // Starting with one line gives the first characters a place to go; text that ends in a newline
  // therefore yields an empty last line.
  std::vector<std::vector<Cell>> lines(1);
  // Both attributes live outside the loop because a sequence stays in force across line ends until
  // another changes it.
  bool bold = false;
  int fg = 39;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t end = text.find_first_of("ABCDEFGHJKSTfmnsu", i + 2);
      // A sequence cut off before its final letter ends the parse with the cells read so far.
      if (end == std::string::npos) break;
      if (text[end] == 'm') {
        std::string params = text.substr(i + 2, end - i - 2);
        // An SGR sequence without parameters means a reset, the same as parameter 0.
        if (params.empty()) params = "0";
        std::size_t at = 0;
        // For "1;33" the first pass reads 1 up to the semicolon, the second reads 33 up to the
        // end, and at becomes 5, past the size of 4. The <= lets an empty last parameter count as
        // 0.
        while (at <= params.size()) {
          const std::size_t semi = std::min(params.find(';', at), params.size());
          const int p = std::atoi(params.substr(at, semi - at).c_str());
          if (p == 0) bold = false, fg = 39;
          if (p == 1) bold = true;
          if (p == 22) bold = false;
          if ((p >= 30 && p <= 37) || p == 39) fg = p;
          at = semi + 1;
        }
      }
      i = end + 1;
      continue;
    }
    if (c == '\n') {
      lines.emplace_back();
      ++i;
      continue;
    }
    // The lead byte tells the length: the bar U+2551 starts with 0xE2 and takes 3 bytes, so it
    // becomes one cell and cell indexes match screen columns.
    const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    lines.back().push_back({text.substr(i, len), bold, fg});
    i += len;
  }
  return lines;
}

std::string textOf(const std::vector<Cell>& line) {
  std::string s;
  for (const auto& c : line) s += c.ch;
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

class Terminal {
 public:
  // The process id in the socket name keeps test processes that run at the same time on separate
  // tmux servers.
  Terminal() : socket_("korva-bulletins-" + std::to_string(::getpid())) {}
  // The detached server would outlive the test, so it is ended here whether or not show()
  // succeeded.
  ~Terminal() { (void)std::system((tmux() + " kill-server >/dev/null 2>&1").c_str()); }

  // Shows the file with cat and then the word AFTER; waits until AFTER is
  // on the screen.
  bool show(const std::filesystem::path& utf8File) {
    // The sleep keeps the pane's command running; when it ended, the session would close and there
    // would be nothing to capture. The path is quoted for the pane's shell, and the whole command
    // again for the shell that starts tmux.
    const std::string shown = "cat " + shellQuote(utf8File.string()) + "; printf AFTER; sleep 60";
    if (std::system((tmux() + " new-session -d -x 120 -y 60 " + shellQuote(shown)).c_str()) != 0)
      return false;
    // Polls up to 100 times with 50 ms between, so it gives up after about five seconds.
    for (int i = 0; i < 100; ++i) {
      if (capture(false).find("AFTER") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::string capture(bool withAttributes) {
    return commandOutput(tmux() + " capture-pane -p " + (withAttributes ? "-e " : "") + "-t 0");
  }

 private:
  // The separate socket keeps the user's own sessions out of it, and the empty configuration file
  // keeps personal settings from changing the display.
  std::string tmux() const { return "TERM=xterm tmux -L " + socket_ + " -f /dev/null"; }
  std::string socket_;
};

std::vector<std::string> utf8Lines(const std::filesystem::path& cp437File, const std::filesystem::path& out) {
  const std::string command =
      "iconv -f CP437 -t UTF-8 " + shellQuote(cp437File.string()) + " > " + shellQuote(out.string());
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::vector<std::string> lines;
  for (std::string line : test::textLines(test::readFileText(out))) {
    // Trailing blanks are cut here just as textOf cuts them, so padding makes no difference when
    // the two are compared.
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

TEST(BulletinInTerminal, RankedBulletinShowsItsPlainTextInItsColours) {
  if (!haveTools()) GTEST_SKIP() << "tmux or iconv not installed";
  BoardRun run;
  writeUsers(run, {{"Sysop", "", 5}, {"Ann Able", "", 3}, {"Bob Baker", "", 70}, {"Cy", "", -1}});
  ASSERT_EQ(run.run({"TOPUL"}), 0);
  test::TempDir dir("korva-terminal");
  const std::string base = run.board.generated().bulletinDirectory + "TOPUL";
  const auto plain = utf8Lines(run.hostPath(base + ".asc"), dir / "plain.txt");
  (void)utf8Lines(run.hostPath(base + ".ans"), dir / "colour.txt");

  Terminal terminal;
  ASSERT_TRUE(terminal.show(dir / "colour.txt"));
  const auto screen = parseCapture(terminal.capture(true));
  // At least one screen line must follow the bulletin, because screen[plain.size()] is read
  // further down.
  ASSERT_GT(screen.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(textOf(screen[i]), plain[i]) << "line " << i;

  const std::string bar = "\u2551";
  auto expectCells = [&](std::size_t row, auto&& want) {
    for (std::size_t col = 0; col < screen[row].size(); ++col) {
      const Cell& c = screen[row][col];
      // A blank shows no foreground colour, so its attributes are not compared.
      if (c.ch == " ") continue;
      const auto [bold, fg] = want(col, c);
      EXPECT_EQ(c.bold, bold) << "row " << row << " column " << col + 1 << " '" << c.ch << "'";
      EXPECT_EQ(c.fg, fg) << "row " << row << " column " << col + 1 << " '" << c.ch << "'";
    }
  };
  for (std::size_t row = 0; row < 3; ++row)  // header block: green
    expectCells(row, [](std::size_t, const Cell&) { return std::pair{false, 32}; });
  for (std::size_t row : {3u, 5u, 9u})  // borders: white
    expectCells(row, [](std::size_t, const Cell&) { return std::pair{true, 37}; });
  expectCells(4, [&](std::size_t, const Cell& c) { return std::pair{true, c.ch == bar ? 37 : 35}; });
  for (std::size_t row = 6; row < 9; ++row)  // rank light blue, name and value yellow
    expectCells(row, [&](std::size_t col, const Cell& c) {
      if (c.ch == bar) return std::pair{true, 37};
      // Column 17, counted from 0, is the bar between rank and name; non-blank cells left of it
      // belong to the rank.
      return std::pair{true, col < 17 ? 34 : 33};
    });
  EXPECT_NE(textOf(screen[6]).find("Bob Baker"), std::string::npos);
  // The closing reset: what follows the bulletin is in the default colours.
  const auto& after = screen[plain.size()];
  // Stops here on an empty line, since after[0] is read below.
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(textOf(after), "AFTER");
  EXPECT_FALSE(after[0].bold);
  EXPECT_EQ(after[0].fg, 39);
}

TEST(BulletinInTerminal, OverviewClearsTheScreenAndShowsItsPlainText) {
  if (!haveTools()) GTEST_SKIP() << "tmux or iconv not installed";
  BoardRun run;
  ASSERT_EQ(run.run({"FILERPT"}), 0);
  test::TempDir dir("korva-terminal");
  const std::string base = run.board.generated().bulletinDirectory + "FILOVR";
  const auto plain = utf8Lines(run.hostPath(base + ".asc"), dir / "plain.txt");
  (void)utf8Lines(run.hostPath(base + ".ans"), dir / "colour.txt");

  Terminal terminal;
  ASSERT_TRUE(terminal.show(dir / "colour.txt"));
  const auto screen = parseCapture(terminal.capture(true));
  // The clear-screen line leaves the cursor at the top, on an empty line.
  ASSERT_GT(screen.size(), plain.size() + 1);
  EXPECT_EQ(textOf(screen[0]), "");
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(textOf(screen[i + 1]), plain[i]) << "line " << i;
  // screen[1] is the first bulletin line, one below its place in the plain file because of the
  // empty top line.
  EXPECT_EQ(screen[1].back().fg, 32);  // header: green
  EXPECT_EQ(screen[5][1].fg, 35);      // " Area Name": light magenta
  EXPECT_TRUE(screen[5][1].bold);
  EXPECT_EQ(screen[7][2].fg, 34);  // first area's name: light blue
}

}  // namespace
}  // namespace korva::bulletins::testing
