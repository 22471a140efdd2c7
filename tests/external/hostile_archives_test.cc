// SCANA and SCANB on archives made to dodge the scan, built here with the
// real zip: a member that the extractor warns about, members too many for
// a command line, members that unpack to more than the limit, archives that
// cannot be scanned night after night, and a log that hides uploads behind
// a Ctrl-Z.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "external/scan_board.h"
#include "korva/outside/archivers.h"
#include "support/hudson_reader.h"
#include "support/temp_dir.h"

namespace korva::external {
namespace {

using testing::eicar;
using testing::ScanBoard;
using testing::writeFile;
using testing::zipOf;

// Zips the files (name, content) with the real zip into `archive`.
void realZip(const std::filesystem::path& archive,
             const std::vector<std::pair<std::string, std::string>>& files) {
  test::TempDir source;
  for (const auto& [name, content] : files) writeFile(source / name, content);
  const std::string command = "cd '" + source.path().string() + "' && zip -q -r '" + archive.string() + "' .";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<test::HudsonMessage> messagesWith(ScanBoard& b, const std::string& subject) {
  std::vector<test::HudsonMessage> out;
  for (const auto& m : test::readHudsonBase(b.host(b.board().generated().messageBase)).messages)
    if (m.subject == subject) out.push_back(m);
  return out;
}

// unzip ends with errorlevel 1 (a warning) on a member stored with an
// absolute path, which it unpacks without the path all the same.
TEST(HostileArchives, WhatTheExtractorWarnedAboutIsScannedAllTheSame) {
  ScanBoard b;
  const std::string p = b.areaDos(1);
  writeFile(b.area(1) / "ABSOLUTE.ZIP", zipOf({{"/tmp/abs/EICAR.COM", eicar()}}));
  writeFile(b.area(1) / "ABSCLEAN.ZIP", zipOf({{"/tmp/abs/README.TXT", "nothing\r\n"}}));
  EXPECT_EQ(b.run({"SCANA"}), 1);
  const auto lines = b.logLinesWith("(SCANA)");
  EXPECT_TRUE(has(lines, "!!! (SCANA) " + p + "ABSOLUTE.ZIP CONTAINS A VIRUS"));
  EXPECT_TRUE(has(lines, "(SCANA) " + p + "ABSCLEAN.ZIP does not contain a virus"));
  EXPECT_TRUE(has(lines, "(SCANA) 2 Files scanned for viruses"));
  EXPECT_EQ(b.scanList(), (std::vector<std::string>{p + "ABSCLEAN.ZIP", p + "ABSOLUTE.ZIP"}));
  EXPECT_TRUE(b.workDirectoryEmpty());
}

// Long member names, so many that all of them together pass the system's
// limit on a command line: the scanner is handed the directory.
TEST(HostileArchives, AnArchiveOfMoreMembersThanACommandLineHoldsIsScanned) {
  ScanBoard b;
  const std::string p = b.areaDos(1);
  std::vector<std::pair<std::string, std::string>> files;
  const std::string longName(240, 'n');
  for (int k = 0; k < 8000; ++k) files.emplace_back(longName + std::to_string(10000 + k), "x");
  files.emplace_back(longName + "EICAR.COM", eicar());
  realZip(b.area(1) / "MANY.ZIP", files);
  EXPECT_EQ(b.run({"SCANA"}), 1);
  const auto lines = b.logLinesWith("(SCANA)");
  EXPECT_TRUE(has(lines, "!!! (SCANA) " + p + "MANY.ZIP CONTAINS A VIRUS"));
  for (const auto& l : lines) EXPECT_EQ(l.find("could not be"), std::string::npos) << l;
  EXPECT_TRUE(b.workDirectoryEmpty());
}

TEST(HostileArchives, WhatUnpacksToMoreThanTheLimitIsNotScannedAndNotKept) {
  ScanBoard b;
  const std::string p = b.areaDos(1);
  b.env().set("KORVA_UNPACK_LIMIT_MB", "1");
  // One member past the limit, and three that pass it only together.
  realZip(b.area(1) / "BOMB.ZIP", {{"ZEROS.DAT", std::string(5u << 20, '\0')}});
  realZip(b.area(1) / "SPREAD.ZIP", {{"A.DAT", std::string(400u << 10, 'a')},
                                     {"B.DAT", std::string(400u << 10, 'b')},
                                     {"C.DAT", std::string(400u << 10, 'c')}});
  realZip(b.area(1) / "NESTED.ZIP", {{"INNER.ZIP", ""}});
  {
    // An archive inside that unpacks past the limit.
    test::TempDir inner;
    realZip(inner / "INNER.ZIP", {{"ZEROS.DAT", std::string(3u << 20, '\0')}});
    std::filesystem::remove(b.area(1) / "NESTED.ZIP");
    realZip(b.area(1) / "NESTED.ZIP", {{"INNER.ZIP", testing::readFile(inner / "INNER.ZIP")}});
  }
  realZip(b.area(1) / "SMALL.ZIP", {{"A.TXT", std::string(300u << 10, 'a')}});
  EXPECT_EQ(b.run({"SCANA"}), 0);
  const auto lines = b.logLinesWith("(SCANA)");
  for (const char* name : {"BOMB.ZIP", "SPREAD.ZIP", "NESTED.ZIP"})
    EXPECT_TRUE(has(lines, "! (SCANA) " + p + name + " could not be scanned - unpacks to more than 1 MB"))
        << name;
  EXPECT_TRUE(has(lines, "(SCANA) " + p + "SMALL.ZIP does not contain a virus"));
  EXPECT_TRUE(has(lines, "(SCANA) 1 File scanned for viruses"));
  EXPECT_TRUE(b.workDirectoryEmpty());
  EXPECT_EQ(b.scanList().size(), 4u);  // SMALL.ZIP and a night each of the others
  EXPECT_TRUE(has(b.scanList(), p + "SMALL.ZIP"));
}

TEST(HostileArchives, TheDefaultLimitIsAFewHundredMegabytes) { EXPECT_EQ(kDefaultUnpackLimitMb, 300u); }

// The second night an archive cannot be scanned is an alarm for the sysop;
// once it is scanned, the count is gone.
TEST(HostileArchives, AnArchiveNotScannedOnTwoNightsIsReportedAsAnAlarm) {
  ScanBoard b;
  const std::string p = b.areaDos(1);
  writeFile(b.area(1) / "BROKEN.ZIP", "PK\x03\x04 no archive at all");
  EXPECT_EQ(b.run({"SCANA"}), 0);
  EXPECT_EQ(b.run({"SCANA"}), 0);  // the same night: counted once
  EXPECT_TRUE(messagesWith(b, "Archive not scanned").empty());
  ASSERT_EQ(b.scanList().size(), 1u);
  EXPECT_EQ(b.scanList()[0].substr(0, 3), "*1,");

  b.clock().advanceSeconds(24 * 3600);
  EXPECT_EQ(b.run({"SCANA"}), 1);
  const std::string why = "the archiver returned errorlevel 9";
  EXPECT_TRUE(has(b.logLinesWith("(SCANA)"),
                  "!!! (SCANA) " + p + "BROKEN.ZIP could not be scanned on 2 nights - " + why));
  auto messages = messagesWith(b, "Archive not scanned");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].to, "Sam Sysop");
  EXPECT_EQ(messages[0].from, "KORVA 2.10");
  EXPECT_NE(test::plainText(messages[0])
                .find(p + "BROKEN.ZIP could not be scanned for viruses, for the 2 nights counted: " + why),
            std::string::npos);
  b.clock().advanceSeconds(24 * 3600);
  EXPECT_EQ(b.run({"SCANB", "SCANA"}), 1);
  EXPECT_TRUE(has(b.logLinesWith("(SCANA)"),
                  "!!! (SCANA) " + p + "BROKEN.ZIP could not be scanned on 3 nights - " + why));
  // The prune keeps the last count only.
  ASSERT_EQ(b.scanList().size(), 1u);
  EXPECT_EQ(b.scanList()[0].substr(0, 3), "*3,");

  // Mended: scanned, and the count is dropped at the next prune.
  std::filesystem::remove(b.area(1) / "BROKEN.ZIP");
  realZip(b.area(1) / "BROKEN.ZIP", {{"A.TXT", "fine"}});
  b.clock().advanceSeconds(24 * 3600);
  EXPECT_EQ(b.run({"SCANA"}), 0);
  EXPECT_EQ(b.scanList(), std::vector<std::string>{p + "BROKEN.ZIP"});
}

TEST(HostileArchives, UploadsBehindACtrlZInTheLogAreScanned) {
  ScanBoard b;
  const std::string p = b.areaDos(1);
  writeFile(b.area(1) / "LATE.ZIP", zipOf({{"EICAR.COM", eicar()}}));
  {
    std::ofstream log(b.host(b.board().generated().raLog), std::ios::binary | std::ios::app);
    log << "+ 15-Jun 11:01:00 Eve Evil  Chat: see you " << '\x1A' << " later\r\n";
    log << "+ 15-Jun 11:02:03 Eve Evil  Upload [Zmodem] " << p << "LATE.ZIP\r\n";
  }
  EXPECT_EQ(b.run({"SCANB"}), 1);
  EXPECT_TRUE(has(b.logLinesWith("(SCANB)"), "!!! (SCANB) " + p + "LATE.ZIP CONTAINS A VIRUS"));
}

}  // namespace
}  // namespace korva::external
