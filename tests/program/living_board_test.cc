// A board that lives for weeks: what one night leaves must be right for the
// next.  Virus alarms and the archive tasks (SCANA, REARC, COMMENT) across
// nights, with the real archivers.
#include "program/living_board.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/hudson_reader.h"

namespace korva::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

fixture::BoardPlan quietBoard() {
  auto s = Board::smallPlan();
  s.areas = 1;
  s.filesPerArea = 3;
  s.zipPercent = 0;
  s.orphanFilesPerArea = 0;
  s.markedPercent = 0;
  s.offlinePercent = 0;
  s.missingPercent = 0;
  return s;
}

std::size_t messagesIn(const LivingBoard& b) {
  return readHudsonBase(b.host(b.board().generated().messageBase)).messages.size();
}

// An alarm holds the archive as it is: REARC does not repack it and COMMENT
// does not stamp it, so no later night scans it again under a new name;
// the clean archive that REARC repacks is recorded as scanned under its new
// name.  Once the sysop deletes the infected archive, its record goes, and
// so do KORVA.CMT's records of archives that are gone.
TEST(LivingBoard, AnAlarmHoldsTheArchiveUntilTheSysopActs) {
  LivingBoard b(quietBoard());
  const std::string p = b.areaDos(1);
  writeFileText(b.area(1) / "CLEAN.ZIP", storedZip({{"README.TXT", "nothing to see\r\n"}}));
  writeFileText(b.area(1) / "VIRUS.ZIP",
                storedZip({{"README.TXT", "hello\r\n"}, {"BAD.COM", "xx" + virusMarker() + "xx"}}));
  {
    // A record of an archive deleted long ago.
    std::string stale(256, '\0');
    const std::string gone = p + "GONE.ZIP";
    stale[0] = static_cast<char>(gone.size());
    stale.replace(1, gone.size(), gone);
    writeFileText(b.host(b.board().generated().systemPath + "KORVA.CMT"), stale);
  }
  const std::vector<std::string> night{"ADDMSNG", "SCANA", "REARC", "COMMENT"};

  ASSERT_EQ(b.run(night), 1);  // the alarm
  EXPECT_THAT(b.logLinesWith("(SCANA)"), Contains("!!! (SCANA) " + p + "VIRUS.ZIP CONTAINS A VIRUS"));
  EXPECT_EQ(b.pathList("KORVA.ALM"), (std::vector<std::string>{p + "VIRUS.ZIP"}));
  EXPECT_THAT(b.logLinesWith("(REARC)"),
              Contains("! (REARC) VIRUS.ZIP not re-archived - a virus alarm is on record for it"));
  EXPECT_TRUE(std::filesystem::exists(b.area(1) / "VIRUS.ZIP"));
  EXPECT_FALSE(std::filesystem::exists(b.area(1) / "VIRUS.ARJ"));
  EXPECT_TRUE(std::filesystem::exists(b.area(1) / "CLEAN.ARJ"));
  EXPECT_THAT(b.pathList("KORVA.SCN"), ElementsAre(p + "VIRUS.ZIP", p + "CLEAN.ARJ"));
  EXPECT_THAT(b.logLinesWith("(COMMENT)"),
              Contains("! (COMMENT) " + p + "VIRUS.ZIP not commented - a virus alarm is on record for it"));
  EXPECT_THAT(b.logLinesWith("(COMMENT)"), Contains("(COMMENT) Adding comment to " + p + "CLEAN.ARJ"));
  EXPECT_THAT(b.pathList("KORVA.CMT"), ElementsAre(p + "CLEAN.ARJ"));
  EXPECT_EQ(messagesIn(b), 1u);

  // The next night finds nothing to scan, repack or comment: no second
  // alarm, no second message.
  b.clearLog();
  b.nextNight();
  ASSERT_EQ(b.run(night), 0);
  EXPECT_THAT(b.logLinesWith("(SCANA)"), ElementsAre("(SCANA) 0 Files scanned for viruses"));
  EXPECT_THAT(b.logLinesWith("(REARC)"), Contains("(REARC) 0 file(s) re-archived"));
  EXPECT_THAT(b.logLinesWith("(COMMENT)"),
              Contains("(COMMENT) Added comments to 0 ZIP file(s) and 0 ARJ file(s)"));
  EXPECT_EQ(messagesIn(b), 1u);

  // The sysop deletes the infected archive and the comments' list loses a
  // file: their records go.
  std::filesystem::remove(b.area(1) / "VIRUS.ZIP");
  std::filesystem::rename(b.area(1) / "CLEAN.ARJ", b.area(1) / "CLEAN2.ARJ");
  b.clearLog();
  b.nextNight();
  ASSERT_EQ(b.run({"REARC", "COMMENT"}), 0);
  EXPECT_THAT(b.pathList("KORVA.ALM"), IsEmpty());
  EXPECT_THAT(b.pathList("KORVA.CMT"), IsEmpty());
}

}  // namespace
}  // namespace korva::test
