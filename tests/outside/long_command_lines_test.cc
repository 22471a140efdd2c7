// Adding more files to an archive than one command line can name: zip reads
// a list, arj expands a pattern itself, and any other archiver is called
// with shares of the names, each well inside the system's limit.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "external/external_fixture.h"
#include "korva/outside/archivers.h"

namespace korva::external {
namespace {

using testing::ExternalFixture;
using testing::readFile;
using testing::writeFile;

// Names of 240 characters: together far more than the 2 MB a Linux command
// line may hold.
std::set<std::string> fillManyFiles(ExternalFixture& f, int count) {
  std::set<std::string> names;
  for (int k = 0; k < count; ++k) {
    const std::string name = std::string(235, 'm') + std::to_string(100000 + k).substr(1) + ".TXT";
    writeFile(f.root() / "WORK" / "IN" / name, std::to_string(k));
    names.insert(name);
  }
  return names;
}

class ManyNames : public ::testing::TestWithParam<std::string> {};

TEST_P(ManyNames, TheArchiveHoldsEveryFileAndTheCommandLineStaysShort) {
  ExternalFixture f;
  fillManyFiles(f, 9000);
  const std::string archive = "C:\\FILES\\MANY" + GetParam();
  AddResult added = addToArchive(f.ctx(), archive, "C:\\WORK\\IN\\*.*", "(REARC)");
  ASSERT_TRUE(added.succeeded()) << "errorlevel " << added.outcome.errorLevel;
  EXPECT_TRUE(archiveHolds(f.ctx(), archive, "(REARC)", "C:\\WORK\\IN"));
  // No list file is left behind.
  for (const auto& e : std::filesystem::directory_iterator(f.root() / "RA"))
    EXPECT_NE(e.path().extension(), ".LST") << e.path();
}

INSTANTIATE_TEST_SUITE_P(Debian, ManyNames, ::testing::Values(".ZIP", ".ARJ"),
                         [](const auto& info) { return info.param.substr(1); });

// An archiver that takes neither: a script that notes the size of each
// command line and the names it was given.
TEST(ManyNames, AnyOtherArchiverIsCalledWithSharesThatFit) {
  ExternalFixture f;
  const auto names = fillManyFiles(f, 2000);
  const auto script = f.root() / "RA" / "NAMES";
  const auto calls = f.root() / "RA" / "CALLS";
  writeFile(script, "#!/bin/sh\nshift 2\nall=\"$*\"\necho \"$# ${#all}\" >> '" + calls.string() +
                        "'\nfor n in \"$@\"; do echo \"$n\"; done >> '" +
                        (f.root() / "FILES" / "MANY.ARC").string() + "'\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  f.ctx().configuration.archivers[0].compressProgram.assign("C:\\RA\\NAMES");
  f.rebuildTable();
  AddResult added = addToArchive(f.ctx(), "C:\\FILES\\MANY.ARC", "C:\\WORK\\IN\\*.*", "(REARC)");
  ASSERT_TRUE(added.succeeded()) << "errorlevel " << added.outcome.errorLevel;
  std::istringstream listed(readFile(f.root() / "FILES" / "MANY.ARC"));
  std::multiset<std::string> got;
  for (std::string line; std::getline(listed, line);) got.insert(line);
  EXPECT_EQ(got, std::multiset<std::string>(names.begin(), names.end()));
  std::istringstream noted(readFile(calls));
  int callCount = 0;
  for (std::size_t count = 0, length = 0; noted >> count >> length; ++callCount) {
    EXPECT_GT(count, 0u);
    EXPECT_LE(length, kArgumentBudget);
  }
  EXPECT_GE(callCount, 2000 * 240 / static_cast<int>(kArgumentBudget));
}

}  // namespace
}  // namespace korva::external
