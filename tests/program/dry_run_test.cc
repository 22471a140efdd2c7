// korva --dry-run against the real run: on two copies of one board, the dry
// run changes no byte and reports exactly the changes the real run makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "support/board.h"
#include "support/file_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;

// Every file and directory below the root, with its content.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(entry.path(), root).string();
    std::transform(rel.begin(), rel.end(), rel.begin(), [](unsigned char c) { return std::toupper(c); });
    if (entry.is_directory())
      entries[rel + "/"] = "";
    else
      entries[rel] = readFileText(entry.path());
  }
  return entries;
}

// A change as both sides can tell it: what happened to a name, and the size
// it ends with.
struct Change {
  std::string kind;  // "created", "changed", "deleted"
  std::uint64_t size = 0;
  bool operator==(const Change&) const = default;
};
using Changes = std::map<std::string, Change>;

Changes diff(const std::map<std::string, std::string>& before,
             const std::map<std::string, std::string>& after) {
  Changes out;
  for (const auto& [path, content] : after) {
    auto was = before.find(path);
    if (was == before.end())
      out[path] = {"created", content.size()};
    else if (was->second != content)
      out[path] = {"changed", content.size()};
  }
  for (const auto& [path, content] : before)
    if (!after.count(path)) out[path] = {"deleted", 0};
  return out;
}

// "C:\RA\FDB\HDR\FDB1.HDR" as a path below the board's root (drive C:).
std::string relativeName(std::string dos, bool directory) {
  if (dos.size() >= 3 && dos[1] == ':') dos = dos.substr(3);
  std::replace(dos.begin(), dos.end(), '\\', '/');
  std::transform(dos.begin(), dos.end(), dos.begin(), [](unsigned char c) { return std::toupper(c); });
  if (directory && !dos.empty() && dos.back() != '/') dos += '/';
  return dos;
}

// The size a change ends with: "(12 bytes)" or "(10 -> 12 bytes)" give 12.
std::uint64_t sizeIn(const std::string& rest) {
  const std::size_t end = rest.rfind(" byte");
  const std::size_t start = rest.find_last_of("( ", end - 1) + 1;
  return std::stoull(rest.substr(start, end - start));
}

// The change lines of a dry run's report.
Changes reported(const std::string& out) {
  Changes changes;
  std::istringstream in(out);
  std::string line;
  bool inChanges = false;
  while (std::getline(in, line)) {
    if (line.starts_with("Dry run: nothing on disk was changed.")) {
      inChanges = true;
      continue;
    }
    if (!inChanges) continue;
    if (line.empty()) break;
    if (line.starts_with("    ") || line == "  (no change)") continue;  // record lines
    std::istringstream words(line);
    std::string kind, path;
    words >> kind >> path;
    const std::string rest = line.substr(line.find(path) + path.size());
    if (kind == "renamed") {
      std::string arrow, target;
      words >> arrow >> target;
      changes[relativeName(path, false)] = {"deleted", 0};
      const std::string after = line.substr(line.find(target) + target.size());
      changes[relativeName(target, false)] = {"created", sizeIn(after)};
    } else if (kind == "created" || kind == "removed") {
      const bool directory = path.ends_with("\\");
      if (directory)
        changes[relativeName(path, true)] = {kind == "created" ? "created" : "deleted", 0};
      else
        changes[relativeName(path, false)] = {"created", sizeIn(rest)};
    } else if (kind == "changed") {
      changes[relativeName(path, false)] = {"changed", sizeIn(rest)};
    } else if (kind == "deleted") {
      changes[relativeName(path, false)] = {"deleted", 0};
    } else {
      ADD_FAILURE() << "unknown report line: " << line;
    }
  }
  return changes;
}

// A rename over an existing file is a change of that file on disk.
Changes asOnDisk(Changes changes, const std::map<std::string, std::string>& before) {
  for (auto& [path, change] : changes)
    if (change.kind == "created" && before.count(path)) change.kind = "changed";
  return changes;
}

fixture::BoardPlan spec() {
  fixture::BoardPlan s = Board::smallPlan();
  s.areas = 3;
  s.filesPerArea = 10;
  return s;
}

struct DryRunCase {
  const char* keyword;
  // The task starts outside programs: the dry run lists them instead, so it
  // is compared with a real run in which they cannot start (no archiver in
  // PATH), leaving the activity log aside, whose lines then differ.
  bool startsPrograms;
};

class DryRunTest : public ::testing::TestWithParam<DryRunCase> {};

TEST_P(DryRunTest, ChangesNothingAndReportsWhatTheRealRunChanges) {
  const std::string keyword = GetParam().keyword;
  const bool startsPrograms = GetParam().startsPrograms;
  Board dry(spec());
  Board real(spec());

  const auto dryBefore = snapshot(dry.hostRoot());
  const ProgramResult dryRun =
      runProgram(KORVA_BINARY_DIR "/korva", {"--dry-run", dry.generated().korvaConfig, keyword}, dry.env(),
                 dry.hostRoot());
  ASSERT_EQ(dryRun.exitCode, 0) << dryRun.stdoutText << dryRun.stderrText;
  EXPECT_EQ(snapshot(dry.hostRoot()), dryBefore) << "the dry run changed the disk";

  const auto realBefore = snapshot(real.hostRoot());
  TempDir emptyPath;
  const ProgramResult realRun =
      startsPrograms ? real.korva({keyword}, {{"PATH", emptyPath.path().string()}}) : real.korva({keyword});
  ASSERT_EQ(realRun.exitCode, 0) << realRun.stdoutText << realRun.stderrText;
  Changes onDisk = diff(realBefore, snapshot(real.hostRoot()));
  Changes inReport = asOnDisk(reported(dryRun.stdoutText), realBefore);
  if (startsPrograms) {
    const std::string log = relativeName(real.generated().korvaLog, false);
    onDisk.erase(log);
    inReport.erase(log);
  }
  EXPECT_EQ(inReport, onDisk) << dryRun.stdoutText;
  EXPECT_NE(dryRun.stdoutText.find("(" + keyword + ")"), std::string::npos)
      << "the report shows the task's log lines";
}

INSTANTIATE_TEST_SUITE_P(DestructiveTasks, DryRunTest,
                         ::testing::Values(DryRunCase{"KILLORP", false}, DryRunCase{"XDAYS", false},
                                           DryRunCase{"XDAYSDL", false}, DryRunCase{"KILLOLD", false},
                                           DryRunCase{"PACK", false}, DryRunCase{"KILLHEAD", false},
                                           DryRunCase{"ADDMSNG", true}, DryRunCase{"REARC", true},
                                           DryRunCase{"ARCLOG", true}, DryRunCase{"ABC", false},
                                           DryRunCase{"BAK", false}),
                         [](const ::testing::TestParamInfo<DryRunCase>& info) { return info.param.keyword; });

// ARCLOG's changes are made by the archivers (the archives) and follow from
// what they did (the log files deleted after an archive took them), so a
// dry run, which starts no archiver, lists the archiver calls instead and
// changes nothing.
TEST(DryRunArchiving, ArcLogListsTheArchiverCallsAndChangesNothing) {
  Board dry(spec());
  const auto before = snapshot(dry.hostRoot());
  const ProgramResult r =
      runProgram(KORVA_BINARY_DIR "/korva", {"--dry-run", dry.generated().korvaConfig, "ARCLOG"}, dry.env(),
                 dry.hostRoot());
  ASSERT_EQ(r.exitCode, 0) << r.stdoutText << r.stderrText;
  EXPECT_EQ(snapshot(dry.hostRoot()), before) << "the dry run changed the disk";
  EXPECT_NE(r.stdoutText.find("RALOGS/RA"), std::string::npos) << r.stdoutText;
  EXPECT_NE(r.stdoutText.find("(ARCLOG) C:\\RA\\RA.LOG archived"), std::string::npos) << r.stdoutText;
  EXPECT_EQ(r.stdoutText.find("deleted   C:\\RA\\RA.LOG"), std::string::npos) << r.stdoutText;
}

TEST(DryRunReport, NamesTheRecordsAPackWouldRemove) {
  Board board(spec());
  const ProgramResult r =
      runProgram(KORVA_BINARY_DIR "/korva", {"--dry-run", board.generated().korvaConfig, "PACK"}, board.env(),
                 board.hostRoot());
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  unsigned marked = 0;
  for (const auto& entry : board.area(1).entries)
    if (!entry.name.empty() && (entry.attributes & 0x01)) {
      ++marked;
      EXPECT_NE(r.stdoutText.find("    removed  " + entry.name), std::string::npos) << entry.name;
    }
  EXPECT_GT(marked, 0u) << "the board should hold marked entries";
}

}  // namespace
}  // namespace korva::test
