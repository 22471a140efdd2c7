// CONFIG.RA, FILES.RA and the valid-area list, the path fall-backs and the
// missing-program warnings, on generated boards.
#include <gtest/gtest.h>

#include <map>

#include "korva/program/startup.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "platform/file_system_wrapper.h"
#include "support/board_run.h"

namespace korva::test {
namespace {

// Start-up up to the valid-area list, in-process, for a look at the context.
struct StartedRun {
  // Runs the start-up steps in the order they depend on each other: environment, configuration,
  // then the log. It stops short of readRemoteAccessFiles, which each test calls itself so that it
  // can assert on the result. The checks here are EXPECT because gtest's ASSERT macros cannot be
  // used in a constructor.
  explicit StartedRun(BoardRun& r) : platform(r.platform()), ctx(platform) {
    ctx.startDirectory = "C:\\";
    EXPECT_TRUE(program::readEnvironment(ctx).proceed);
    ctx.commandLineText = r.configPath() + " ";
    EXPECT_TRUE(program::loadConfigurationFile(ctx, r.configPath()).proceed);
    run::openActivityLog(ctx);
  }
  // Must stay declared before ctx: members are initialised in declaration order, and ctx is built
  // from this platform.
  platform::Platform platform;
  run::RunContext ctx;
};

// Area 2 has no name and area 4 lacks its TXT file, so of six areas only 1, 3, 5 and 6 may be
// listed. The count stays 6, since it covers invalid areas too.
TEST(ValidAreaList, ListsNamedAreasWithAllThreeDatabaseFiles) {
  auto spec = Board::smallPlan();
  spec.areas = 6;
  spec.unnamedAreas = {2};
  spec.areasWithoutTxt = {4};
  BoardRun r(spec);
  StartedRun s(r);
  ASSERT_TRUE(program::readRemoteAccessFiles(s.ctx).proceed);
  EXPECT_EQ(s.ctx.areaCount, 6);
  // Indexed by area number, so slot 0 belongs to no area and stays false.
  const std::vector<bool> expected{false, true, false, true, false, true, true};
  EXPECT_EQ(s.ctx.validAreas, expected);
  for (std::uint32_t n = 1; n <= 6; ++n) EXPECT_EQ(s.ctx.isValidArea(n), r.board.area(n).valid) << n;
  // Numbers outside the list, below and above, must answer false rather than read past the vector.
  EXPECT_FALSE(s.ctx.isValidArea(0));
  EXPECT_FALSE(s.ctx.isValidArea(7));

  // The list on disk: systemPath + up to 8 digits + ".FIL", one area a line.
  const std::string& list = s.ctx.validAreaListPath;
  // An ASSERT, because the substr below needs at least four characters; a matching prefix
  // guarantees twelve.
  ASSERT_EQ(list.rfind("C:\\RA\\KORVA\\", 0), 0u) << list;
  EXPECT_EQ(list.substr(list.size() - 4), ".FIL");
  EXPECT_EQ(readFileText(r.hostPath(list)), "1\r\n3\r\n5\r\n6\r\n");

  // The CONFIG.RA paths are in capitals with a trailing backslash.
  EXPECT_EQ(s.ctx.configRa.fileBasePath.text(), "C:\\RA\\FDB\\");
  EXPECT_EQ(s.ctx.configRa.messageBasePath.text(), "C:\\RA\\MSGBASE\\");
  // Closing the log also removes the list file, so its contents have to be read before this call.
  run::closeActivityLog(s.ctx);
  EXPECT_FALSE(std::filesystem::exists(r.hostPath(list)));
}

TEST(ValidAreaList, AreaCountIsCappedByTheAreaMapsButTheListCoversEveryRecord) {
  auto spec = Board::smallPlan();
  spec.areas = 20;
  spec.filesPerArea = 2;
  BoardRun r(spec);
  // Two bytes of area map hold one bit for each of 16 areas, fewer than the board's 20. The count
  // is therefore cut to 16, while area 20 remains valid and is still written to the list.
  r.editConfiguration([](ConfigurationHeader& h, ConfigurationRecord&) { h.areaMapBytes = 2; });
  StartedRun s(r);
  ASSERT_TRUE(program::readRemoteAccessFiles(s.ctx).proceed);
  EXPECT_EQ(s.ctx.areaCount, 16);
  EXPECT_TRUE(s.ctx.isValidArea(20));
  EXPECT_EQ(readFileText(r.hostPath(s.ctx.validAreaListPath)).substr(0, 3), "1\r\n");
  // The leading line break makes this match a whole line, not the tail of a longer number.
  EXPECT_NE(readFileText(r.hostPath(s.ctx.validAreaListPath)).find("\r\n20\r\n"), std::string::npos);
  run::closeActivityLog(s.ctx);
  EXPECT_TRUE(anyLineHas(r.korvaLogLines(),
                         "KORVA ! Number of file areas in FILES.RA exceeds number configured for KORVA - use "
                         "KORVACFG to update KORVA configuration"));
}

TEST(ValidAreaList, PartialLastRecordOfFilesRaIsIgnoredWithAWarning) {
  BoardRun r;
  auto bytes = readFileText(r.hostPath("C:\\RA\\FILES.RA"));
  // The 100 extra bytes are too few for a record, so the area count must stay at 4 and the warning
  // must give exactly that remainder.
  writeFileText(r.hostPath("C:\\RA\\FILES.RA"), bytes + std::string(100, 'z'));
  StartedRun s(r);
  ASSERT_TRUE(program::readRemoteAccessFiles(s.ctx).proceed);
  EXPECT_EQ(s.ctx.areaCount, 4);
  run::closeActivityLog(s.ctx);
  EXPECT_TRUE(
      anyLineHas(r.korvaLogLines(), "! FILES.RA ends in a partial record of 100 bytes, which is ignored"));
}

// Without a backslash added to the system path, the fall-back for the bulletin would come out as
// C:\RA\KORVATOPCALL, a file beside the directory instead of inside it. The work and temporary
// directories must gain the same trailing backslash.
TEST(PathFallBacks, SystemPathWithoutItsBackslashStillGivesPathsInsideIt) {
  BoardRun r;
  r.editConfiguration([](ConfigurationHeader&, ConfigurationRecord& c) {
    c.systemPath.assign("C:\\RA\\KORVA");
    c.workDirectory.assign("C:\\NOWHERE\\");
    c.topCallersBulletin.assign("C:\\NOWHERE\\TOPCALL");
    c.tempDirectory.assign("");
  });
  StartedRun s(r);
  ASSERT_TRUE(program::readRemoteAccessFiles(s.ctx).proceed);
  program::validateWorkDirectory(s.ctx);
  ASSERT_TRUE(program::validatePaths(s.ctx).proceed);
  const ConfigurationRecord& c = s.ctx.configuration;
  EXPECT_EQ(c.workDirectory.text(), "C:\\RA\\KORVA\\");
  EXPECT_EQ(c.topCallersBulletin.text(), "C:\\RA\\KORVA\\TOPCALL");
  EXPECT_EQ(c.tempDirectory.text(), "C:\\RA\\KORVA\\");
  run::closeActivityLog(s.ctx);
  EXPECT_TRUE(
      anyLineHas(r.korvaLogLines(), "! Invalid Top Callers bulletin, using C:\\RA\\KORVA\\TOPCALL instead"));
}

// Covers directories that do not exist, an empty path and a drive that is not mapped. Each falls
// back inside the system path and logs a single line, while settings that are already valid keep
// their value.
TEST(PathFallBacks, InvalidSettingsFallBackToTheSystemPathWithOneLineEach) {
  BoardRun r;
  r.editConfiguration([](ConfigurationHeader&, ConfigurationRecord& c) {
    c.workDirectory.assign("C:\\NOWHERE\\");
    c.userFileBackupPath.assign("C:\\NOWHERE\\BACKUPS\\");
    c.topCallersBulletin.assign("C:\\NOWHERE\\TOPCALL");
    c.fileAreaBulletin.assign("C:\\NOWHERE\\FILOVR");
    c.tempDirectory.assign("");
    c.leastPopularFilesBulletin.assign("Q:\\UNMAPPED\\LOWFILE");
    // A bulletin whose directory exists stays, although the file does not.
    c.topUploadersBulletin.assign("C:\\RA\\KORVA\\BULLETIN\\NEWNAME");
  });
  StartedRun s(r);
  ASSERT_TRUE(program::readRemoteAccessFiles(s.ctx).proceed);
  program::validateWorkDirectory(s.ctx);
  ASSERT_TRUE(program::validatePaths(s.ctx).proceed);
  const ConfigurationRecord& c = s.ctx.configuration;
  EXPECT_EQ(c.workDirectory.text(), "C:\\RA\\KORVA\\");
  EXPECT_EQ(c.userFileBackupPath.text(), "C:\\RA\\KORVA\\");
  EXPECT_EQ(c.topCallersBulletin.text(), "C:\\RA\\KORVA\\TOPCALL");
  // The fall-back uses a fixed file name, not the configured one: FILOVR becomes FILUSAGE here,
  // and LOWFILE becomes LOWFILES below.
  EXPECT_EQ(c.fileAreaBulletin.text(), "C:\\RA\\KORVA\\FILUSAGE");
  EXPECT_EQ(c.tempDirectory.text(), "C:\\RA\\KORVA\\");
  EXPECT_EQ(c.leastPopularFilesBulletin.text(), "C:\\RA\\KORVA\\LOWFILES");
  EXPECT_EQ(c.topUploadersBulletin.text(), "C:\\RA\\KORVA\\BULLETIN\\NEWNAME");
  // Not touched by the edit above, so it shows that a valid setting from the generated board
  // passes through unchanged.
  EXPECT_EQ(c.topDownloadersBulletin.text(), "C:\\RA\\KORVA\\BULLETIN\\TOPDL");
  run::closeActivityLog(s.ctx);

  // Cuts off whatever precedes "! Invalid", such as the date and time, so that the lines can be
  // compared exactly.
  std::vector<std::string> logged;
  for (const auto& line : r.korvaLogLines())
    if (line.find("KORVA ! Invalid") != std::string::npos)
      logged.push_back(line.substr(line.find("! Invalid")));
  // The lines stand in the order the checks run, not in the order of the edits above. The work
  // directory comes first because validateWorkDirectory is called before validatePaths.
  const std::vector<std::string> expected{
      "! Invalid Work Directory specified, using KORVA System directory instead",
      "! Invalid Backup-Path, using KORVA System path instead",
      "! Invalid File Overview bulletin, using C:\\RA\\KORVA\\FILUSAGE instead",
      "! Invalid Top Callers bulletin, using C:\\RA\\KORVA\\TOPCALL instead",
      "! Invalid Temporary Path, using C:\\RA\\KORVA\\ instead",
      "! Invalid Low Files bulletin, using C:\\RA\\KORVA\\LOWFILES instead",
  };
  // Comparing the whole list catches a repeated, extra or misplaced line as well as a missing one.
  EXPECT_EQ(logged, expected);
  // The file itself is never written.
  auto onDisk = std::move(loadConfiguration(r.files(), r.configPath())).orThrow("test:step");
  EXPECT_EQ(onDisk.record.topCallersBulletin.text(), "C:\\NOWHERE\\TOPCALL");
}

// The "! WARNING: " lines of the run's log, without their prefix.
std::vector<std::string> missingProgramWarnings(const BoardRun& r) {
  std::vector<std::string> warned;
  // The prefix is 11 characters long, hence at + 11. The order of the log and any repeated
  // warnings are kept, since the tests compare both.
  for (const auto& line : r.korvaLogLines())
    if (auto at = line.find("! WARNING: "); at != std::string::npos) warned.push_back(line.substr(at + 11));
  return warned;
}

// What start-up warns of when only LHA.EXE and ARJ.EXE are found.
const std::vector<std::string> kWarningsWithoutLhaAndArj{
    "SCAN.EXE Not Found In Path", "PKUNZIP.EXE Not Found In Path", "PKZIP.EXE Not Found In Path",
    "PAK.EXE Not Found In Path",  "PAK.EXE Not Found In Path",     "ZOO.EXE Not Found In Path",
    "ZOO.EXE Not Found In Path",  "ARC.EXE Not Found In Path",     "ARC.EXE Not Found In Path",
};

// LHA.EXE is reachable only through PATH and ARJ.EXE only through the current directory, so both
// ways of finding a program are needed to keep them out of the warnings. PATH starts with a
// directory that does not exist, which must not end the search. The files are empty because only
// their presence counts.
TEST(MissingPrograms, WarnsInTheFixedOrderAndFindsProgramsInPath) {
  BoardRun r;
  std::filesystem::create_directories(r.board.hostRoot() / "BIN");
  writeFileText(r.board.hostRoot() / "BIN" / "LHA.EXE", "");
  writeFileText(r.board.hostRoot() / "ARJ.EXE", "");  // in the current directory
  r.environment().set("PATH",
                      (r.board.hostRoot() / "NONE").string() + ":" + (r.board.hostRoot() / "BIN").string());
  EXPECT_EQ(r.run({"NOTHING"}), 0);
  EXPECT_EQ(missingProgramWarnings(r), kWarningsWithoutLhaAndArj);
}

// Counts the directory listings and the look-ups of single names below the
// PATH directories.
class PathCounter final : public platform::FileSystemWrapper {
 public:
  // The root is a host path, compared as plain text with the start of each path looked up.
  PathCounter(platform::FileSystem& inner, std::string pathRoot)
      : FileSystemWrapper(inner), pathRoot_(std::move(pathRoot)) {}
  // Counts the call and then forwards it, so the run behaves as it would without the counter.
  platform::DosResult<std::vector<platform::HostName>> listNames(std::string_view directory) override {
    ++listed[std::string(directory)];
    return FileSystemWrapper::listNames(directory);
  }
  platform::DosResult<platform::DirEntry> stat(std::string_view path) override {
    // Only paths in host form can match the prefix; a look-up by DOS path, such as C:\RA, is not
    // counted.
    if (path.starts_with(pathRoot_)) ++looksBelow;
    return FileSystemWrapper::stat(path);
  }
  std::map<std::string, int> listed;
  int looksBelow = 0;

 private:
  std::string pathRoot_;
};

// Only the configured names are looked up in the PATH directories (no
// directory is listed entry by entry), and they match in any letter case.
TEST(MissingPrograms, ConfiguredNamesAreLookedUpInThePathAndMatchInAnyLetterCase) {
  // The files are named lha.exe and Arj.Exe, yet the warnings must equal those of the test above.
  // PKZIP.EXE exists only as a directory, so its warning has to stay.
  BoardRun r;
  const auto bin = r.board.hostRoot() / "BIN";
  const auto more = r.board.hostRoot() / "MORE";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(more / "PKZIP.EXE");  // a directory is no program
  writeFileText(bin / "lha.exe", "");
  writeFileText(more / "Arj.Exe", "");
  r.environment().set("PATH",
                      bin.string() + ":" + more.string() + ":" + (r.board.hostRoot() / "NONE").string());
  // The board's root covers BIN, MORE and NONE, so look-ups in all three PATH directories are
  // counted.
  PathCounter counted(r.files(), r.board.hostRoot().string());
  EXPECT_EQ(r.run({"NOTHING"}, &counted), 0);
  EXPECT_EQ(missingProgramWarnings(r), kWarningsWithoutLhaAndArj);
  // This holds for the entire run, not just for the program search: a directory listing made
  // through this file system anywhere in it would fail here.
  EXPECT_TRUE(counted.listed.empty());
  // Thirteen configured names, each looked up in at most the three
  // directories.
  EXPECT_GT(counted.looksBelow, 0);
  // The limit is 39. Searching stops early for a name that is found, so fewer look-ups are fine,
  // and the check above keeps a count of zero from passing.
  EXPECT_LE(counted.looksBelow, 13 * 3);
}

TEST(MissingPrograms, PathValuesOfBothForms) {
  // The empty entry between the two colons is dropped rather than returned as an empty directory
  // name.
  EXPECT_EQ(program::pathDirectories("/usr/bin:/bin::/opt/x"),
            (std::vector<std::string>{"/usr/bin", "/bin", "/opt/x"}));
  // In the DOS form the semicolon separates and the colon belongs to the drive letter. The
  // trailing semicolon adds no empty entry.
  EXPECT_EQ(program::pathDirectories("C:\\DOS;C:\\UTIL;"), (std::vector<std::string>{"C:\\DOS", "C:\\UTIL"}));
  // With no semicolon to reveal the DOS form, the colon after the drive letter must still not
  // split the value into "C" and "\DOS".
  EXPECT_EQ(program::pathDirectories("C:\\DOS"), (std::vector<std::string>{"C:\\DOS"}));
  EXPECT_TRUE(program::pathDirectories("").empty());
}

}  // namespace
}  // namespace korva::test
