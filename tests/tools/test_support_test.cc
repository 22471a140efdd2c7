/*
 * Checks the helpers that other tests build on: starting a child program, temporary directories,
 * and whole files as text, lines, bytes or records. The program tests start the real /bin/sh and
 * /bin/sleep, so they need a POSIX host. The file test writes inside a TempDir and reads the
 * results back, with Pair as a small record that shows field order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <span>

#include "support/file_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;

// A two-byte record for the record helpers.
struct Pair {
  static constexpr std::size_t kSize = 2;
  std::uint8_t a = 0, b = 0;
  static std::optional<Pair> decode(std::span<const std::uint8_t> s) {
    if (s.size() < kSize) return std::nullopt;
    return Pair{s[0], s[1]};
  }
  // The span must hold at least kSize bytes: unlike decode, this does not check.
  void encode(std::span<std::uint8_t> s) const {
    s[0] = a;
    s[1] = b;
  }
};

TEST(RunProgramTest, CapturesOutputExitCodeEnvironmentAndDirectory) {
  TempDir dir;
  // An empty HOME counts as unset for ${HOME:-nohome}, hence nohome in the expected output.
  const auto r = runProgram("/bin/sh",
                            {"-c",
                             "echo out; echo err >&2; echo \"$KORVA_X|${HOME:-nohome}|$LANG\"; pwd; "
                             "read line; echo \"in=$line\"; exit 7"},
                            {{"KORVA_X", "C:\\RA"}, {"HOME", ""}}, dir.path(), "typed\n");
  EXPECT_EQ(r.exitCode, 7);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.stderrText, "err\n");
  // pwd may print the resolved path when the temporary directory lies behind a symbolic link,
  // hence canonical.
  EXPECT_EQ(r.stdoutText, "out\nC:\\RA|nohome|C\n" + fs::canonical(dir.path()).string() + "\nin=typed\n");
}

TEST(RunProgramTest, ReportsSignalsTimeoutsAndMissingPrograms) {
  const auto killed = runProgram("/bin/sh", {"-c", "kill -9 $$"});
  EXPECT_EQ(killed.exitCode, -1);
  EXPECT_EQ(killed.signal, 9);
  const auto slow = runProgram("/bin/sleep", {"30"}, {}, {}, {}, std::chrono::seconds(1));
  EXPECT_TRUE(slow.timedOut);
  EXPECT_NE(slow.exitCode, 0);
  const auto missing = runProgram("/nonexistent/program", {});
  EXPECT_EQ(missing.exitCode, 127);
  EXPECT_NE(missing.stderrText.find("cannot start"), std::string::npos);
}

TEST(TempDirTest, RemovesItsTreeUnlessKept) {
  fs::path removed, kept;
  {
    TempDir a;
    removed = a.path();
    writeFileText(a / "sub/dir/file.txt", "x");
    EXPECT_TRUE(fs::exists(removed / "sub/dir/file.txt"));
    TempDir b;
    kept = b.path();
    EXPECT_NE(kept, removed);
    b.keep();
  }
  EXPECT_FALSE(fs::exists(removed));
  EXPECT_TRUE(fs::is_directory(kept));
  // keep() left the directory behind, so the test removes it itself.
  fs::remove_all(kept);
}

TEST(FileBytesTest, LinesAndRecords) {
  TempDir dir;
  writeFileText(dir / "a.txt", "one\r\ntwo\r\n\r\nlast");
  EXPECT_EQ(readLines(dir / "a.txt"), (std::vector<std::string>{"one", "two", "", "last"}));
  writeRecords<Pair>(dir / "r.bin", {{1, 2}, {3, 4}});
  EXPECT_EQ(readFileBytes(dir / "r.bin"), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  const auto back = readRecords<Pair>(dir / "r.bin");
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].b, 4);
  writeFileText(dir / "odd.bin", "abc");
  // Three bytes are one and a half Pairs, which readRecords refuses instead of dropping the odd
  // byte.
  EXPECT_THROW((void)readRecords<Pair>(dir / "odd.bin"), std::runtime_error);
  EXPECT_THROW((void)readFileBytes(dir / "missing"), std::runtime_error);
}

}  // namespace
}  // namespace korva::test
