// The tasks that write an area's records in place (XDAYS, XDAYSDL, DLCOUNT,
// KILLORP) take the area's hold as the rebuilds do: an area that another
// copy of the program holds is skipped with a line and left as it is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "area_fixture.h"
#include "common/configuration.h"
#include "korva/radata/area_hold.h"
#include "platform/host_file_system.h"
#include "support/board_run.h"

namespace korva::filedb {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr const char* kFileBase = "C:\\RA\\FDB\\";

using testing::daysAgo;

std::string areaDirectory(unsigned n) { return "C:\\FILES\\AREA" + std::to_string(n) + "\\"; }

struct InPlaceCase {
  const char* keyword;
  // Writes what the task has to do in area n.
  std::function<void(test::BoardRun&, unsigned n)> prepare;
  // The line of the run's log that says what was done in one area.
  const char* doneLine;
};

void prepareAgedFile(test::BoardRun& run, unsigned n) {
  testing::writeAreaDatabase(run.board.hostRoot(), kFileBase, n, {{"OLD.ZIP", "old", 0, 0, daysAgo(31)}});
  test::writeFileText(run.hostPath(areaDirectory(n) + "OLD.ZIP"), "old");
}

const InPlaceCase kCases[] = {
    {"XDAYS",
     [](test::BoardRun& run, unsigned n) {
       run.editConfiguration([](ConfigurationHeader&, ConfigurationRecord& r) {
         r.killDays = 30;
         r.moveInsteadOfKill = kNo;
       });
       prepareAgedFile(run, n);
     },
     "(XDAYS) 1 file(s) killed"},
    {"XDAYSDL",
     [](test::BoardRun& run, unsigned n) {
       run.editConfiguration([](ConfigurationHeader&, ConfigurationRecord& r) {
         r.killDays = 300;
         r.killDaysNoDownload = 30;
         r.moveInsteadOfKill = kNo;
       });
       prepareAgedFile(run, n);
     },
     "(XDAYSDL) 1 file(s) killed"},
    {"DLCOUNT",
     [](test::BoardRun& run, unsigned n) {
       testing::writeAreaDatabase(run.board.hostRoot(), kFileBase, n, {{"A.ZIP", ""}});
       const std::string path = run.hostPath("C:\\RA\\RA.LOG");
       std::string log = std::filesystem::exists(path) ? test::readFileText(path) : "";
       if (log.rfind("----------", 0) != 0) log = "----------  Sat 15 Jun 96, RemoteAccess 2.00\r\n";
       test::writeFileText(path,
                           log + "+ 15-Jun 12:00:01  Download [Zmodem] " + areaDirectory(n) + "A.ZIP\r\n");
     },
     "(DLCOUNT) 1 download counter updated"},
    {"KILLORP",
     [](test::BoardRun& run, unsigned n) {
       testing::writeAreaDatabase(run.board.hostRoot(), kFileBase, n, {{"GONE.ZIP", "gone"}});
       std::filesystem::create_directories(run.hostPath(areaDirectory(n)));
     },
     "(KILLORP) Orphaned file entries marked for deletion"},
};

void PrintTo(const InPlaceCase& c, std::ostream* os) { *os << c.keyword; }

class InPlaceHold : public ::testing::TestWithParam<InPlaceCase> {};

TEST_P(InPlaceHold, AnAreaAnotherCopyHoldsIsSkippedAndLeftAsItIs) {
  const InPlaceCase& c = GetParam();
  auto plan = test::Board::smallPlan();
  plan.areas = 2;
  plan.filesPerArea = 4;
  test::Board board(plan);
  test::BoardRun run(board, board.plan().today);
  c.prepare(run, 1);
  c.prepare(run, 2);
  const std::string area1 = test::readFileText(board.fdbFile("HDR", 1));
  const std::string area2 = test::readFileText(board.fdbFile("HDR", 2));

  {
    platform::HostFileSystem other(run.files().drives());
    const auto held = radata::AreaHold::take(other, kFileBase, 1);
    ASSERT_TRUE(held);
    ASSERT_EQ(run.run({c.keyword}), 0);
  }
  const std::string kw = std::string("(") + c.keyword + ")";
  EXPECT_THAT(run.logLinesWith(kw + " Area #1 is in use, skipping"), ElementsAre(HasSubstr(kw)));
  EXPECT_THAT(run.logLinesWith(kw + " Area #2 is in use"), IsEmpty());
  EXPECT_TRUE(test::readFileText(board.fdbFile("HDR", 1)) == area1) << "area 1 was written";
  EXPECT_TRUE(test::readFileText(board.fdbFile("HDR", 2)) != area2) << "area 2 was not written";
  EXPECT_THAT(run.logLinesWith(c.doneLine), ElementsAre(HasSubstr(c.doneLine)));

  // Let go, the area is done as any other.  (DLCOUNT has read the lines of
  // the first run: the skipped area's are not counted again, so the area
  // gets a new one.)
  c.prepare(run, 1);
  ASSERT_EQ(test::readFileText(board.fdbFile("HDR", 1)), area1);
  ASSERT_EQ(run.run({c.keyword}), 0);
  EXPECT_TRUE(test::readFileText(board.fdbFile("HDR", 1)) != area1) << "area 1 still not written";
  EXPECT_THAT(run.logLinesWith(kw + " Area #1 is in use, skipping"), ElementsAre(HasSubstr(kw)));
}

INSTANTIATE_TEST_SUITE_P(Tasks, InPlaceHold, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.keyword); });

}  // namespace
}  // namespace korva::filedb
