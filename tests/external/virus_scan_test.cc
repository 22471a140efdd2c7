// SCANA and SCANB on a generated board with the real archivers and
// clamscan: the test file found (alarm line, a message to the sysop in the
// Hudson base, exit code 1), clean archives passed, nested archives
// unpacked, the scan list kept, and what breaks off tried again.
#include "korva/external/virus_scan.h"

#include <gtest/gtest.h>

#include "external/scan_board.h"
#include "support/hudson_reader.h"

namespace korva::external {
namespace {

using testing::eicar;
using testing::ScanBoard;
using testing::writeFile;
using testing::zipOf;

// Runs the scan tasks end to end on a temporary board and compares log, exit code, scan list and
// messages with what the archives in area 1 call for. Tests put files into the area or upload
// lines into the board's log, then call run with the task names. The scan list lives on disk and
// carries over from one run to the next, and the log keeps growing, so the order of runs within a
// test matters. This helper lays down the usual mix: one clean archive, three with the test file
// in them, and one plain file.
void fillArea(ScanBoard& b) {
  writeFile(b.area(1) / "CLEAN.ZIP", zipOf({{"README.TXT", "nothing to see\r\n"}}));
  writeFile(b.area(1) / "VIRUS.ZIP", zipOf({{"README.TXT", "hello\r\n"}, {"EICAR.COM", eicar()}}));
  writeFile(b.area(1) / "NESTED.ZIP",
            zipOf({{"INFO.TXT", "inside\r\n"}, {"INNER.ZIP", zipOf({{"EICAR.COM", eicar()}})}}));
  writeFile(b.area(1) / "small.zip", zipOf({{"EICAR.COM", eicar()}}));  // an archive in any letter case
  writeFile(b.area(1) / "PLAIN.TXT", eicar());                          // not an archive: not scanned
}

TEST(ScanA, FindsTheTestFileAlsoNestedAndPassesCleanArchives) {
  ScanBoard b;
  fillArea(b);
  const std::string p = b.areaDos(1);
  EXPECT_EQ(b.run({"SCANA"}), 1);
  // Archives come in name order without regard to case: small.zip stands before VIRUS.ZIP, where a
  // plain byte comparison would put it last. PLAIN.TXT holds the test file too but is neither
  // logged nor counted, hence 4 and not 5.
  EXPECT_EQ(b.logLinesWith("(SCANA)"),
            (std::vector<std::string>{"(SCANA) " + p + "CLEAN.ZIP does not contain a virus",
                                      "!!! (SCANA) " + p + "NESTED.ZIP CONTAINS A VIRUS",
                                      "!!! (SCANA) " + p + "small.zip CONTAINS A VIRUS",
                                      "!!! (SCANA) " + p + "VIRUS.ZIP CONTAINS A VIRUS",
                                      "(SCANA) 4 Files scanned for viruses"}));
  // Three messages to the sysop.
  const auto base = test::readHudsonBase(b.host(b.board().generated().messageBase));
  // ASSERT rather than EXPECT, because messages[2] is read below and must exist.
  ASSERT_EQ(base.messages.size(), 3u);
  for (const auto& m : base.messages) {
    EXPECT_EQ(m.to, "Sam Sysop");
    EXPECT_EQ(m.from, "KORVA 2.10");
    EXPECT_EQ(m.subject, "Possible virus found");
  }
  // Messages follow the order of the alarms (NESTED, small, VIRUS), so the third one is about
  // VIRUS.ZIP.
  EXPECT_NE(test::plainText(base.messages[2])
                .find(", C:\\RA\\CLAMSCAN returned errorlevel 1, indicating a possible virus "
                      "was found in " +
                      p + "VIRUS.ZIP"),
            std::string::npos);
  EXPECT_NE(test::plainText(base.messages[2]).find("--- KORVA 2.10"), std::string::npos);
  // Finished scans only, in capitals.
  EXPECT_EQ(b.scanList(),
            (std::vector<std::string>{p + "CLEAN.ZIP", p + "NESTED.ZIP", p + "SMALL.ZIP", p + "VIRUS.ZIP"}));
  EXPECT_TRUE(b.workDirectoryEmpty());
  // Makes sure the loop below has entries to look at; in an empty directory it would pass without
  // checking anything.
  EXPECT_TRUE(std::filesystem::is_empty(b.host(b.board().generated().systemPath)) == false);
  for (const auto& e : std::filesystem::directory_iterator(b.host(b.board().generated().systemPath)))
    EXPECT_NE(e.path().extension(), ".VIR") << e.path();

  // The next run has nothing left to scan.
  EXPECT_EQ(b.run({"SCANA"}), 0);
  // The log still holds the first run, whose count was 4, so exactly one line with the count 0
  // comes from this second run.
  EXPECT_EQ(b.logLinesWith("(SCANA) 0 Files scanned for viruses").size(), 1u);
}

TEST(ScanA, WhatCouldNotBeScannedIsTriedAgain) {
  ScanBoard b;
  const std::string p = b.areaDos(1);
  // Starts with the signature of a ZIP entry, but nothing valid follows, so it passes for an
  // archive until the archiver tries to unpack it.
  writeFile(b.area(1) / "BROKEN.ZIP", "PK\x03\x04 no archive at all");
  writeFile(b.area(1) / "SLOW.ZIP", testing::zipOf({{"A.TXT", "a"}}));
  // Sleeps far longer than the child timeout of 1 second set below, so the run is always cut off.
  writeFile(b.host("C:\\RA\\SLOWSCAN"), "#!/bin/sh\nsleep 20\n");
  // Without the execute permission the script would fail to start, and the timeout would not be
  // tested.
  std::filesystem::permissions(b.host("C:\\RA\\SLOWSCAN"), std::filesystem::perms::owner_all);
  b.configure([](ConfigurationRecord& r) { r.virusScanner.assign("C:\\RA\\SLOWSCAN"); });
  b.env().set("KORVA_CHILD_TIMEOUT", "1");
  // A scan that broke off is no alarm: the exit code stays 0, where a virus found gives 1.
  EXPECT_EQ(b.run({"SCANA"}), 0);
  const auto lines = b.logLinesWith("(SCANA)");
  EXPECT_NE(
      std::find(lines.begin(), lines.end(),
                "! (SCANA) " + p + "BROKEN.ZIP could not be scanned - the archiver returned errorlevel 9"),
      lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "! (SCANA) C:\\RA\\SLOWSCAN stopped after 1 seconds on " + p + "SLOW.ZIP"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "! (SCANA) " + p + "SLOW.ZIP could not be scanned"),
            lines.end());
  // The broken one never reached the scanner; the slow one did.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "(SCANA) 1 File scanned for viruses"), lines.end());
  // Guards against the worst mistake, an archive reported clean although no scan of it finished.
  for (const auto& l : lines) EXPECT_EQ(l.find("does not contain"), std::string::npos) << l;
  // Neither is on the list as scanned: only the night each was not is counted.
  EXPECT_EQ(b.scanList(),
            (std::vector<std::string>{"*1,19960615," + p + "BROKEN.ZIP", "*1,19960615," + p + "SLOW.ZIP"}));
  EXPECT_TRUE(b.workDirectoryEmpty());
}

TEST(ScanA, PrunesRecordsOfVanishedArchivesAndATornEnd) {
  ScanBoard b;
  fillArea(b);
  EXPECT_EQ(b.run({"SCANA"}), 1);
  const std::string p = b.areaDos(1);
  // The archive goes after its scan was recorded, so its record now names a file that no longer
  // exists.
  std::filesystem::remove(b.area(1) / "VIRUS.ZIP");
  // A record half written by a run that died.
  {
    std::ofstream out(b.host(b.board().generated().systemPath + "KORVA.SCN"),
                      std::ios::binary | std::ios::app);
    // 100 bytes are less than one record of 256, so the file no longer ends on a record boundary.
    out << std::string(100, 'x');
  }
  // NESTED.ZIP and small.zip are still there and infected, but they are on the list, so they are
  // not scanned again and raise no second alarm.
  EXPECT_EQ(b.run({"SCANA"}), 0);
  EXPECT_EQ(b.scanList(), (std::vector<std::string>{p + "CLEAN.ZIP", p + "NESTED.ZIP", p + "SMALL.ZIP"}));
  // Four records and the torn end made 4 * 256 + 100 = 1124 bytes; three whole records, 768 bytes,
  // remain.
  EXPECT_EQ(std::filesystem::file_size(b.host(b.board().generated().systemPath + "KORVA.SCN")), 3u * 256);
  // The temporary file must not outlive the rewrite of the list.
  EXPECT_FALSE(std::filesystem::exists(b.host(b.board().generated().systemPath + "korscan.tmp")));
}

TEST(ScanB, ScansLoggedUploadsOnceAndSkipsPathsThatNameNoFile) {
  ScanBoard b;
  fillArea(b);
  const std::string p = b.areaDos(1);
  {
    // These uploads are logged before SCANA runs. VIRUS.ZIP and CLEAN.ZIP will be on the scan list
    // by the time SCANB reads the log, and PLAIN.TXT is no archive, so none of the three gets a
    // line below.
    std::ofstream log(b.host(b.board().generated().raLog), std::ios::binary | std::ios::app);
    for (const std::string& path :
         {p + "VIRUS.ZIP", p + "CLEAN.ZIP", p + "GONE.ZIP", std::string("D:\\ELSEWHERE\\X.ZIP"),
          std::string("/etc/HOSTS.ZIP"), p + "PLAIN.TXT"})
      log << "+ 15-Jun 11:02:03 Sam User  Upload [Zmodem] " << path << "\r\n";
  }
  EXPECT_EQ(b.run({"SCANA"}), 1);  // CLEAN, NESTED and VIRUS are on the list now
  // Created after SCANA, so it is the one upload that SCANB still has to scan.
  writeFile(b.area(1) / "NEW.ZIP", zipOf({{"EICAR.COM", eicar()}}));
  {
    std::ofstream log(b.host(b.board().generated().raLog), std::ios::binary | std::ios::app);
    // The blank after the name is deliberate: it has to be dropped, or the path would name no
    // file.
    log << "+ 15-Jun 11:05:03 Sam User  Upload [Ymodem] " << p << "NEW.ZIP \r\n";
  }
  EXPECT_EQ(b.run({"SCANB"}), 1);
  EXPECT_EQ(b.logLinesWith("(SCANB)"),
            (std::vector<std::string>{
                "! (SCANB) Upload " + p + "GONE.ZIP not found - skipped",
                "! (SCANB) Upload D:\\ELSEWHERE\\X.ZIP is not on a drive of the board - skipped",
                "! (SCANB) Upload /etc/HOSTS.ZIP is not on a drive of the board - skipped",
                "!!! (SCANB) " + p + "NEW.ZIP CONTAINS A VIRUS",
                "(SCANB) 1 File listed as an upload scanned for viruses"}));
  // Shared with SCANA: the next SCANB and SCANA find everything done.
  EXPECT_EQ(b.run({"SCANB", "SCANA"}), 0);
  EXPECT_EQ(b.logLinesWith("(SCANB) 0 Files listed as an upload scanned for viruses").size(), 1u);
}

TEST(ScanB, AnUploadWithASmallLetterExtensionIsScanned) {
  ScanBoard b;
  const std::string p = b.areaDos(1);
  writeFile(b.area(1) / "game.zip", zipOf({{"EICAR.COM", eicar()}}));
  writeFile(b.area(1) / "tool.Zip", zipOf({{"README.TXT", "clean\r\n"}}));
  {
    std::ofstream log(b.host(b.board().generated().raLog), std::ios::binary | std::ios::app);
    log << "+ 15-Jun 11:02:03 Sam User  Upload [Zmodem] " << p << "game.zip\r\n";
    log << "+ 15-Jun 11:03:03 Sam User  Upload [Zmodem] " << p << "tool.Zip\r\n";
  }
  EXPECT_EQ(b.run({"SCANB"}), 1);
  EXPECT_EQ(b.logLinesWith("(SCANB)"),
            (std::vector<std::string>{"!!! (SCANB) " + p + "game.zip CONTAINS A VIRUS",
                                      "(SCANB) " + p + "tool.Zip does not contain a virus",
                                      "(SCANB) 2 Files listed as an upload scanned for viruses"}));
  // The list keeps names in capitals whatever the case on disk, while the log lines above show
  // them as they were uploaded.
  EXPECT_EQ(b.scanList(), (std::vector<std::string>{p + "GAME.ZIP", p + "TOOL.ZIP"}));
}

TEST(ScanB, AnUnreadableLogEndsTheTask) {
  ScanBoard b;
  b.configure([](ConfigurationRecord& r) { r.raLogFile.assign("C:\\RA\\NOLOG.LOG"); });
  EXPECT_EQ(b.run({"SCANB"}), 0);
  // The full comparison also shows that no closing count is logged: the task stops at the error
  // instead of reporting 0 files.
  EXPECT_EQ(b.logLinesWith("(SCANB)"),
            (std::vector<std::string>{"! (SCANB) Error opening C:\\RA\\NOLOG.LOG - Error code 2"}));
}

TEST(UploadPath, TheLogLineForm) {
  EXPECT_EQ(uploadPathOf("+ 15-Jun 11:02:03 Upload [Zmodem] C:\\FILES\\NEW\\GAME.ZIP"),
            "C:\\FILES\\NEW\\GAME.ZIP");
  // Neither the date in front nor a single blank is required: extra blanks before and after the
  // path are dropped.
  EXPECT_EQ(uploadPathOf("Upload [Zmodem]  C:\\A.ZIP  "), "C:\\A.ZIP");
  // A download line has the same shape but yields no path, so files that callers fetch are not
  // taken for uploads.
  EXPECT_FALSE(uploadPathOf("+ 15-Jun 11:02:03 Download [Zmodem] C:\\A.ZIP").has_value());
}

}  // namespace
}  // namespace korva::external
