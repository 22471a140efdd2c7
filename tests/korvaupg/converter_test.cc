// The converter, in process (colours, failures) and as the real program.
#include "korvaupg/converter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/config_files.h"
#include "common/configuration.h"
#include "korvaupg/old_configuration.h"
#include "korvaupg/old_layout.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/file_system_wrapper.h"
#include "platform/host_system.h"
#include "support/file_bytes.h"
#include "support/recording_console.h"

namespace korva::upgrade {
namespace {

using korva::testing::countedBytes;
using korva::testing::DriveC;
using testing::OldConfiguration;
using Piece = test::RecordingConsole::Write;
using test::RecordingConsole;

// The converted file, written down field by field from the old values.
std::vector<std::uint8_t> expectedFile(const OldConfiguration& o) {
  // The first four bytes come before the record, so record offset 0 is file offset 4. Everything
  // not written below stays zero, for example record offsets 4858 to 5029 and 5123 to 5224.
  std::vector<std::uint8_t> f(7254, 0);
  f[0] = 1;
  f[2] = 1;
  // Takes offsets within the record and adds the 4 itself. It checks no bounds: the offset plus
  // the number of bytes must stay within 7250, or the copy runs past the vector.
  auto put = [&](std::size_t recordOffset, const std::vector<std::uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), f.begin() + 4 + static_cast<std::ptrdiff_t>(recordOffset));
  };
  // A string field takes its capacity plus one byte for the length. The offsets below follow from
  // that: the field at 574 with capacity 40 ends where 615 begins, and tables of 85-byte strings
  // advance by 86.
  auto str = [&](std::size_t off, std::size_t capacity, const std::string& s) {
    put(off, countedBytes(s, capacity));
  };
  // Words are stored low byte first, whatever the byte order of the machine that runs the test:
  // 200 becomes C8 00.
  auto word = [&](std::size_t off, std::uint16_t v) {
    put(off, {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
  };
  // The archiver table gets its defaults (pinned byte for byte by the
  // configuration tests).
  const auto defaults = encodeConfigurationRecord(defaultConfiguration());
  // The defaults are copied in two blocks of 574 bytes, 0 to 573 and 615 to 1188. The 41 bytes
  // between them hold the virus scanner, which comes from the old file, so one copy across the
  // whole range would put a default there.
  put(0, std::vector<std::uint8_t>(defaults.begin(), defaults.begin() + 574));
  put(615, std::vector<std::uint8_t>(defaults.begin() + 615, defaults.begin() + 1189));
  str(574, 40, o.virusScanner);
  str(1189, 40, o.virusScannerParameters);
  word(1230, o.postArea);
  // One old count feeds two words of the new record.
  word(1232, o.topCount);
  word(1234, o.topCount);
  word(1236, o.killDays);
  word(1238, o.killDaysNoDownload);
  str(1240, 3, o.rearchiveType);
  str(1244, 3, o.allfilesArchiveType);
  str(1248, 3, o.logfileArchiveType);
  str(1252, 3, o.newfilesArchiveType);
  str(1256, 3, o.backupArchiveType);
  str(1260, 70, o.userFileBackupPath);
  // The new record keeps each kind of value in a table of its own instead of one block per entry.
  // For i = 1 the log path is at 1417, its prefix at 1764 and its directory at 1847.
  for (std::size_t i = 0; i < 5; ++i) {
    str(1331 + 86 * i, 85, o.logPaths[i]);
    str(1761 + 3 * i, 2, o.logPrefixes[i]);
    str(1776 + 71 * i, 70, o.logDirectories[i]);
    str(2131 + 86 * i, 85, o.allfiles[i]);
    str(2612 + 86 * i, 85, o.newfiles[i]);
    word(3042 + 2 * i, o.newfilesAges[i]);
  }
  str(2561, 50, o.missingDescription);
  str(3052, 85, o.systemDirectory);
  str(3138, 85, o.ticDirectory);
  str(3224, 85, o.ticConfigFile);
  for (std::size_t i = 0; i < 8; ++i) str(3310 + 86 * i, 85, o.bulletins[i]);
  // The old system directory is used a second time here, having already filled the field at 3052.
  // The program test sees this as a work directory equal to the system path.
  str(3998, 85, o.systemDirectory);
  str(4084, 85, o.tempDirectory);
  str(4170, 85, o.raLogFile);
  str(4256, 85, o.mailerLogFile);
  // These six paths have no source in the old record. They are constants, so they stay the same
  // even when the old directories point elsewhere.
  const char* added[] = {"C:\\RA\\TXTFILES\\TOPFILE", "C:\\RA\\TXTFILES\\LOWFILE",
                         "C:\\RA\\TXTFILES\\LOWUL",   "C:\\RA\\TXTFILES\\LOWDL",
                         "C:\\RA\\TXTFILES\\LOWCALL", "C:\\RA\\TXTFILES\\LOWPOST"};
  for (std::size_t i = 0; i < 6; ++i) str(4342 + 86 * i, 85, added[i]);
  str(5030, 85, o.korvaLogFile);
  // Seven one-byte flags from 5116 on. Just the fourth, at 5119, is carried over from the old
  // file; the others are fixed.
  put(5116, {'N', 'N', 'Y', o.moveInsteadOfKill, 'N', 'N', 'N'});
  // The two fills of FF meet without a gap: 5225 + 1999 = 7224 in the record, which is file offset
  // 7228. The second one covers the last 26 bytes of the file.
  put(5225, std::vector<std::uint8_t>(1999, 0xFF));
  std::fill(f.begin() + 7228, f.end(), 0xFF);
  return f;
}

TEST(ConvertOldRecord, FeedsEveryFieldFromItsOldOffsetAndSetsTheRest) {
  const OldConfiguration old;
  // The expected file is built without the junk value, so the three rounds must give the same
  // result. A converter that let such a byte through would pass at most one of them.
  for (std::uint8_t junk : {0x00, 0xA5, 0xFF}) {
    const auto file = convertedFile(convertOldRecord(old.bytes(junk)).value());
    // The size is asserted before the loop, since the loop indexes both vectors by the size of the
    // first.
    ASSERT_EQ(file.size(), 7254u);
    const auto expected = expectedFile(old);
    // Compared byte by byte so that a failure names its offset. The record offset is computed as a
    // signed number because the first four file offsets lie before the record and come out as -4
    // to -1.
    for (std::size_t i = 0; i < file.size(); ++i) {
      ASSERT_EQ(file[i], expected[i])
          << "file offset " << i << " (record offset " << static_cast<long>(i) - 4 << "), junk " << int(junk);
    }
  }
}

TEST(ConvertOldRecord, AWholeOldRecordConvertsAndOneByteShortIsRefused) {
  const auto bytes = OldConfiguration().bytes();
  ASSERT_EQ(bytes.size(), kOldConfigurationSize);
  const std::span<const std::uint8_t> all(bytes);
  EXPECT_TRUE(convertOldRecord(all));
  // One byte less than the full size and an empty span are both refused, so the length has to be
  // checked before any field is read.
  EXPECT_FALSE(convertOldRecord(all.first(kOldConfigurationSize - 1)));
  EXPECT_FALSE(convertOldRecord(all.first(0)));
}

TEST(ConvertOldRecord, DamagedLengthBytesReadNoFurtherThanTheOldField) {
  OldConfiguration old;
  auto bytes = old.bytes();
  // The new field holds 85 characters. A length of 255 cut to that capacity would read 15 bytes
  // beyond the old field, so the cut has to be made at the old 70.
  bytes[2898] = 0xFF;  // ticDirectory: capacity 70 in the old layout
  bytes[1603] = 9;     // logfiles[0].prefix: capacity 2
  const ConfigurationRecord r = convertOldRecord(bytes).value();
  EXPECT_EQ(r.ticDirectory.length(), 70u);
  // Only the start is compared: after it come whatever bytes the old field holds behind its text,
  // up to the 70th.
  EXPECT_EQ(r.ticDirectory.text().substr(0, old.ticDirectory.size()), old.ticDirectory);
  EXPECT_EQ(r.logfiles[0].prefix.text(), "RA");
}

// The extension is looked for after the last separator, whether a backslash or a slash. The dots
// in RA.200 and .dosemu therefore stay, and a name without an extension gets one added. The rest
// of the name keeps its case.
TEST(ConvertedFileName, ReplacesOnlyTheExtensionOfTheLastComponent) {
  EXPECT_EQ(convertedFileName("c:\\ra\\korva\\korva.sys"), "c:\\ra\\korva\\korva.NEW");
  EXPECT_EQ(convertedFileName("C:\\RA.200\\KORVA"), "C:\\RA.200\\KORVA.NEW");
  EXPECT_EQ(convertedFileName("/srv/.dosemu/korva.sys"), "/srv/.dosemu/korva.NEW");
}

// GoogleTest builds a new fixture for each test, so every test starts with a fresh console and a
// drive that holds just the old file. The members are initialised before the constructor body,
// which already uses the drive and the old configuration.
class ConverterInProcess : public ::testing::Test {
 protected:
  ConverterInProcess() {
    drive.makeDirectory("RA/KORVA");
    drive.writeBytes("RA/KORVA/korva.sys", old.bytes());
  }
  // The file system is a parameter so that a test can put a faulty one in front of the drive,
  // while the checks read the drive directly.
  int run(platform::FileSystem& fs, std::vector<std::string> args) { return runConverter(fs, console, args); }

  DriveC drive;
  OldConfiguration old;
  RecordingConsole console;
};

TEST_F(ConverterInProcess, ScreenTextAndColoursOfAConversion) {
  ASSERT_EQ(run(drive.fs(), {"c:\\ra\\korva\\korva.sys"}), 0);
  EXPECT_EQ(console.clears(), 1);
  const auto& lines = console.pieces();
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[0], (std::vector<Piece>{{0x02, "KORVA Conversion Utility * KORVA 2.00 ----> KORVA 2.10"}}));
  // For these two lines only the colour of the first piece is pinned; their text is left open.
  EXPECT_EQ(lines[1].at(0).colour, 0x02);
  EXPECT_EQ(lines[2].at(0).colour, 0x02);
  EXPECT_TRUE(lines[3].empty());
  EXPECT_EQ(lines[4], (std::vector<Piece>{
                          {0x0F, "\xFE"}, {0x07, " Reading C:\\RA\\KORVA\\KORVA.SYS... "}, {0x07, "Done"}}));
  EXPECT_EQ(lines[5], (std::vector<Piece>{
                          {0x0F, "\xFE"}, {0x07, " Writing C:\\RA\\KORVA\\KORVA.NEW... "}, {0x07, "Done"}}));
  EXPECT_TRUE(lines[6].empty());
  // Read from the plain text lines, not the pieces, so the colour of this line is not checked.
  EXPECT_EQ(console.lines()[7], "!!! Run KORVACFG to fix some fields that could not be converted !!!");
  EXPECT_EQ(drive.readBytes("RA/KORVA/korva.NEW"), expectedFile(old));
  EXPECT_EQ(drive.readBytes("RA/KORVA/korva.sys"), old.bytes());
}

TEST_F(ConverterInProcess, UsageTextInItsColoursForNoneOrTwoArguments) {
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"a.sys", "b.sys"}}) {
    // A new console for each round keeps the line numbers counting from the start of that run.
    RecordingConsole fresh;
    EXPECT_EQ(runConverter(drive.fs(), fresh, args), kUsageError);
    const auto& lines = fresh.pieces();
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[4],
              (std::vector<Piece>{{0x0C, "Error: Configuration file must be passed on command line"}}));
    EXPECT_TRUE(lines[5].empty());
    EXPECT_EQ(lines[6], (std::vector<Piece>{{0x0F, "Usage: KORVAUPG <config file>"}}));
    EXPECT_EQ(lines[7], (std::vector<Piece>{{0x0F, "Example: KORVAUPG c:\\ra\\korva\\korva.sys"}}));
    // The colour must be set back after the last line, or whatever is printed next would come out
    // in the usage colour.
    EXPECT_EQ(fresh.colour(), 0x07) << "light grey is restored";
  }
  EXPECT_FALSE(drive.exists("RA/KORVA/korva.NEW"));
}

TEST_F(ConverterInProcess, FailedWriteKeepsAnEarlierNewFileAndLeavesNoPartialOne) {
  const std::vector<std::uint8_t> earlier{'e', 'a', 'r', 'l', 'y'};
  drive.writeBytes("RA/KORVA/korva.NEW", earlier);
  platform::FaultInjectingFileSystem faulty(drive.fs());
  // The first write fails with the disk write error, which is also the exit code expected below
  // and the 101 in the report.
  faulty.failAt(1, platform::dos::kDiskWrite, platform::Operation::kWrite);
  EXPECT_EQ(run(faulty, {"C:\\RA\\KORVA\\KORVA.SYS"}), platform::dos::kDiskWrite);
  EXPECT_EQ(drive.readBytes("RA/KORVA/korva.NEW"), earlier);
  EXPECT_EQ(drive.readBytes("RA/KORVA/korva.sys"), old.bytes());
  // Two entries are the old file and the earlier new one. A third would be a temporary left behind
  // by the failed write.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drive.host("RA/KORVA")), {}), 2);
  const auto texts = console.lines();
  // Matches just the start of the line, since the address behind it is not fixed by this test.
  EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                         [](const std::string& t) { return t.rfind("Runtime error 101 at ", 0) == 0; }),
            texts.end());
}

// The sweep repeats the conversion with a death at a different file operation. The new file is
// removed before each run, so that a whole one from an earlier step cannot hide a partial one.
TEST_F(ConverterInProcess, ADeathAtAnyStepLeavesTheOldFileAndNoPartialNewOne) {
  const auto oldBytes = old.bytes();
  (void)platform::sweepCrashPoints(
      drive.fs(),
      {.prepare = [&] { std::filesystem::remove(drive.host("RA/KORVA/korva.NEW")); },
       .run = [&](platform::FileSystem& faulty) { (void)run(faulty, {"C:\\RA\\KORVA\\KORVA.SYS"}); },
       .check =
           [&](std::uint64_t step) {
             EXPECT_EQ(drive.readBytes("RA/KORVA/korva.sys"), oldBytes) << "step " << step;
             // Absence is allowed, because the death may come before the new file is in place. If
             // the name exists, the content must be complete.
             if (drive.exists("RA/KORVA/korva.NEW")) {
               EXPECT_EQ(drive.readBytes("RA/KORVA/korva.NEW"), expectedFile(old)) << "step " << step;
             }
           },
       .limit = 50});
}

// Giving the input the extension NEW makes the output name the same file. The names differ in case
// here, so the refusal has to hold for a DOS path that matches the file without regard to case.
TEST_F(ConverterInProcess, RefusesToWriteOverTheFileItReads) {
  drive.writeBytes("RA/KORVA/KORVA.NEW", old.bytes());
  EXPECT_EQ(run(drive.fs(), {"C:\\RA\\KORVA\\korva.new"}), 1);
  EXPECT_EQ(drive.readBytes("RA/KORVA/KORVA.NEW"), old.bytes());
}

// A termination request that comes while the new file is being written:
// the first write into the temporary asks for it and waits, as a slow disk
// would keep the converter there.
class TerminatedWhileWriting final : public platform::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  // Both ways of creating a file are wrapped, so the test does not depend on which one the
  // converter uses for its temporary. A failed creation is passed on unchanged.
  platform::DosResult<std::unique_ptr<platform::File>> create(std::string_view path,
                                                              platform::OpenMode mode) override {
    auto file = inner().create(path, mode);
    if (!file) return file;
    return std::unique_ptr<platform::File>(std::make_unique<Stalling>(std::move(*file)));
  }
  platform::DosResult<std::unique_ptr<platform::File>> createNew(std::string_view path,
                                                                 platform::OpenMode mode) override {
    auto file = inner().createNew(path, mode);
    if (!file) return file;
    return std::unique_ptr<platform::File>(std::make_unique<Stalling>(std::move(*file)));
  }

 private:
  class Stalling final : public platform::FileWrapper {
   public:
    using FileWrapper::FileWrapper;
    platform::DosStatus write(std::span<const std::uint8_t> bytes) override {
      // Half of the bytes really go to the file before the signal, so there is a partly filled
      // temporary to remove. A write of 7254 bytes would put down 3627.
      const auto status = FileWrapper::write(bytes.first(bytes.size() / 2));
      ::kill(::getpid(), SIGTERM);
      // pause returns once a signal handler has run, hence the loop. The process can leave this
      // point only through the stop handling, not by finishing the write.
      for (;;) ::pause();
      return status;
    }
  };
};

TEST_F(ConverterInProcess, TheFirstTerminationWhileWritingRemovesTheTemporary) {
  // The fast style forks the running test, so the child works on the drive set up above and the
  // parent can inspect it afterwards. The threadsafe style would start the test program again and
  // build the fixture anew in the child.
  GTEST_FLAG_SET(death_test_style, "fast");
  drive.writeBytes("RA/KORVA/korva.NEW", {1, 2, 3});
  // The stop signal gets a plain file system on the same drive root, apart from the stalling one.
  // The exit with 1 is reached only if the converter returns, which means the signal did not end
  // it. The empty pattern accepts any error output.
  EXPECT_EXIT(
      {
        platform::DriveMap drives;
        drives.map('C', drive.root());
        platform::HostFileSystem endFiles(drives);
        platform::HostStopSignal stop(&endFiles, platform::StopHandling::kAtOnce);
        TerminatedWhileWriting files(drive.fs());
        (void)runConverter(files, console, std::vector<std::string>{"C:\\RA\\KORVA\\KORVA.SYS"}, &stop);
        std::_Exit(1);
      },
      ::testing::ExitedWithCode(platform::kEndedAtOnceExitCode), "");
  EXPECT_EQ(drive.readBytes("RA/KORVA/korva.sys"), old.bytes());
  EXPECT_EQ(drive.readBytes("RA/KORVA/korva.NEW"), (std::vector<std::uint8_t>{1, 2, 3}));
  // Any other name in the directory would be the temporary that the stop should have removed.
  for (const auto& entry : std::filesystem::directory_iterator(drive.host("RA/KORVA")))
    EXPECT_TRUE(entry.path().filename() == "korva.sys" || entry.path().filename() == "korva.NEW")
        << entry.path();
}

// --- The real program ---------------------------------------------------------

struct ProgramRun {
  // Stays -1 if no pipe could be made, and is -1 as well when the program was ended by a signal
  // instead of exiting.
  int exitCode = -1;
  std::string output;
};

// Runs the built program with standard output and standard error on one pipe, so the text keeps
// the order in which it was written. The environment is replaced by two variables, which keeps the
// settings of the caller out of the result. An exit code of 127 means the program could not be
// started.
ProgramRun runProgram(const std::vector<std::string>& args, const std::string& driveC) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::dup2(pipeFds[1], STDERR_FILENO);
    ::close(pipeFds[0]);
    std::vector<std::string> argv{KORVA_BINARY_DIR "/korvaupg"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    // The pointers refer into the strings of argv, so that vector must not grow after this loop.
    for (auto& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    std::string driveVar = "KORVA_DRIVE_C=" + driveC;
    std::string term = "TERM=dumb";
    char* envp[] = {driveVar.data(), term.data(), nullptr};
    ::execve(argp[0], argp.data(), envp);
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  ProgramRun result;
  char buf[4096];
  ssize_t n;
  // The output is read to its end before the wait. Waiting first could hang both sides once the
  // pipe is full. The end is seen only because the parent has closed its own copy of the write
  // end.
  while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0)
    result.output.append(buf, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Cuts at line feeds and drops a carriage return before them. Empty lines inside the text are
// kept, since the tests count lines by position.
std::vector<std::string> outputLines(std::string text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Runs one step past the last character so that a final line without a line feed is collected
  // too.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      std::string line = text.substr(start, i - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // At the end of the text an empty rest is no line: "a\n\nb" gives "a", "" and "b", while
      // "a\n" gives just "a".
      if (i < text.size() || !line.empty()) lines.push_back(line);
      start = i + 1;
    }
  }
  return lines;
}

TEST(KorvaupgProgram, ConvertsAnOldFileBesideItAndTellsTheUserToRunTheEditor) {
  DriveC drive;
  drive.makeDirectory("RA/KORVA");
  const OldConfiguration old;
  drive.writeBytes("RA/KORVA/korva.sys", old.bytes());
  const ProgramRun run = runProgram({"c:\\ra\\korva\\korva.sys"}, drive.root());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const auto lines = outputLines(run.output);
  ASSERT_EQ(lines.size(), 8u) << run.output;
  EXPECT_EQ(lines[0], "KORVA Conversion Utility * KORVA 2.00 ----> KORVA 2.10");
  EXPECT_EQ(lines[3], "");
  // The in-process test sees this block as the single byte FE; the real program prints it as a
  // Unicode character.
  EXPECT_EQ(lines[4], "\u25A0 Reading C:\\RA\\KORVA\\KORVA.SYS... Done");
  EXPECT_EQ(lines[5], "\u25A0 Writing C:\\RA\\KORVA\\KORVA.NEW... Done");
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7], "!!! Run KORVACFG to fix some fields that could not be converted !!!");

  const auto written = drive.readBytes("RA/KORVA/korva.NEW");
  EXPECT_EQ(written.size(), 7254u);
  EXPECT_EQ(written, expectedFile(old));
  EXPECT_EQ(drive.readBytes("RA/KORVA/korva.sys"), old.bytes()) << "the old file is left as it was";

  // The result is a configuration the other programs load.
  auto loaded = loadConfiguration(drive.fs(), "C:\\RA\\KORVA\\KORVA.NEW");
  ASSERT_TRUE(loaded.ok());
  EXPECT_TRUE(loaded->revisionMatches());
  EXPECT_EQ(loaded->record.topLeastUsers, 25);
  EXPECT_EQ(loaded->record.topLeastFiles, 25);
  EXPECT_EQ(loaded->record.postArea, 200);
  EXPECT_EQ(loaded->record.workDirectory, loaded->record.systemPath);
  // Areas count from 1. The map is read from the new file again for each of them.
  for (std::uint32_t n = 1; n <= 8; ++n)
    EXPECT_TRUE(isAreaIncluded(readAreaMap(drive.fs(), "C:\\RA\\KORVA\\KORVA.NEW", area_map::kBak, 1), n, 8));
}

TEST(KorvaupgProgram, OverwritesAnExistingNewFileAndKeepsDottedDirectories) {
  DriveC drive;
  drive.makeDirectory(".dosemu/drive_c");
  const OldConfiguration old;
  drive.writeBytes(".dosemu/drive_c/KORVA", old.bytes());
  drive.writeBytes(".dosemu/drive_c/KORVA.NEW", {1, 2, 3});
  // The argument is a Linux path here, not a DOS one, and its file name has no extension.
  const ProgramRun run = runProgram({drive.host(".dosemu/drive_c/KORVA")}, drive.root());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(drive.readBytes(".dosemu/drive_c/KORVA.NEW"), expectedFile(old));
  // Cutting at the last dot of the whole path would cut in .dosemu and create this file in the
  // drive root.
  EXPECT_FALSE(drive.exists(".NEW"));
}

TEST(KorvaupgProgram, WrongArgumentCountShowsUsageAndEndsWithTwo) {
  DriveC drive;
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"C:\\A.SYS", "C:\\B.SYS"}}) {
    const ProgramRun run = runProgram(args, drive.root());
    EXPECT_EQ(run.exitCode, 2);
    const auto lines = outputLines(run.output);
    ASSERT_EQ(lines.size(), 8u) << run.output;
    EXPECT_EQ(lines[4], "Error: Configuration file must be passed on command line");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "Usage: KORVAUPG <config file>");
    EXPECT_EQ(lines[7], "Example: KORVAUPG c:\\ra\\korva\\korva.sys");
    // The output goes to a pipe, so the colours checked in process must not show up as terminal
    // codes.
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "no escape sequences when not on a terminal";
  }
  EXPECT_TRUE(std::filesystem::is_empty(drive.root()));
}

TEST(KorvaupgProgram, AShortOldFileIsARunTimeErrorAMissingOneARefusalAndNeitherWritesAnything) {
  DriveC drive;
  auto bytes = OldConfiguration().bytes();
  // One byte short of the 7347 that the message below names.
  bytes.resize(7346);
  drive.writeBytes("KORVA.SYS", bytes);
  const ProgramRun shortRun = runProgram({"C:\\KORVA.SYS"}, drive.root());
  EXPECT_EQ(shortRun.exitCode, platform::dos::kDiskRead) << shortRun.output;
  const auto report = shortRun.output.find("Runtime error 100 at ");
  // Must stop the test when the report is not found, because substr would throw for that position.
  ASSERT_NE(report, std::string::npos) << shortRun.output;
  // The report is the last line, as korvacfg ends on one.
  EXPECT_EQ(shortRun.output.substr(report).size(), std::string("Runtime error 100 at XXXX:XXXX.\n").size())
      << shortRun.output;
  // Reading fails before its "Done" is printed, so the word must not appear for either step.
  EXPECT_EQ(shortRun.output.find("Done"), std::string::npos);
  EXPECT_NE(shortRun.output.find("7346 bytes, too short for a configuration of layout 2.00 (7347 bytes)"),
            std::string::npos)
      << shortRun.output;

  const ProgramRun missing = runProgram({"C:\\GONE.SYS"}, drive.root());
  EXPECT_EQ(missing.exitCode, 1) << missing.output;
  // The message names both the DOS path given by the user and the Linux path it was mapped to.
  EXPECT_NE(
      missing.output.find("Error: cannot read C:\\GONE.SYS (" + drive.root() + "/GONE.SYS" + "): not found"),
      std::string::npos)
      << missing.output;
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drive.root()), {}), 1) << "only KORVA.SYS";
}

TEST(KorvaupgProgram, HelpAndVersionFollowLinuxConventions) {
  DriveC drive;
  const ProgramRun help = runProgram({"--help"}, drive.root());
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("Usage: KORVAUPG <config file>"), std::string::npos);
  const ProgramRun version = runProgram({"--version"}, drive.root());
  EXPECT_EQ(version.exitCode, 0);
  // Compared as a whole list, so the version must be the one line printed.
  EXPECT_EQ(outputLines(version.output), std::vector<std::string>{"korvaupg 2.10"});
  EXPECT_TRUE(std::filesystem::is_empty(drive.root()));
}

// The real program ends on the first SIGTERM with 143 and writes nothing,
// here while its screen output waits (standard output a full pipe that no
// one reads).
TEST(KorvaupgProgram, TheFirstTerminationEndsItWithTheSignalsCode) {
  DriveC drive;
  drive.makeDirectory("RA/KORVA");
  const OldConfiguration old;
  drive.writeBytes("RA/KORVA/korva.sys", old.bytes());
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
  // The pipe is filled while it is non-blocking, so that the write which no longer fits fails
  // instead of hanging the test. Blocking mode must be restored afterwards: the flag belongs to
  // the open pipe and is shared with the child, whose write would otherwise return with an error
  // instead of waiting.
  const std::vector<char> fill(4096, 'x');
  while (::write(ends[1], fill.data(), fill.size()) > 0) {
  }
  ::fcntl(ends[1], F_SETFL, 0);
  // The parent keeps the read end open until the child is gone. Without a reader, the child would
  // get SIGPIPE instead of waiting in its write.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[0]);
    std::string driveVar = "KORVA_DRIVE_C=" + drive.root();
    std::string term = "TERM=dumb";
    char* envp[] = {driveVar.data(), term.data(), nullptr};
    std::string program = KORVA_BINARY_DIR "/korvaupg";
    std::string arg = "C:\\RA\\KORVA\\KORVA.SYS";
    char* argv[] = {program.data(), arg.data(), nullptr};
    ::execve(argv[0], argv, envp);
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  ::close(ends[1]);
  // Waits until the converter is in its write of standard output (the
  // kernel shows the system call it waits in: 1, write, on descriptor 1).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool waiting = false;
  while (!waiting && std::chrono::steady_clock::now() < deadline) {
    // Call number 1 is write on x86-64; other architectures number it differently.
    waiting = test::readFileText("/proc/" + std::to_string(pid) + "/syscall").rfind("1 0x1 ", 0) == 0;
    if (!waiting) ::usleep(1000);
  }
  // Not an assertion that ends the test, so that the child is still signalled and collected below
  // when the deadline has passed.
  EXPECT_TRUE(waiting);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(ends[0]);
  // The program has to exit by itself with 143, which is 128 + 15 for SIGTERM. Death by the signal
  // itself looks the same in a shell, but waitpid tells the two apart.
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 143);
  for (const auto& entry : std::filesystem::directory_iterator(drive.host("RA/KORVA")))
    EXPECT_EQ(entry.path().filename(), "korva.sys") << "nothing is written";
  EXPECT_EQ(drive.readBytes("RA/KORVA/korva.sys"), old.bytes());
}

}  // namespace
}  // namespace korva::upgrade
