/*
 * Generates boards from different plans and checks the configuration file each one carries, both
 * as raw file sizes and bytes and as the record that loadConfiguration returns. The tests share
 * load(), which gives the decoded configuration together with its area maps. Between them they
 * cover paths, task flags, map sizes and the program names chosen for Linux.
 */
#include "tools/korva_config_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "common/configuration.h"
#include "platform/drive_map.h"
#include "platform/host_file_system.h"
#include "support/board.h"
#include "support/file_bytes.h"

namespace korva::fixture {
namespace {

namespace fs = std::filesystem;

// One board's configuration as read back from disk; maps[k] holds the bytes of area map k.
struct LoadedBoardConfig {
  LoadedConfiguration loaded;
  std::vector<std::vector<std::uint8_t>> maps;
};

// Reads through a file system of its own, with drive C: mapped to the board's root, because the
// configuration's path is a DOS path.
LoadedBoardConfig load(const test::Board& b) {
  platform::DriveMap drives;
  drives.map('C', b.hostRoot().string());
  platform::HostFileSystem files(std::move(drives));
  auto result = loadConfiguration(files, b.generated().korvaConfig);
  // This has to be EXPECT: gtest's ASSERT macros return without a value, which a function with a
  // result cannot do. A failed load is therefore recorded, but execution goes on to value().
  EXPECT_TRUE(result.ok());
  LoadedBoardConfig out{result.value(), {}};
  // The map size comes from the loaded header, so the maps are read with the length the file
  // itself declares.
  for (std::size_t k = 0; k < kAreaMapCount; ++k)
    out.maps.push_back(readAreaMap(files, b.generated().korvaConfig, k, out.loaded.header.areaMapBytes));
  return out;
}

// Uses 17 areas because they just pass two bytes of eight bits: 16 areas would fit in two, and the
// 17th needs a third.
TEST(KorvaConfigWriterTest, PointsIntoTheBoardAndSizesTheMaps) {
  BoardPlan spec = test::Board::smallPlan();
  spec.areas = 17;  // three map bytes
  spec.filesPerArea = 1;
  spec.enabledTasks = {"PACK", "ABC", "TOPUL", "ALLFILE2", "NEWFILE1", "ARCLOG"};
  const test::Board b(spec);
  const auto& g = b.generated();
  // The maps follow a fixed part of 7228 bytes: 26 maps of 3 bytes add 78, making 7306.
  EXPECT_EQ(fs::file_size(b.host(g.korvaConfig)), 7228u + 26 * 3);
  // No KORVACFG.TMP may be left beside the finished configuration.
  EXPECT_FALSE(fs::exists(b.host(g.systemPath + "KORVACFG.TMP")));
  const auto c = load(b);
  // A revision mismatch ends the test here, before any record field is compared.
  ASSERT_TRUE(c.loaded.revisionMatches());
  EXPECT_EQ(c.loaded.header.areaMapBytes, 3);
  const ConfigurationRecord& r = c.loaded.record;
  EXPECT_EQ(r.systemPath.text(), "C:\\RA\\KORVA\\");
  EXPECT_EQ(r.workDirectory.text(), "C:\\RA\\KORVA\\WORK\\");
  EXPECT_EQ(r.tempDirectory.text(), "C:\\RA\\KORVA\\TEMP\\");
  EXPECT_EQ(r.raLogFile.text(), "C:\\RA\\RA.LOG");
  EXPECT_EQ(r.mailerLogFile.text(), "C:\\FD\\FD.LOG");
  EXPECT_EQ(r.korvaLogFile.text(), "C:\\RA\\KORVA\\KORVA.LOG");
  EXPECT_EQ(r.topCallersBulletin.text(), "C:\\RA\\KORVA\\BULLETIN\\TOPCALL");
  // The arrays count from 0 and the task names from 1, so ALLFILE2 is index 1 here and in
  // runAllfiles, and NEWFILE1 is index 0 of runNewfiles.
  EXPECT_EQ(r.allfilesListings[1].text(), "C:\\RA\\KORVA\\LISTS\\ALLFILE2.LST");
  EXPECT_EQ(r.logfiles[0].path.text(), "C:\\RA\\RA.LOG");
  // Every directory the configuration names exists on the board.
  for (const std::string& dir :
       {r.systemPath.text(), r.workDirectory.text(), r.tempDirectory.text(), r.userFileBackupPath.text()})
    EXPECT_TRUE(fs::is_directory(b.host(dir))) << dir;
  EXPECT_TRUE(fs::is_directory(b.host(r.logfiles[0].directory.text())));
  EXPECT_TRUE(fs::is_directory(b.host(r.ticDirectory.text())));
  // Defaults stay where the board has nothing to say.
  EXPECT_EQ(r.virusScanner.text(), "SCAN.EXE");
  EXPECT_EQ(r.postArea, 2);
  // Exactly the requested tasks are on.
  EXPECT_EQ(r.runPack, 1);
  EXPECT_EQ(r.runAbc, 1);
  EXPECT_EQ(r.runTopUl, 1);
  EXPECT_EQ(r.runArcLog, 1);
  EXPECT_EQ(r.runAllfiles[1], 1);
  EXPECT_EQ(r.runNewfiles[0], 1);
  // ALLFILE1 was not requested, so its flag must stay off although its neighbour in the same array
  // is on.
  EXPECT_EQ(r.runAllfiles[0], 0);
  EXPECT_EQ(r.runClean, 0);
  EXPECT_EQ(r.runKillOrp, 0);
  EXPECT_EQ(r.runTopDl, 0);
  // Every area of every map is included.
  for (std::size_t k = 0; k < kAreaMapCount; ++k) {
    // Must stop the test on a wrong size, since the loop below looks up areas in these bytes.
    ASSERT_EQ(c.maps[k].size(), 3u);
    for (std::uint32_t n = 1; n <= 17; ++n) EXPECT_TRUE(isAreaIncluded(c.maps[k], n, 17)) << k << "/" << n;
  }
}

TEST(KorvaConfigWriterTest, NoTasksAndOneMapByteForASmallBoard) {
  const test::Board b;
  const auto c = load(b);
  EXPECT_EQ(c.loaded.header.areaMapBytes, 1);
  // The same fixed part with 26 maps of one byte: 7228 + 26 = 7254.
  EXPECT_EQ(fs::file_size(b.host(b.generated().korvaConfig)), 7254u);
  // The flags are checked as raw bytes, so the result does not depend on how the record is
  // decoded.
  const auto bytes = test::readFileBytes(b.host(b.generated().korvaConfig));
  // Task flags at record offsets 5123..5223 (file offsets 5127..5227) are off.
  for (std::size_t off = 5127; off < 5227; ++off) EXPECT_EQ(bytes[off], 0) << off;
}

}  // namespace
}  // namespace korva::fixture

namespace korva::fixture {
namespace {

// Only linuxPrograms differs from the small plan, and the programs are compared by name without
// being started.
TEST(KorvaConfigWriterTest, LinuxProgramsNameDebiansArchiversAndClamav) {
  BoardPlan spec = test::Board::smallPlan();
  spec.linuxPrograms = true;
  const test::Board b(spec);
  const ConfigurationRecord r = load(b).loaded.record;
  // ARC PAK ZOO ZIP LZH ARJ SQZ
  const std::vector<std::array<std::string, 4>> expected{
      {"arc", "a", "arc", "xo"},
      {"", "", "", ""},
      {"", "", "", ""},
      {"zip", "-q -j", "unzip", "-o -qq -j -C"},
      {"jlha", "aq", "lhasa", "eqfi"},
      {"arj", "a -y -e", "arj", "e -y"},
      {"", "", "", ""},
  };
  // The row number is the archiver's index in the record, so the rows must keep the order given
  // above the table. Each row holds the packing program and its parameters, then the unpacking
  // program and its parameters.
  for (std::size_t a = 0; a < expected.size(); ++a) {
    EXPECT_EQ(r.archivers[a].compressProgram.text(), expected[a][0]) << a;
    EXPECT_EQ(r.archivers[a].compressParameters.text(), expected[a][1]) << a;
    EXPECT_EQ(r.archivers[a].decompressProgram.text(), expected[a][2]) << a;
    EXPECT_EQ(r.archivers[a].decompressParameters.text(), expected[a][3]) << a;
  }
  EXPECT_EQ(r.virusScanner.text(), "clamscan");
  // With these switches clamscan prints infected files only and leaves out its closing summary.
  EXPECT_EQ(r.virusScannerParameters.text(), "--no-summary --infected");
}

}  // namespace
}  // namespace korva::fixture
