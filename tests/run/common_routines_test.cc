/*
 * Checks the shared run routines from the outside: path text, directory tests, deleting and
 * copying, date and age texts, random names, logged opens and line reading. The disk tests give
 * the routines DOS paths, which a RunHost maps onto a temporary directory, and then look at the
 * same files through host paths, so a routine never confirms its own work. Copying is also run
 * through file system wrappers that record creations, fail writes or stop at a chosen operation.
 * Line reading is compared with a small model that works on the whole text in memory.
 */
#include "korva/run/common_routines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "korva/run/run_context.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/file_system_wrapper.h"
#include "support/board.h"
#include "support/file_bytes.h"
#include "support/run_host.h"
#include "support/temp_dir.h"

namespace korva::test {
namespace {

using namespace korva::run;

TEST(PathRoutines, BackslashesAndParts) {
  EXPECT_EQ(withBackslash("C:\\RA"), "C:\\RA\\");
  EXPECT_EQ(withBackslash("C:\\RA\\"), "C:\\RA\\");
  // Even an empty path gets its backslash, so the result is the root and no longer "nothing
  // given".
  EXPECT_EQ(withBackslash(""), "\\");
  // The root keeps its backslash, because "C:" without it means the current directory of the
  // drive.
  EXPECT_EQ(withoutBackslash("C:\\"), "C:\\");
  EXPECT_EQ(withoutBackslash("C:\\RA\\"), "C:\\RA");
  EXPECT_EQ(withoutBackslash("C:\\RA"), "C:\\RA");
  EXPECT_EQ(joinPath("C:\\", "logtemp.5"), "C:\\logtemp.5");
  EXPECT_EQ(joinPath("C:\\WORK", "logtemp.5"), "C:\\WORK\\logtemp.5");
  EXPECT_EQ(directoryPart("C:\\RA\\TXTFILES\\TOPUL"), "C:\\RA\\TXTFILES\\");
  // A colon ends the directory part as a separator does, and no backslash is added: "C:TOPUL" is
  // relative to the drive's current directory, not to its root.
  EXPECT_EQ(directoryPart("C:TOPUL"), "C:");
  EXPECT_EQ(directoryPart("TOPUL"), "");
  EXPECT_EQ(fileNamePart("C:\\RA\\DAILY.CTL"), "DAILY.CTL");
  // "/" separates components too (host paths, and DOS paths written with it).
  EXPECT_EQ(directoryPart("/srv/bbs/TOPUL"), "/srv/bbs/");
  EXPECT_EQ(directoryPart("C:\\RA/TXTFILES/TOPUL"), "C:\\RA/TXTFILES/");
  EXPECT_EQ(fileNamePart("/srv/bbs/DAILY.CTL"), "DAILY.CTL");
}

class OnDisk : public ::testing::Test {
 protected:
  OnDisk() : host(dir.path()) {
    std::filesystem::create_directories(dir / "RA" / "TXTFILES");
    std::filesystem::create_directories(dir / "EMPTY");
  }
  platform::FileSystem& fs() { return host.files(); }
  // dir has to stay declared before host: members are built in this order, and host takes its root
  // from dir.path(). On the way out host goes first, while the directory still stands.
  TempDir dir{"korva-routines"};
  RunHost host;
};

// What follows the last separator is left out of the judgement, so a missing file passes and a
// missing directory fails. Leading blanks do not count. A bare "C:", an empty path and an unmapped
// drive are all refused.
TEST_F(OnDisk, ValidDirectoryIsJudgedByTheDirectoryPart) {
  struct Case {
    std::string path;
    bool valid;
  } cases[] = {
      {"C:\\RA\\TXTFILES\\TOPUL", true},  // the file need not exist
      {"C:\\RA\\TXTFILES\\", true},
      {"   C:\\RA\\TXTFILES\\", true},
      {"C:\\EMPTY\\", true},  // an existing directory with no entries
      {"C:\\NOWHERE\\TOPUL", false},
      {"C:\\RA\\TXTFILES", true},  // judged by C:\RA
      {"C:", false},
      {"", false},
      {"Q:\\UNMAPPED\\", false},
      // Paths written with "/" are judged by their own directory, not by
      // the current directory of the drive.
      {"C:/RA/TXTFILES/TOPUL", true},
      {"C:/NOWHERE/TOPUL", false},
      {(dir.path() / "RA" / "TXTFILES" / "TOPUL").string(), true},
      {(dir.path() / "NOWHERE" / "TOPUL").string(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(isValidDirectory(fs(), c.path), c.valid) << c.path;
}

// D.FIL fits the pattern but is a directory, so it must survive. The pattern is given in lower
// case against upper-case names, which also holds the match to ignoring case.
TEST_F(OnDisk, DeleteMatchingRemovesOnlyMatchingFiles) {
  writeFileText(dir / "RA" / "A.FIL", "1");
  writeFileText(dir / "RA" / "B.FIL", "1");
  writeFileText(dir / "RA" / "C.TXT", "1");
  std::filesystem::create_directories(dir / "RA" / "D.FIL");
  deleteMatching(fs(), "C:\\RA", "*.fil");
  EXPECT_FALSE(std::filesystem::exists(dir / "RA" / "A.FIL"));
  EXPECT_FALSE(std::filesystem::exists(dir / "RA" / "B.FIL"));
  EXPECT_TRUE(std::filesystem::exists(dir / "RA" / "C.TXT"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "RA" / "D.FIL"));
  deleteMatching(fs(), "C:\\NOWHERE", "*.*");  // failures are ignored
}

TEST_F(OnDisk, CopyFileCopiesAndMovesInBlocks) {
  std::string content;
  // 31 is odd, so the values run through all 256 bytes before they repeat, with NUL, CR, LF and
  // 1Ah among them; a copy that treated the data as text would change it. The 1500 bytes end 476
  // past 1024, so the copy also has to handle a partly filled last block.
  for (int i = 0; i < 1500; ++i) content.push_back(static_cast<char>(i * 31));
  writeFileText(dir / "RA" / "SRC.BIN", content);
  writeFileText(dir / "RA" / "DST.BIN", "old target, longer than nothing");
  EXPECT_EQ(copyFile(fs(), "C:\\RA\\SRC.BIN", "C:\\RA\\DST.BIN", false).code(), 0);
  EXPECT_EQ(readFileText(dir / "RA" / "DST.BIN"), content);
  // With true as the last argument the copy is a move: the source goes away once the target is
  // complete.
  EXPECT_EQ(copyFile(fs(), "C:\\RA\\SRC.BIN", "C:\\RA\\TXTFILES\\MOVED.BIN", true).code(), 0);
  EXPECT_EQ(readFileText(dir / "RA" / "TXTFILES" / "MOVED.BIN"), content);
  EXPECT_FALSE(std::filesystem::exists(dir / "RA" / "SRC.BIN"));
  // An exact multiple of the block size.
  writeFileText(dir / "RA" / "K.BIN", std::string(1024, 'k'));
  EXPECT_EQ(copyFile(fs(), "C:\\RA\\K.BIN", "C:\\RA\\K2.BIN", false).code(), 0);
  EXPECT_EQ(readFileText(dir / "RA" / "K2.BIN"), std::string(1024, 'k'));
}

// Records where files are created, so a test can see where a copy was
// written before it was renamed into place.
class CreationRecorder : public platform::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  platform::DosResult<std::unique_ptr<platform::File>> createNew(std::string_view path,
                                                                 platform::OpenMode mode) override {
    // The name is noted before the call is passed on, so a creation that fails is recorded as
    // well.
    created.emplace_back(path);
    return FileSystemWrapper::createNew(path, mode);
  }
  std::vector<std::string> created;
};

TEST_F(OnDisk, CopyToAHostPathIsWrittenBesideTheTarget) {
  writeFileText(dir / "RA" / "SRC.BIN", "content");
  writeFileText(dir / "EMPTY" / "DST.BIN", "old");
  CreationRecorder recorder(fs());
  // The target is a host path with "/" before the file name. Were only the backslash taken as a
  // separator, no directory would be found in it and the temporary would land in the current
  // directory.
  const std::string targetDirectory = (dir.path() / "EMPTY").string() + "/";
  EXPECT_EQ(copyFile(recorder, "C:\\RA\\SRC.BIN", targetDirectory + "DST.BIN", true).code(), 0);
  EXPECT_EQ(readFileText(dir / "EMPTY" / "DST.BIN"), "content");
  EXPECT_FALSE(std::filesystem::exists(dir / "RA" / "SRC.BIN"));
  // A single creation means that the first temporary name was free and that DST.BIN itself was not
  // created directly.
  ASSERT_EQ(recorder.created.size(), 1u);
  // rfind from position 0 can match only at the start, so this asks whether the recorded path
  // begins with the target's directory.
  EXPECT_EQ(recorder.created[0].rfind(targetDirectory, 0), 0u) << recorder.created[0];
  // Nothing is left behind, here or in the directory of the process.
  std::size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir / "EMPTY")) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

// The error comes back before the target is touched, although a move onto an existing file was
// asked for.
TEST_F(OnDisk, CopyFileFromAMissingSourceLeavesTheTargetAlone) {
  writeFileText(dir / "RA" / "DST.BIN", "keep me");
  EXPECT_EQ(copyFile(fs(), "C:\\RA\\NONE.BIN", "C:\\RA\\DST.BIN", true).code(), platform::dos::kFileNotFound);
  EXPECT_EQ(readFileText(dir / "RA" / "DST.BIN"), "keep me");
}

// Both paths name one file, since DOS names ignore case. A move that copied and then deleted its
// source would delete the only copy, so the call has to succeed and leave the file in place.
TEST_F(OnDisk, CopyFileOntoItselfNeverLosesTheFile) {
  writeFileText(dir / "RA" / "SAME.BIN", "only copy");
  EXPECT_EQ(copyFile(fs(), "C:\\RA\\SAME.BIN", "c:\\ra\\same.bin", true).code(), 0);
  EXPECT_EQ(readFileText(dir / "RA" / "SAME.BIN"), "only copy");
}

// The error of the write is what the caller gets. The old target stays whole because the data goes
// to a temporary first, the source stays because it is deleted only after success, and the
// temporary is removed again.
TEST_F(OnDisk, ShortWriteLeavesNoPartialTargetAndKeepsTheSource) {
  writeFileText(dir / "RA" / "SRC.BIN", std::string(5000, 's'));
  writeFileText(dir / "RA" / "DST.BIN", "old target");
  platform::FaultInjectingFileSystem full(fs());
  full.failAt(1, platform::dos::kDiskWrite, platform::Operation::kWrite, true);  // the disk is full
  EXPECT_EQ(copyFile(full, "C:\\RA\\SRC.BIN", "C:\\RA\\DST.BIN", true).code(), platform::dos::kDiskWrite);
  EXPECT_EQ(readFileText(dir / "RA" / "DST.BIN"), "old target");
  EXPECT_EQ(readFileText(dir / "RA" / "SRC.BIN"), std::string(5000, 's'));
  for (const auto& e : std::filesystem::directory_iterator(dir / "RA"))
    EXPECT_NE(e.path().extension(), ".TMP") << e.path();
}

// Each copy killed between making its temporary and renaming it leaves the
// temporary behind; however many nights that happened, a later copy to the
// same target still finds a free name.
TEST_F(OnDisk, CopiesKilledManyTimesNeverBlockALaterCopy) {
  writeFileText(dir / "RA" / "SRC.BIN", "new");
  writeFileText(dir / "RA" / "DST.BIN", "old");
  // Counts directly on the host, so the look at the directory adds no operation to the journals
  // used below.
  auto leftovers = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir / "RA"))
      n += e.path().extension() == ".TMP" ? 1 : 0;
    return n;
  };
  for (int kill = 1; kill <= 150; ++kill) {
    // The operation that copies into the temporary: later by one failed
    // name for each leftover.
    platform::FaultInjectingFileSystem probe(fs());
    // This copy runs to its end, so it adds no leftover and meets the same taken names as the one
    // that is killed next. That makes its operation numbers valid for the second run.
    ASSERT_EQ(copyFile(probe, "C:\\RA\\SRC.BIN", "C:\\RA\\DST.BIN", false).code(), 0);
    std::uint64_t copyAt = 0;
    // A journal line begins with the number of its operation, and stoull stops at the first
    // character that is not a digit. The test for 0 keeps the first write and passes over later
    // ones.
    for (const std::string& line : probe.journal())
      if (copyAt == 0 && line.find(" write ") != std::string::npos) copyAt = std::stoull(line);
    ASSERT_GT(copyAt, 0u);
    platform::FaultInjectingFileSystem dying(fs());
    dying.crashAt(copyAt);
    EXPECT_THROW((void)copyFile(dying, "C:\\RA\\SRC.BIN", "C:\\RA\\DST.BIN", false),
                 platform::SimulatedCrash);
    // Exactly one more temporary each round shows that the crash fell after the creation and
    // before the rename.
    ASSERT_EQ(leftovers(), kill);
  }
  EXPECT_EQ(copyFile(fs(), "C:\\RA\\SRC.BIN", "C:\\RA\\DST.BIN", false).code(), 0);
  EXPECT_EQ(readFileText(dir / "RA" / "DST.BIN"), "new");
  // The last copy removes its own temporary but leaves those of the killed copies alone.
  EXPECT_EQ(leftovers(), 150);
}

TEST(DateRoutines, TextsOfTheClock) {
  // Month comes first, then day, then the last two digits of the year, each padded to two places:
  // 1 February 2001 is "02-01-01".
  EXPECT_EQ(dateText(DateTime{2001, 2, 1}), "02-01-01");
  EXPECT_EQ(dateText(DateTime{1993, 12, 31}), "12-31-93");
  EXPECT_EQ(dateText(DateTime{2005, 7, 4}), "07-04-05");
  EXPECT_EQ(timeText(DateTime{2001, 2, 1, 7, 5, 9}), "07:05:09");
  EXPECT_EQ(timeText(DateTime{2001, 2, 1, 23, 59, 58}), "23:59:58");
  EXPECT_EQ(monthAbbreviation(1), "Jan");
  EXPECT_EQ(monthAbbreviation(12), "Dec");
}

// Age is the difference of the dates, with the time of day ignored. From 23:59 on 4 January to
// 00:01 on 5 January is two minutes but counts as 1, while a stamp later on the same day counts as
// 0.
TEST(DateRoutines, AgeInDaysCountsCalendarDays) {
  const DateTime today{1997, 1, 5, 0, 1, 0};
  EXPECT_EQ(ageInDays(today, packStamp(DateTime{1997, 1, 4, 23, 59, 0})), 1);
  EXPECT_EQ(ageInDays(today, packStamp(DateTime{1997, 1, 5, 23, 59, 0})), 0);
  // A stamp from the future gives a negative age, so callers that compare ages must expect values
  // below zero.
  EXPECT_EQ(ageInDays(today, packStamp(DateTime{1997, 1, 6, 0, 0, 0})), -1);
  EXPECT_EQ(ageInDays(today, packStamp(DateTime{1996, 1, 5})), 366);  // 1996 is a leap year
  EXPECT_EQ(ageInDays(DateTime{2000, 3, 1}, packStamp(DateTime{2000, 2, 28})), 2);
  // 2100 divides by 4 but is no leap year, so 28 February is followed directly by 1 March; in 2000
  // the 29th lies between them and the age is 2.
  EXPECT_EQ(ageInDays(DateTime{2100, 3, 1}, packStamp(DateTime{2100, 2, 28})), 1);
}

TEST(RandomNames, EightDigitsAtMostAndSeededOncePerRun) {
  TempDir dir("korva-random");
  RunHost host(dir.path());
  host.random = platform::FixedRandom({63999, 63999, 7, 12});
  auto p = host.platform();
  RunContext ctx(p);
  // Each name joins two draws as plain decimal text and keeps the first eight characters: 63999
  // and 63999 make "6399963999", cut to "63999639". Small draws are not padded, so 7 and 12 make
  // just "712".
  EXPECT_EQ(randomFileName(ctx), "63999639");
  EXPECT_EQ(randomFileName(ctx), "712");
  // Two names were made from one context, yet the generator was seeded once.
  EXPECT_EQ(host.random.seeds().size(), 1u);
}

TEST(LoggedOpens, FailureLogsTheCodeAndSetsLastErrorCode) {
  Board board;
  RunHost host(board.hostRoot());
  host.environment.set("RA", "C:\\RA");
  auto p = host.platform();
  RunContext ctx(p);
  ctx.startDirectory = "C:\\";
  ctx.configuration.korvaLogFile.assign(board.generated().korvaLog);
  // The log is set up by hand: marked open, with its temporary path pointing at the empty file
  // written below, so the lines logged by failures can be read back from there.
  ctx.activityLog.temporaryLogPath = "C:\\logtemp.1";
  ctx.activityLog.open = true;
  writeFileText(board.hostRoot() / "logtemp.1", "");

  auto missing = openTextLogged(ctx, "C:\\RA\\NOFILE.TXT", "! (TEST) Cannot open C:\\RA\\NOFILE.TXT");
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.code(), platform::dos::kFileNotFound);
  // A missing directory gives path not found, code 3, where a missing file in an existing
  // directory gives code 2; both numbers appear in the log text below.
  auto nowhere = createTextLogged(ctx, "C:\\NODIR\\X.TXT", "! (TEST) Cannot create");
  EXPECT_FALSE(nowhere);
  EXPECT_EQ(nowhere.code(), platform::dos::kPathNotFound);
  auto made = createTextLogged(ctx, "C:\\RA\\NEW.TXT", "! (TEST) Cannot create");
  ASSERT_TRUE(made);
  EXPECT_EQ(made.code(), 0);
  made->writeLine("one");
  // Closed before the append, so that "one" is on disk when the second handle looks for the end of
  // the file.
  made->close();
  auto more = appendTextLogged(ctx, "C:\\RA\\NEW.TXT", "! (TEST) Cannot append");
  ASSERT_TRUE(more);
  more->writeLine("two");
  more->close();
  EXPECT_EQ(readFileText(board.hostRoot() / "RA" / "NEW.TXT"), "one\r\ntwo\r\n");

  // Only the two failures left a line: the caller's message with the error code added. The
  // successful create and append logged nothing.
  EXPECT_EQ(readFileText(board.hostRoot() / "logtemp.1"),
            "> 5-Jan 14:03:09 KORVA ! (TEST) Cannot open C:\\RA\\NOFILE.TXT - Error code 2\r\n"
            "> 5-Jan 14:03:09 KORVA ! (TEST) Cannot create - Error code 3\r\n");
}

TEST(TextFiles, ReadsCrLfLfAndStopsAtCtrlZ) {
  TempDir dir("korva-text");
  RunHost host(dir.path());
  // The literal is split after \x1A because a hex escape takes every hex digit that follows, and
  // the "a" of "after" would become part of it.
  writeFileText(dir / "T.TXT", "one\r\ntwo\nthree\r\n" + std::string(300, 'x') +
                                   "\r\nlast\x1A"
                                   "after");
  auto f = std::move(TextFile::openForReading(host.files(), "C:\\T.TXT")).orThrow("test:step");
  std::vector<std::string> lines;
  std::string line;
  while (f.readLine(line)) lines.push_back(line);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "one");
  EXPECT_EQ(lines[1], "two");
  EXPECT_EQ(lines[2], "three");
  // The default capacity is 255. The other 45 characters are dropped and do not turn up as a line
  // of their own, which is why the count above is 5.
  EXPECT_EQ(lines[3], std::string(255, 'x'));
  EXPECT_EQ(lines[4], "last");
}

// The lines of `bytes` by the reading rule, as a model: LF, CR LF or a lone
// CR end a line, a Ctrl-Z ends the file, a last line without its end counts,
// and each line is cut to `capacity` characters.
std::vector<std::string> modelLines(std::string_view bytes, std::size_t capacity) {
  std::vector<std::string> lines;
  std::string line;
  // Tells a line in progress from nothing at all, so a text that ends with a line end yields no
  // extra empty line: "a\r\n" is one line and "a\r\nb" is two.
  bool any = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\x1A') break;
    if (c == '\n' || c == '\r') {
      lines.push_back(line);
      line.clear();
      any = false;
      // Steps over the LF of a CR LF, which would otherwise count as a second, empty line.
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      continue;
    }
    if (line.size() < capacity) line += c;
    any = true;
  }
  // Also reached after a Ctrl-Z, so text standing directly before it is still a line.
  if (any) lines.push_back(line);
  return lines;
}

TEST(TextFiles, ReadsEveryLineAsTheRuleSaysAcrossTheReadBlocks) {
  TempDir dir("korva-text");
  RunHost host(dir.path());
  // A fixed seed gives the same bytes on every run, so a round and line named in a failure can be
  // found again.
  std::mt19937 random(255);
  const char* ends[] = {"\r\n", "\n", "\r"};
  for (int round = 0; round < 6; ++round) {
    // Lines of every length around the cut and the eight-byte steps, of any
    // bytes but the line ends and Ctrl-Z (control characters and bytes
    // above 7Fh among them), over several read blocks.
    std::string bytes;
    while (bytes.size() < 300000) {
      // About a quarter of the lines may reach 599 characters, past both capacities used below;
      // the rest stay under 40, and some are empty.
      const std::size_t length = random() % 4 == 0 ? random() % 600 : random() % 40;
      for (std::size_t i = 0; i < length; ++i) {
        char c = static_cast<char>(round % 2 == 0 ? 0x20 + random() % 95 : random() % 256);
        // A random 1Ah would come about once in 256 bytes and end the text long before the second
        // read block.
        if (c == '\n' || c == '\r' || c == '\x1A') c = '\t';
        bytes += c;
      }
      // A lone CR followed by an empty line with LF reads as one CR LF. The model joins them too,
      // so the expected count still holds.
      bytes += ends[random() % 3];
    }
    // A CR LF split between two read blocks, and a CR alone at the end of one.
    if (round == 2) bytes.replace(65535, 2, "\r\n");
    // Offset 65535 is the last byte of the first 64 KB block. The reader must look into the next
    // block for an LF and, finding "x", keep it as the start of the next line.
    if (round == 3) bytes.replace(65535, 2, "\rx");
    if (round == 4) bytes += "last line" + std::string("\x1A") + "after the end\r\n";
    // Takes off a whole CR LF, or a single CR or LF together with the byte before it. Either way
    // the model works from the shortened text.
    if (round == 5) bytes.resize(bytes.size() - 2);  // the last line without its end
    writeFileText(dir / "T.TXT", bytes);
    for (const std::size_t capacity : {std::size_t{80}, std::size_t{255}}) {
      auto f = std::move(TextFile::openForReading(host.files(), "C:\\T.TXT")).orThrow("test:step");
      std::vector<std::string> lines;
      std::string line;
      while (f.readLine(line, capacity)) lines.push_back(line);
      const auto expected = modelLines(bytes, capacity);
      ASSERT_EQ(lines.size(), expected.size()) << "round " << round;
      for (std::size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], expected[i]) << "round " << round << ", line " << i;
      // The same lines as views.
      auto again = std::move(TextFile::openForReading(host.files(), "C:\\T.TXT")).orThrow("test:step");
      std::string_view view;
      std::size_t n = 0;
      while (again.readLineView(view, capacity)) {
        // Guards expected[n] against a reader that returns too many lines; the check after the
        // loop catches one that stops early.
        ASSERT_LT(n, expected.size()) << "round " << round;
        ASSERT_EQ(view, expected[n]) << "round " << round << ", line " << n;
        ++n;
      }
      EXPECT_EQ(n, expected.size()) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace korva::test
