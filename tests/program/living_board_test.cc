// A board that lives for weeks: what one night leaves must be right for the
// next.  Virus alarms and the archive tasks (SCANA, REARC, COMMENT) across
// nights, with the real archivers.
#include "program/living_board.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "korva/radata/file_header_record.h"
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

// Several nights in a row on one board with a clock moved on by a day each
// night: every night a caller uploads an archive whose file keeps a date of
// 1995 and downloads yesterday's, the log is archived and deleted and
// RemoteAccess starts the next one with the same first line.  Each night's
// counts, notices and listings are checked against the board itself.
TEST(LivingBoard, NightAfterNightTheCountsNoticesAndListingsAreRight) {
  auto plan = quietBoard();
  plan.filesPerArea = 6;
  // Configured mode, in its fixed order.
  plan.enabledTasks = {"ADDMSNG", "XDAYS",    "DLCOUNT",  "KILLORP", "SCANA",  "REARC",
                       "COMMENT", "ALLFILE1", "NEWFILE1", "UPLOAD",  "ARCLOG", "PACK"};
  LivingBoard b(plan);
  b.configure([](ConfigurationRecord& r) {
    r.killDays = 30;
    r.moveInsteadOfKill = kYes;
    r.deleteLogfilesAfterArchive = kYes;
    r.logfileArchiveType.assign("ZIP");
    r.allfilesArchiveType.assign("ZIP");
    r.newfilesArchiveType.assign("ZIP");
    r.newfilesListings[0].ageDays = 7;
    r.missingDescription.assign("No description");
  });
  const auto& g = b.board().generated();
  const std::string p = b.areaDos(1);
  const std::string firstLine = "----------  Sat 15 Jun 96, RemoteAccess 2.00";
  const auto storage = b.host(g.tempDirectory);
  auto inStorage = [&] {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(storage)) n += e.is_regular_file();
    return n;
  };
  auto records = [&] {
    std::map<std::string, radata::FileHeaderRecord> out;
    for (const auto& r : readRecords<radata::FileHeaderRecord>(b.board().fdbFile("HDR", 1)))
      if (!r.name.empty()) out[r.name.text()] = r;
    return out;
  };
  auto listingLine = [&](const std::string& listing, const std::string& name) {
    for (const auto& line : readLines(b.host(g.listingDirectory + listing)))
      if (line.starts_with(name + " ")) return line;
    return std::string();
  };
  const auto year1995 = std::chrono::file_clock::from_sys(std::chrono::sys_seconds{
      std::chrono::sys_days{std::chrono::year{1995} / std::chrono::March / 1} + std::chrono::hours{12}});

  std::size_t storedBefore = inStorage();
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE("night " + std::to_string(i));
    b.nextNight();
    b.clearLog();
    const std::string upload = "UP" + std::to_string(i) + ".ZIP";
    const std::string converted = "UP" + std::to_string(i) + ".ARJ";
    writeFileText(b.area(1) / upload,
                  storedZip({{"FILE_ID.DIZ", "Upload number " + std::to_string(i) + "\r\n"},
                             {"DATA.TXT", std::string(200 * i, 'd')}}));
    std::filesystem::last_write_time(b.area(1) / upload, year1995);
    std::string log = firstLine + "\r\n> 16-Jun 01:00:00 RA1 Ann Able on-line at 2400 baud\r\n";
    log += "> 16-Jun 01:01:00 RA1 Upload [Zmodem] " + p + upload + "\r\n";
    if (i > 1)
      log += "> 16-Jun 01:02:00 RA1 Download [Zmodem] " + p + "UP" + std::to_string(i - 1) + ".ARJ\r\n";
    writeFileText(b.host(g.raLog), log);

    ASSERT_EQ(b.run(), 0);

    // XDAYS counts what it moved: the generated entries older than 30 days
    // the first night, nothing after; never the fresh upload dated 1995.
    const std::size_t moved = inStorage() - storedBefore;
    storedBefore = inStorage();
    EXPECT_THAT(b.logLinesWith("(XDAYS)"),
                ElementsAre("(XDAYS) " + std::to_string(moved) + " file(s) moved to storage directory"));
    if (i == 1) {
      EXPECT_GT(moved, 0u);
    } else {
      EXPECT_EQ(moved, 0u);
    }
    const auto now = records();
    ASSERT_EQ(now.count(converted), 1u) << "REARC converted the upload";
    const auto& up = now.at(converted);
    EXPECT_FALSE(up.attributes & radata::FileHeaderRecord::kOffline);
    // COMMENT ran before the listings: they show the size on disk.
    const auto size = std::filesystem::file_size(b.area(1) / converted);
    EXPECT_EQ(up.size, size);
    EXPECT_THAT(listingLine("NEWFILES.LST", converted), HasSubstr(std::to_string(size) + " 03-01-1995"));
    EXPECT_THAT(listingLine("NEWFILES.LST", converted), HasSubstr("Upload number " + std::to_string(i)));
    // The entries moved to storage stay listed, offline.
    std::size_t offline = 0;
    for (const auto& [name, r] : now)
      if (r.attributes & radata::FileHeaderRecord::kOffline) {
        ++offline;
        EXPECT_THAT(listingLine("ALLFILES.LST", name), HasSubstr("<OFFLINE>")) << name;
      }
    EXPECT_EQ(offline, storedBefore);
    // Yesterday's upload was downloaded once.
    if (i > 1) {
      EXPECT_EQ(now.at("UP" + std::to_string(i - 1) + ".ARJ").timesDownloaded, 1);
    }
    EXPECT_THAT(b.logLinesWith("(DLCOUNT)"), ElementsAre(i > 1 ? "(DLCOUNT) 1 download counter updated"
                                                               : "(DLCOUNT) 0 download counters updated"));
    // Only tonight's archive is scanned: last night's was recorded under
    // its new name when REARC made it.
    EXPECT_THAT(b.logLinesWith("(SCANA)"), Contains("(SCANA) 1 File scanned for viruses"));
    // The caller is thanked once a night, the new log having the same
    // first line as the one before.
    EXPECT_THAT(b.logLinesWith("(UPLOAD)"), Contains("(UPLOAD) Message posted to 1 user who uploaded"));
    EXPECT_EQ(messagesIn(b), static_cast<std::size_t>(i));
    EXPECT_FALSE(std::filesystem::exists(b.host(g.raLog))) << "ARCLOG archived and deleted the log";
  }
}

}  // namespace
}  // namespace korva::test
