// Damaged or unusable input on a generated board: every case ends with the
// message that names it, and no file of the board changes except the ones
// the run owns (its activity log, KORVA.DAT, KORVA.ERR).

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "korva/run/screen.h"
#include "support/board_run.h"

namespace korva::test {
namespace {

using Snapshot = std::map<std::string, std::string>;

// Every regular file below root with its bytes, by path relative to root.
Snapshot snapshot(const std::filesystem::path& root) {
  Snapshot files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file())
      files[std::filesystem::relative(e.path(), root).string()] = readFileText(e.path());
  return files;
}

// The files the run itself owns in the start directory and the system
// directory; every other file must keep its bytes.
bool ownedByTheRun(const std::string& relative) {
  static const std::set<std::string> kOwned = {"KORVA.DAT", "KORVA.ERR", "RA/KORVA/KORVA.LOG"};
  return kOwned.count(relative) > 0 || relative.rfind("logtemp.", 0) == 0;
}

// Names the files that changed, appeared or vanished, apart from the run's own.
std::vector<std::string> damaged(const Snapshot& before, const Snapshot& after) {
  std::vector<std::string> out;
  for (const auto& [path, bytes] : before) {
    if (ownedByTheRun(path)) continue;
    auto it = after.find(path);
    if (it == after.end())
      out.push_back("removed " + path);
    else if (it->second != bytes)
      out.push_back("changed " + path);
  }
  for (const auto& [path, bytes] : after)
    if (!ownedByTheRun(path) && !before.count(path)) out.push_back("added " + path);
  return out;
}

void resize(const std::filesystem::path& p, std::size_t size) {
  std::string bytes = readFileText(p);
  bytes.resize(size, '\0');
  writeFileText(p, bytes);
}

struct Outcome {
  int exitCode;
  std::string screen;            // a line on the console that holds this
  std::string logged;            // a line of KORVA.LOG that holds this ("" = nothing logged at all)
  std::uint16_t reportCode = 0;  // the code in KORVA.ERR (0 = no report)
};

struct Case {
  std::string name;
  std::function<void(BoardRun&)> damage;
  std::vector<std::string> keywords;
  Outcome expected;
  std::string configPath = "";  // empty: the board's configuration
};

TEST(BadInput, EachCaseIsNamedAndNothingOnTheBoardIsDamaged) {
  const Case cases[] = {
      {"configuration shorter than its record",
       [](BoardRun& r) { resize(r.hostPath(r.configPath()), 5000); },
       {"NOTHING"},
       {3, "5000 bytes, too short for the layout of a configuration file (7228 bytes or more)", "", 100}},
      {"configuration shorter than its header",
       [](BoardRun& r) { resize(r.hostPath(r.configPath()), 3); },
       {"NOTHING"},
       {3, "Runtime error occured.", "", 100}},
      {"configuration of another revision",
       [](BoardRun& r) {
         auto bytes = readFileText(r.hostPath(r.configPath()));
         bytes[2] = 2;
         writeFileText(r.hostPath(r.configPath()), bytes);
       },
       {"NOTHING"},
       {1, "Configuration file from a previous version, KORVA halted", ""}},
      {"configuration on an unmapped drive",
       [](BoardRun&) {},
       {},
       {1, "Error: Valid configuration file not passed on command line", ""},
       "Q:\\KORVA\\KORVA.CFG"},
      {"CONFIG.RA of another version",
       [](BoardRun& r) {
         auto bytes = readFileText(r.hostPath("C:\\RA\\CONFIG.RA"));
         bytes[1] = 0x01;
         writeFileText(r.hostPath("C:\\RA\\CONFIG.RA"), bytes);
       },
       {"NOTHING"},
       {1, "Error - RA configuration from a version before 2.00",
        "! Error - RA configuration from a version before 2.00"}},
      {"CONFIG.RA shorter than its record",
       [](BoardRun& r) { resize(r.hostPath("C:\\RA\\CONFIG.RA"), 4000); },
       {"NOTHING"},
       {1, "KORVA 2.10 only works with RA 2.00", "! Error - RA configuration from a version before 2.00"}},
      {"CONFIG.RA longer than its record",
       [](BoardRun& r) { resize(r.hostPath("C:\\RA\\CONFIG.RA"), 7000); },
       {"NOTHING"},
       {0, "Checking MESSAGES.RA... Done", "Reading C:\\KORVA.DAT"}},
      {"FILES.RA ending in a partial record",
       [](BoardRun& r) { resize(r.hostPath("C:\\RA\\FILES.RA"), 4 * 168 + 100); },
       {"NOTHING"},
       {0, "Analyzing FILES.RA... Done",
        "! FILES.RA ends in a partial record of 100 bytes, which is ignored"}},
      {"KORVA.DAT shorter than its record",
       [](BoardRun& r) { writeFileText(r.board.hostRoot() / "KORVA.DAT", std::string(1000, 'x')); },
       {"NOTHING"},
       {0, "Creating C:\\KORVA.DAT", "Initializing C:\\KORVA.DAT"}},
      {"RemoteAccess directory on an unmapped drive",
       [](BoardRun& r) { r.environment().set("RA", "Q:\\RA\\"); },
       {"NOTHING"},
       {1, "Error: File Not Found - CONFIG.RA", "! Error: File Not Found - CONFIG.RA"}},
      {"system path on an unmapped drive",
       [](BoardRun& r) {
         r.editConfiguration(
             [](ConfigurationHeader&, ConfigurationRecord& c) { c.systemPath.assign("Q:\\KORVA\\"); });
       },
       {"NOTHING"},
       {1, "Checking MESSAGES.RA... Done", "! Invalid KORVA System path specified, KORVA halted"}},
      {"work directory and bulletins in missing directories",
       [](BoardRun& r) {
         r.editConfiguration([](ConfigurationHeader&, ConfigurationRecord& c) {
           c.workDirectory.assign("C:\\NOWHERE\\");
           c.topUploadersBulletin.assign("Q:\\TXT\\TOPUL");
         });
       },
       {"NOTHING"},
       {0, "Checking MESSAGES.RA... Done",
        "! Invalid Top Uploaders bulletin, using C:\\RA\\KORVA\\TOPUL instead"}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardRun r;
    // A run before the damage, so that KORVA.DAT and the log exist.
    ASSERT_EQ(r.run({"NOTHING"}), 0);
    const std::string logBefore = r.korvaLog();
    c.damage(r);
    const Snapshot before = snapshot(r.board.hostRoot());
    ASSERT_GT(before.size(), 40u);  // the board's files, its databases and the area files
    const std::string korvaDatBefore = readFileText(r.board.hostRoot() / "KORVA.DAT");

    std::vector<std::string> words{c.configPath.empty() ? r.configPath() : c.configPath};
    words.insert(words.end(), c.keywords.begin(), c.keywords.end());
    EXPECT_EQ(r.runWords(words), c.expected.exitCode);

    EXPECT_TRUE(anyLineHas(r.console().lines(), c.expected.screen)) << c.expected.screen;
    const std::string logAfter = r.korvaLog();
    ASSERT_EQ(logAfter.rfind(logBefore, 0), 0u) << "the log lost lines";
    const std::vector<std::string> added = textLines(logAfter.substr(logBefore.size()));
    if (c.expected.logged.empty()) {
      EXPECT_TRUE(added.empty()) << added.front();
      // Refused before the log was opened: the state file is not touched.
      EXPECT_EQ(readFileText(r.board.hostRoot() / "KORVA.DAT"), korvaDatBefore);
    } else {
      EXPECT_TRUE(anyLineHas(added, c.expected.logged)) << c.expected.logged;
      EXPECT_TRUE(anyLineHas(added, "Down On 01-05-97 At 14:03:09"));
    }
    EXPECT_TRUE(r.rootFiles("logtemp.").empty());
    EXPECT_EQ(readFileText(r.board.hostRoot() / "KORVA.DAT").size(), 1284u);

    const std::filesystem::path report = r.board.hostRoot() / "KORVA.ERR";
    if (c.expected.reportCode != 0) {
      EXPECT_TRUE(anyLineHas(textLines(readFileText(report)),
                             "Error Code     : " + std::to_string(c.expected.reportCode)));
    } else {
      EXPECT_FALSE(std::filesystem::exists(report));
    }

    EXPECT_EQ(damaged(before, snapshot(r.board.hostRoot())), std::vector<std::string>{});
  }
}

TEST(BadInput, ShortKorvaDatIsRecreatedEmpty) {
  BoardRun r;
  writeFileText(r.board.hostRoot() / "KORVA.DAT", std::string(1000, 'x'));
  EXPECT_EQ(r.run({"NOTHING"}), 0);
  EXPECT_EQ(readFileText(r.board.hostRoot() / "KORVA.DAT"), std::string(1284, '\0'));
}

// A log file that cannot be written ends the run through the report, and
// the run's lines wait in the temporary log until a later run can merge
// them.
TEST(BadInput, LogFileInAMissingDirectoryKeepsTheLinesForALaterRun) {
  BoardRun r;
  r.editConfiguration(
      [](ConfigurationHeader&, ConfigurationRecord& c) { c.korvaLogFile.assign("C:\\NOWHERE\\KORVA.LOG"); });
  EXPECT_EQ(r.run({"NOTHING"}), 3);
  EXPECT_TRUE(anyLineHas(textLines(readFileText(r.board.hostRoot() / "KORVA.ERR")), "Error Code     : 3"));
  const auto left = r.rootFiles("logtemp.");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(
      anyLineHas(textLines(readFileText(r.board.hostRoot() / left[0])), "Down On 01-05-97 At 14:03:09"));

  r.editConfiguration([&](ConfigurationHeader&, ConfigurationRecord& c) {
    c.korvaLogFile.assign(r.board.generated().korvaLog);
  });
  EXPECT_EQ(r.run({"NOTHING"}), 0);
  EXPECT_TRUE(r.rootFiles("logtemp.").empty());
  const auto log = r.korvaLogLines();
  EXPECT_TRUE(anyLineHas(log, "! Activity log of an interrupted run recovered from C:\\" + left[0]));
  EXPECT_EQ(countLinesWith(log, "Down On 01-05-97 At 14:03:09"), 2);
}

// A start directory whose host name is no DOS 8.3 name still holds the
// run's own files.
TEST(BadInput, StartDirectoryWithALongHostName) {
  BoardRun r;
  const std::filesystem::path start = r.board.hostRoot() / "Night Owl.board.files";
  std::filesystem::create_directories(start);
  r.startIn(start);
  EXPECT_EQ(r.run({"NOTHING"}), 0);
  EXPECT_EQ(readFileText(start / "KORVA.DAT").size(), 1284u);
  const auto log = r.korvaLogLines();
  EXPECT_TRUE(anyLineHas(log, "Initializing C:\\NIGHT OWL.BOARD.FILES\\KORVA.DAT"));
  EXPECT_TRUE(anyLineHas(log, "Down On 01-05-97 At 14:03:09"));
  for (const auto& e : std::filesystem::directory_iterator(start))
    EXPECT_EQ(e.path().filename(), "KORVA.DAT") << "left behind: " << e.path();
}

}  // namespace
}  // namespace korva::test
