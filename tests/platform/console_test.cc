#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/host_console.h"
#include "platform/memory_console.h"

namespace korva::platform {
namespace {

// What a task does: a step heading, then a counter updated in place.
void stepWithCounter(Console& c, int count) {
  c.newLine();
  c.setColour(15);
  c.write("\xFE");
  c.setColour(7);
  c.write(" Packing File Database ");
  // The position is taken after the heading: column 1, plus 1 for the block and 23 for the text,
  // gives 25. Going back there makes each count overwrite the last.
  int col = c.cursorColumn(), row = c.cursorRow();
  for (int i = 1; i <= count; ++i) {
    c.moveCursor(col, row);
    // The blanks wipe whatever followed the counter on the row. They are absent from the finished
    // line, which the tests expect to end at the closing bracket.
    c.write("(" + std::to_string(i) + ")     ");
    c.moveCursor(col, row);
  }
  c.newLine();
}

// Reads everything a pipe holds now.
std::string drain(int fd) {
  std::string out;
  char buf[4096];
  pollfd p{fd, POLLIN, 0};
  // Polling with a zero timeout ends the loop once the pipe is empty. A bare read would block
  // there, because the test still holds the write end open.
  while (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

// Closes both ends on scope exit. It has to be declared before the console that uses it, so that
// the console is destroyed first, while its descriptors are still open.
struct Pipe {
  int fd[2];
  Pipe() {
    if (::pipe(fd) != 0) throw std::runtime_error("pipe");
  }
  ~Pipe() {
    ::close(fd[0]);
    ::close(fd[1]);
  }
};

TEST(MemoryConsole, TranscriptHoldsTheFinalTextOfEachLineWithColours) {
  MemoryConsole c;
  stepWithCounter(c, 12);
  ASSERT_EQ(c.lines(), (std::vector<std::string>{"", "\xFE Packing File Database (12)"}));
  const auto& line = c.transcript()[1];
  EXPECT_EQ(line.colours[0], 15);
  EXPECT_EQ(line.colours[2], 7);
  EXPECT_EQ(c.cursorRow(), 3);
  EXPECT_EQ(c.cursorColumn(), 1);
  EXPECT_EQ(c.rowText(2), "\xFE Packing File Database (12)");
  c.write("open");
  EXPECT_EQ(c.pendingLine(), "open");
}

TEST(MemoryConsole, WrapsAfterColumnEightyAndScrollsAtTheBottom) {
  MemoryConsole c;
  c.write(std::string(80, 'a') + "b");
  EXPECT_EQ(c.cursorRow(), 2);
  EXPECT_EQ(c.cursorColumn(), 2);
  ASSERT_EQ(c.lines().size(), 1u);
  for (int i = 0; i < 30; ++i) {
    c.write("line " + std::to_string(i));
    c.newLine();
  }
  EXPECT_EQ(c.cursorRow(), 25);
  EXPECT_EQ(c.rowText(24), "line 29");
  EXPECT_EQ(c.rowText(1), "line 6");
  // The cells kept their attributes through the scroll.
  c.setColour(0x1F);
  c.write("x");
  EXPECT_EQ(c.cells()[24 * 80].attr, 0x1F);
  EXPECT_EQ(c.cells()[0].attr, 0x07);
}

TEST(MemoryConsole, SaveAndRestoreTheScreenAroundAnOutsideProgram) {
  MemoryConsole c;
  c.write("before");
  std::vector<Cell> saved(c.cells().begin(), c.cells().end());
  int col = c.cursorColumn(), row = c.cursorRow();
  c.clear();
  c.setColour(0x1F);
  c.write("Executing PKZIP");
  EXPECT_EQ(c.rowText(1), "Executing PKZIP");
  c.restoreCells(saved);
  c.moveCursor(col, row);
  c.setColour(7);
  EXPECT_EQ(c.rowText(1), "before");
  EXPECT_EQ(c.cursorColumn(), 7);
  EXPECT_FALSE(c.readKey().has_value());
  c.pushKey('q');
  EXPECT_EQ(c.readKey(), 'q');
  EXPECT_FALSE(c.readKey().has_value());
}

TEST(HostConsole, PlainOutputHasNoEscapesAndOnlyFinalCounters) {
  Pipe out;
  {
    HostConsole c(out.fd[1], out.fd[0]);
    EXPECT_FALSE(c.isTerminal());
    c.setColour(2);
    c.write("Korva Toolkit");
    c.newLine();
    stepWithCounter(c, 3);
    // No newLine() follows. The open line and its line feed are out once the console's scope has
    // ended, so the pipe is drained only after that.
    c.write("left open");
  }
  std::string text = drain(out.fd[0]);
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  EXPECT_EQ(text, "Korva Toolkit\n\n\xE2\x96\xA0 Packing File Database (3)\nleft open\n");
}

TEST(HostConsole, TerminalOutputUsesAnsiColoursRelativeMovesAndUtf8) {
  Pipe out;
  HostConsole c(out.fd[1], out.fd[0], HostConsole::Mode::kTerminal);
  EXPECT_TRUE(c.isTerminal());
  c.setColour(15);
  c.write("\xFE");
  EXPECT_EQ(drain(out.fd[0]), "\x1b[0;97;40m\xE2\x96\xA0");
  // Bit 7 gives the 5 for blink, the low four bits (15) give 97 and background 0 gives 40. Each
  // colour sequence starts with 0, which also drops the blink at the next change.
  c.setColour(0x8F);  // blinking white
  c.write("!");
  EXPECT_EQ(drain(out.fd[0]), "\x1b[0;5;97;40m!");
  c.setColour(0x1F);  // white on blue
  c.write("x");
  EXPECT_EQ(drain(out.fd[0]), "\x1b[0;97;44mx");
  c.setColour(4);  // PC red is ANSI 31
  c.write("r");
  EXPECT_EQ(drain(out.fd[0]), "\x1b[0;31;40mr");
  c.newLine();
  c.newLine();
  EXPECT_EQ(drain(out.fd[0]), "\r\n\r\n");
  c.moveCursor(5, 1);
  EXPECT_EQ(drain(out.fd[0]), "\x1b[2A\x1b[5G");
  c.moveCursor(5, 3);
  EXPECT_EQ(drain(out.fd[0]), "\x1b[2B\x1b[5G");
  c.showCursor(false);
  EXPECT_EQ(drain(out.fd[0]), "\x1b[?25l");
  c.clear();
  EXPECT_EQ(drain(out.fd[0]), "\x1b[H\x1b[2J");
}

TEST(HostConsole, LinesOfEightyColumnsWrapOnScreenButStayWholeInPlainOutput) {
  Pipe plainOut, termOut;
  HostConsole plain(plainOut.fd[1], plainOut.fd[0]);
  HostConsole term(termOut.fd[1], termOut.fd[0], HostConsole::Mode::kTerminal);
  for (Console* c : {static_cast<Console*>(&plain), static_cast<Console*>(&term)}) {
    c->write(std::string(79, '=') + "\xBB" + "next");
    EXPECT_EQ(c->cursorRow(), 2);
    EXPECT_EQ(c->cursorColumn(), 5);
  }
  // Without a terminal the line is not broken at column 80: it goes on
  // until the text ends it.
  std::string printed = drain(plainOut.fd[0]);
  plain.newLine();
  printed += drain(plainOut.fd[0]);
  EXPECT_EQ(printed, std::string(79, '=') + "\xE2\x95\x97" + "next\n");
  // A word that crosses column 80 stays one word; a blank at column 80 is
  // kept.
  plain.write(std::string(76, 'x') + " word" + std::string(74, 'y') + " end");
  plain.newLine();
  EXPECT_EQ(drain(plainOut.fd[0]), std::string(76, 'x') + " word" + std::string(74, 'y') + " end\n");
  plain.write(std::string(79, 'a') + " b");
  plain.newLine();
  EXPECT_EQ(drain(plainOut.fd[0]), std::string(79, 'a') + " b\n");
  std::string shown = drain(termOut.fd[0]);
  // The terminal is told about the wrap at once, whatever its own width.
  EXPECT_NE(shown.find("\xE2\x95\x97\r\nnext"), std::string::npos) << shown;
}

TEST(HostConsole, ErrorLinesGoToStandardErrorAndTheRestToStandardOutput) {
  Pipe out, err;
  {
    HostConsole c(out.fd[1], out.fd[0], HostConsole::Mode::kPlain, err.fd[1]);
    c.write("progress");
    c.newLine();
    {
      ErrorLines errors(c);
      c.setColour(4);
      c.write("Error: " + std::string(80, 'e'));
      c.newLine();
    }
    c.write("report");
    c.newLine();
    c.setErrorOutput(true);
    c.write("open at the end");
  }
  EXPECT_EQ(drain(out.fd[0]), "progress\nreport\n");
  EXPECT_EQ(drain(err.fd[0]), "Error: " + std::string(80, 'e') + "\nopen at the end\n");
}

TEST(HostConsole, OnATerminalErrorLinesAreShownAndCopiedToARedirectedStandardError) {
  Pipe out, err;
  HostConsole c(out.fd[1], out.fd[0], HostConsole::Mode::kTerminal, err.fd[1]);
  {
    ErrorLines errors(c);
    c.write("Error: bad");
    c.newLine();
  }
  c.write("fine");
  c.newLine();
  EXPECT_NE(drain(out.fd[0]).find("Error: bad"), std::string::npos);
  EXPECT_EQ(drain(err.fd[0]), "Error: bad\n");
}

TEST(MemoryConsole, MarksTheLinesWrittenAsErrors) {
  MemoryConsole c;
  c.write("one");
  c.newLine();
  {
    ErrorLines errors(c);
    c.write("two");
    c.newLine();
  }
  c.write("three");
  c.newLine();
  EXPECT_EQ(c.errorLines(), std::vector<std::string>{"two"});
  EXPECT_EQ(c.lines(), (std::vector<std::string>{"one", "two", "three"}));
}

TEST(HostConsole, RestoringTheScreenRepaintsItAndPutsTheCursorBack) {
  Pipe out;
  HostConsole c(out.fd[1], out.fd[0], HostConsole::Mode::kTerminal);
  c.write("saved text");
  std::vector<Cell> saved(c.cells().begin(), c.cells().end());
  c.clear();
  c.write("box");
  (void)drain(out.fd[0]);
  c.restoreCells(saved);
  c.moveCursor(11, 1);
  std::string shown = drain(out.fd[0]);
  EXPECT_EQ(shown.find("\x1b[1;1H"), 0u) << shown;
  EXPECT_NE(shown.find("saved text"), std::string::npos);
  EXPECT_NE(shown.find("\x1b[25;1H"), std::string::npos);
  EXPECT_EQ(c.rowText(1), "saved text");
}

TEST(HostConsole, RealTerminalIsDetectedAndKeysAreRead) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  // The slave side can be opened only after grantpt and unlockpt. O_NOCTTY keeps it from becoming
  // the controlling terminal.
  int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  const char* savedTerm = std::getenv("TERM");
  // Copied, because setenv may invalidate the pointer that getenv returned.
  std::string saved = savedTerm ? savedTerm : "";
  ::setenv("TERM", "xterm", 1);
  {
    HostConsole c(slave, slave);
    EXPECT_TRUE(c.isTerminal());
    // Colour 14 is 8 + 6: bright, with red and green set. ANSI numbers that pair 3, so the code is
    // 90 + 3 = 93.
    c.setColour(14);
    c.write("\xC9\xCD\xBB");
    ASSERT_EQ(::write(master, "k", 1), 1);
    EXPECT_EQ(c.readKey(), 'k');
    std::string shown = drain(master);
    EXPECT_NE(shown.find("\x1b[0;93;40m\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"), std::string::npos) << shown;
  }
  ::setenv("TERM", "dumb", 1);
  {
    HostConsole c(slave, slave);
    EXPECT_FALSE(c.isTerminal());
  }
  if (savedTerm)
    ::setenv("TERM", saved.c_str(), 1);
  else
    ::unsetenv("TERM");
  ::close(slave);
  ::close(master);
}

TEST(HostConsole, ReadKeyDoesNotWaitWithoutATerminal) {
  Pipe in;  // never written: a blocking read would hang the test
  HostConsole c(in.fd[1], in.fd[0]);
  EXPECT_FALSE(c.readKey().has_value());
}

}  // namespace
}  // namespace korva::platform
