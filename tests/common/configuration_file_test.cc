// Loading, saving and the area maps of the configuration file on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include "common/config_files.h"
#include "common/configuration.h"
#include "platform/dos_error.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/file_system_wrapper.h"

namespace korva {
namespace {

using testing::DriveC;
using testing::patternBytes;

// A configuration file with header {n, revision}, a patterned record and
// maps whose byte j of map k is k*9 + j + 1 (distinct in every map).
std::vector<std::uint8_t> configurationFile(std::uint16_t n, std::uint16_t revision,
                                            std::uint32_t seed = 11) {
  // The result is 7228 + 26 * n bytes long: 4 of header, 7224 of record, then 26 maps of n bytes
  // each. The offsets 4 and 7228 used in the tests below rest on this layout.
  std::vector<std::uint8_t> file(4, 0);
  encodeConfigurationHeader(ConfigurationHeader{n, revision}, file);
  const auto record = patternBytes(kConfigurationRecordSize, seed);
  file.insert(file.end(), record.begin(), record.end());
  // Map 25 of a file with n = 3 starts with 25 * 9 + 0 + 1 = 226 and goes on with 227 and 228.
  // With n up to 9 no value occurs in two maps, so a read at a wrong offset shows in the bytes it
  // returns.
  for (std::size_t k = 0; k < 26; ++k)
    for (std::size_t j = 0; j < n; ++j) file.push_back(static_cast<std::uint8_t>(k * 9 + j + 1));
  return file;
}

// Runs the action and turns a thrown DosError into its code. 0 stands for "nothing was thrown", so
// comparing the result with a code also fails when the action unexpectedly succeeds. Exceptions of
// other types pass through and fail the test.
std::uint16_t platformErrorCode(const std::function<void()>& action) {
  try {
    action();
  } catch (const platform::DosError& e) {
    return e.code();
  }
  return 0;
}

TEST(LoadConfiguration, ReadsHeaderAndRecordAndSaveWritesThemBackUnchanged) {
  DriveC drive;
  const auto original = configurationFile(2, 1);
  drive.writeBytes("KORVA.CFG", original);

  // The name is given in lower case although the host file is KORVA.CFG, so the load also depends
  // on the drive mapping ignoring letter case.
  auto loaded = loadConfiguration(drive.fs(), "C:\\korva.cfg");
  ASSERT_TRUE(loaded.ok());
  EXPECT_TRUE(loaded->revisionMatches());
  EXPECT_EQ(loaded->header, (ConfigurationHeader{2, 1}));
  EXPECT_EQ(encodeConfigurationRecord(loaded->record),
            std::vector<std::uint8_t>(original.begin() + 4, original.begin() + 7228));

  // Saving over a file with other contents restores the bytes behind every
  // string length, the unused bytes and the reserved blocks, and leaves the
  // maps alone.
  std::vector<std::uint8_t> scribbled = original;
  // Header and record are zeroed while the maps from 7228 on stay intact. The file can equal the
  // original again only if the save writes those 7228 bytes in full and touches nothing after
  // them.
  std::fill(scribbled.begin(), scribbled.begin() + 7228, 0);
  drive.writeBytes("KORVA.$$$", scribbled);
  saveConfiguration(drive.fs(), "C:\\KORVA.$$$", loaded->header, loaded->record);
  EXPECT_EQ(drive.readBytes("KORVA.$$$"), original);
}

TEST(LoadConfiguration, MissingFileIsAnExpectedFailureWithTheDosCode) {
  DriveC drive;
  auto loaded = loadConfiguration(drive.fs(), "C:\\NOWHERE.CFG");
  // A file that cannot be opened comes back as a failed result holding the code, without an
  // exception. The short files further down throw a DosError instead, so callers have to handle
  // both ways.
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.code(), platform::dos::kFileNotFound);
  EXPECT_FALSE(loadConfiguration(drive.fs(), "C:\\NODIR\\KORVA.CFG").ok());
}

TEST(LoadConfiguration, OtherRevisionIsReportedWithTheRecordAsFarAsTheFileHoldsIt) {
  DriveC drive;
  auto old = configurationFile(1, 0);
  drive.writeBytes("OLD.CFG", old);
  // Revision 0 differs from the current one, yet the load succeeds. It is up to the caller to ask
  // revisionMatches() before relying on the fields.
  auto loaded = loadConfiguration(drive.fs(), "C:\\OLD.CFG");
  ASSERT_TRUE(loaded.ok());
  EXPECT_FALSE(loaded->revisionMatches());
  EXPECT_EQ(encodeConfigurationRecord(loaded->record),
            std::vector<std::uint8_t>(old.begin() + 4, old.begin() + 7228));

  // A short file of another layout is no read error: what is missing is zero.
  old.resize(104);
  drive.writeBytes("SHORT.CFG", old);
  auto shortOne = loadConfiguration(drive.fs(), "C:\\SHORT.CFG");
  ASSERT_TRUE(shortOne.ok());
  EXPECT_FALSE(shortOne->revisionMatches());
  const auto bytes = encodeConfigurationRecord(shortOne->record);
  EXPECT_TRUE(std::equal(old.begin() + 4, old.end(), bytes.begin()));
  EXPECT_TRUE(std::all_of(bytes.begin() + 100, bytes.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(LoadConfiguration, ShortFileOfTheCurrentRevisionIsAReadError) {
  DriveC drive;
  auto file = configurationFile(1, 1);
  // One byte less than header and record together (4 + 7224 = 7228). With the current revision in
  // the header the tolerance for short files of another layout does not apply.
  file.resize(7227);
  drive.writeBytes("KORVA.CFG", file);
  EXPECT_EQ(platformErrorCode([&] { (void)loadConfiguration(drive.fs(), "C:\\KORVA.CFG"); }),
            platform::dos::kDiskRead);
  // Three bytes do not even fill the header, so there is no revision to compare and the load must
  // throw whatever these bytes say.
  drive.writeBytes("TINY.CFG", {1, 0, 1});
  EXPECT_EQ(platformErrorCode([&] { (void)loadConfiguration(drive.fs(), "C:\\TINY.CFG"); }),
            platform::dos::kDiskRead);
}

TEST(AreaMapSize, IsFileCountDividedByEightRoundedUp) {
  EXPECT_EQ(areaMapBytesFor(0), 0);
  EXPECT_EQ(areaMapBytesFor(1), 1);
  EXPECT_EQ(areaMapBytesFor(8), 1);
  // The ninth area opens a second byte, of which only one bit is needed. The pairs 8/9 and 16/17
  // check both sides of a byte boundary.
  EXPECT_EQ(areaMapBytesFor(9), 2);
  EXPECT_EQ(areaMapBytesFor(16), 2);
  EXPECT_EQ(areaMapBytesFor(17), 3);
  EXPECT_EQ(areaMapBytesFor(200), 25);
}

TEST(AreaMaps, ReadAndWriteReachMapKAtItsOffset) {
  DriveC drive;
  drive.writeBytes("KORVA.CFG", configurationFile(3, 1));
  EXPECT_EQ(readAreaMap(drive.fs(), "C:\\KORVA.CFG", 0, 3), (std::vector<std::uint8_t>{1, 2, 3}));
  // Map k starts at 7228 + k * n, so with n = 3 the last one is at 7228 + 75 = 7303 and ends
  // exactly at the end of the file.
  EXPECT_EQ(readAreaMap(drive.fs(), "C:\\KORVA.CFG", 25, 3), (std::vector<std::uint8_t>{226, 227, 228}));

  const std::vector<std::uint8_t> map{0xAA, 0xBB, 0xCC};
  // Map 24 takes up bytes 7300 to 7302. Reading its neighbours 23 and 25 afterwards shows that the
  // write spilled over neither end, and the unchanged size shows that it happened in place.
  writeAreaMap(drive.fs(), "C:\\KORVA.CFG", 24, map);
  EXPECT_EQ(readAreaMap(drive.fs(), "C:\\KORVA.CFG", 24, 3), map);
  EXPECT_EQ(readAreaMap(drive.fs(), "C:\\KORVA.CFG", 23, 3), (std::vector<std::uint8_t>{208, 209, 210}));
  EXPECT_EQ(readAreaMap(drive.fs(), "C:\\KORVA.CFG", 25, 3), (std::vector<std::uint8_t>{226, 227, 228}));
  EXPECT_EQ(drive.readBytes("KORVA.CFG").size(), 7228u + 26 * 3);
}

TEST(AreaMaps, MapBeyondTheEndOfTheFileIsAReadError) {
  DriveC drive;
  auto file = configurationFile(2, 1);
  // The file now ends at 7279 while map 25 covers 7278 and 7279, so just one of its two bytes is
  // there. A partly present map must throw and not come back shortened.
  file.resize(file.size() - 1);  // the header says 2, the last map is short
  drive.writeBytes("KORVA.CFG", file);
  EXPECT_EQ(platformErrorCode([&] { (void)readAreaMap(drive.fs(), "C:\\KORVA.CFG", 25, 2); }),
            platform::dos::kDiskRead);
  // The damage stays local: map 24 lies wholly before the cut and is still readable.
  EXPECT_EQ(readAreaMap(drive.fs(), "C:\\KORVA.CFG", 24, 2), (std::vector<std::uint8_t>{217, 218}));
  // Two bytes are less than a header, so the map size cannot be learned from the file at all.
  drive.writeBytes("SHORT.CFG", std::vector<std::uint8_t>{1, 0});
  EXPECT_EQ(platformErrorCode([&] { (void)readAreaMap(drive.fs(), "C:\\SHORT.CFG", 0, 1); }),
            platform::dos::kDiskRead);
  // Unlike loadConfiguration, readAreaMap reports a missing file by throwing. 0 would mean that
  // nothing was thrown.
  EXPECT_NE(platformErrorCode([&] { (void)readAreaMap(drive.fs(), "C:\\GONE.CFG", 0, 1); }), 0);
}

// The editor replaces the file while a korva run that loaded it with other
// maps goes on: each map is read as the file's own header lays them out.
TEST(AreaMaps, FileReplacedWithMapsOfAnotherSizeIsReadByItsOwnHeader) {
  DriveC drive;
  drive.writeBytes("KORVA.CFG", configurationFile(1, 1));  // shrunk from 2 to 1
  // The last argument is the map size the caller remembers, here 2, but the header says 1. Taking
  // 2 for the offset would look for map 25 at 7278, past the end of this 7254 byte file; by the
  // header it is the single byte at 7253. The length of the result follows the header too, so
  // callers must not assume the size they asked for.
  EXPECT_EQ(readAreaMap(drive.fs(), "C:\\KORVA.CFG", 25, 2), (std::vector<std::uint8_t>{226}));
  EXPECT_EQ(readAreaMap(drive.fs(), "C:\\KORVA.CFG", 3, 2), (std::vector<std::uint8_t>{28}));
  drive.writeBytes("KORVA.CFG", configurationFile(3, 1));  // grown from 2 to 3
  EXPECT_EQ(readAreaMap(drive.fs(), "C:\\KORVA.CFG", 1, 2), (std::vector<std::uint8_t>{10, 11, 12}));
  drive.writeBytes("KORVA.CFG", configurationFile(0, 1));  // no areas any more
  // With a map size of 0 there is nothing to read, which gives an empty map and no read error.
  EXPECT_TRUE(readAreaMap(drive.fs(), "C:\\KORVA.CFG", 25, 2).empty());
}

TEST(AreaMaps, InclusionFollowsTheBitOfTheAreaWithinTheAreaCount) {
  // Area a is bit (a - 1) % 8 of byte (a - 1) / 8. The first byte therefore includes areas 1 and
  // 3, and the top bit of the second one is area 16.
  const std::vector<std::uint8_t> map{0b0000'0101, 0b1000'0000};
  struct Case {
    std::uint32_t area, areaCount;
    bool included;
  };
  // Two limits apply independently: the area count and the length of the map. {16, 15} fails on
  // the count although its bit is set, and {17, 40} is within the count but needs a third byte
  // that the map does not have.
  const Case cases[] = {
      {0, 16, false},  // area numbers start at 1
      {1, 16, true},   {2, 16, false},  {3, 16, true},
      {8, 16, false},  {16, 16, true},   // bit 7 of the second byte
      {16, 15, false},                   // above the number of FILES.RA records
      {17, 16, false}, {17, 40, false},  // beyond the map itself
      {1, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isAreaIncluded(map, c.area, c.areaCount), c.included)
        << "area " << c.area << " of " << c.areaCount;
  EXPECT_FALSE(isAreaIncluded({}, 1, 8));
}

TEST(AreaMaps, ToggleInvertsOneBitOnlyInsideTheAreaCount) {
  std::vector<std::uint8_t> map{0x00, 0xFF};
  // Area 9 is bit 0 of the second byte, so 0xFF becomes 0xFE, and the second call brings the bit
  // back.
  toggleArea(map, 9, 16);
  EXPECT_EQ(map, (std::vector<std::uint8_t>{0x00, 0xFE}));
  toggleArea(map, 9, 16);
  EXPECT_EQ(map, (std::vector<std::uint8_t>{0x00, 0xFF}));
  toggleArea(map, 3, 16);
  EXPECT_EQ(map, (std::vector<std::uint8_t>{0x04, 0xFF}));
  // These three calls must change nothing: area 0 does not exist, 12 is above the count of 11, and
  // 17 is within its count of 24 but beyond the two bytes of the map.
  toggleArea(map, 0, 16);
  toggleArea(map, 12, 11);
  toggleArea(map, 17, 24);
  EXPECT_EQ(map, (std::vector<std::uint8_t>{0x04, 0xFF}));
}

// Googletest builds a new fixture object for each test, so every test starts with an empty drive.
// The helper leaves the source bytes in `original` for the tests to compare with.
class AdjustAreaMaps : public ::testing::Test {
 protected:
  // The editor's order: the working copy is a copy of the file, then the maps
  // are resized from the file into the copy.
  std::vector<std::uint8_t> adjust(std::uint16_t oldN, std::uint16_t newN) {
    original = configurationFile(oldN, 1);
    drive.writeBytes("KORVA.CFG", original);
    drive.writeBytes("KORVA.$$$", original);
    // The target already holds a full copy of the source, so the header's revision and the record
    // are in place, and the adjustment has to deal with the map size in the header, the maps and
    // the file length.
    adjustAreaMaps(drive.fs(), "C:\\KORVA.CFG", "C:\\KORVA.$$$", newN);
    // EXPECT is needed here, since the ASSERT macros return without a value and do not compile in
    // a function that returns one.
    EXPECT_EQ(drive.readBytes("KORVA.CFG"), original) << "the source is never changed";
    return drive.readBytes("KORVA.$$$");
  }
  DriveC drive;
  std::vector<std::uint8_t> original;
};

TEST_F(AdjustAreaMaps, GrowingIncludesTheNewAreasInEveryMap) {
  const auto grown = adjust(1, 2);
  ASSERT_EQ(grown.size(), 7228u + 26 * 2);
  EXPECT_EQ(grown[0], 2);
  EXPECT_EQ(grown[1], 0);
  EXPECT_EQ(grown[2], 1);  // revision unchanged
  EXPECT_TRUE(std::equal(grown.begin() + 4, grown.begin() + 7228, original.begin() + 4));
  for (std::size_t k = 0; k < 26; ++k) {
    // Map k moves from 7228 + k to 7228 + 2 * k because each map is now two bytes wide. Its old
    // byte comes first and the added byte is 0xFF, which includes areas 9 to 16.
    EXPECT_EQ(grown[7228 + 2 * k], original[7228 + k]) << "map " << k;
    EXPECT_EQ(grown[7228 + 2 * k + 1], 0xFF) << "map " << k;
  }
  // Areas 9 to 16 are now in every task, BAK's map included.
  const auto bak = readAreaMap(drive.fs(), "C:\\KORVA.$$$", area_map::kBak, 2);
  for (std::uint32_t n = 9; n <= 16; ++n) EXPECT_TRUE(isAreaIncluded(bak, n, 16)) << n;
}

TEST_F(AdjustAreaMaps, ShrinkingKeepsTheFirstBytesAndCutsTheFile) {
  const auto shrunk = adjust(2, 1);
  // 7228 + 26 * 1 bytes. The second half of the old map data must be cut off, since overwriting
  // alone would leave the file at 7280 bytes.
  ASSERT_EQ(shrunk.size(), 7254u);
  EXPECT_EQ(shrunk[0], 1);
  // The old maps are two bytes apart and the new ones one, so the byte for areas 1 to 8 survives
  // and the one for areas 9 to 16 is dropped.
  for (std::size_t k = 0; k < 26; ++k) EXPECT_EQ(shrunk[7228 + k], original[7228 + 2 * k]) << "map " << k;
}

TEST_F(AdjustAreaMaps, NoAreasLeaveNoMapsAndNoAreaIncluded) {
  const auto none = adjust(1, 0);
  // The file ends right behind the record, at 4 + 7224.
  ASSERT_EQ(none.size(), 7228u);
  EXPECT_EQ(none[0], 0);
  const auto map = readAreaMap(drive.fs(), "C:\\KORVA.$$$", area_map::kPack, 0);
  EXPECT_TRUE(map.empty());
  EXPECT_FALSE(isAreaIncluded(map, 1, 0));
}

TEST_F(AdjustAreaMaps, EqualSizesCopyTheMapsAsTheyAre) { EXPECT_EQ(adjust(3, 3), original); }

TEST_F(AdjustAreaMaps, SourceAndTargetMayBeTheSameFile) {
  original = configurationFile(1, 1);
  drive.writeBytes("KORVA.CFG", original);
  // When maps grow inside one file, a map's new place covers old ones not yet moved: map 0 widened
  // to three bytes takes up 7228 to 7230, where maps 1 and 2 used to be. The old maps must
  // therefore be read before they are overwritten.
  adjustAreaMaps(drive.fs(), "C:\\KORVA.CFG", "C:\\KORVA.CFG", 3);
  const auto grown = drive.readBytes("KORVA.CFG");
  ASSERT_EQ(grown.size(), 7228u + 26 * 3);
  for (std::size_t k = 0; k < 26; ++k) {
    EXPECT_EQ(grown[7228 + 3 * k], original[7228 + k]) << "map " << k;
    EXPECT_EQ(grown[7228 + 3 * k + 2], 0xFF);
  }
}

TEST(DerivedFlags, FollowTheListingAndLogPaths) {
  ConfigurationRecord r = defaultConfiguration();
  r.allfilesListings[1].assign("not used");
  r.allfilesListings[2].assign(" ");
  r.allfilesListings[3].assign("");
  r.allfilesListings[4].assign("C:\\LISTS\\ALL5.LST");
  r.newfilesListings[0].path.assign("Not Used");
  // The flags start out set, so the zeros expected below prove that the recomputation clears them
  // and does not merely leave them alone.
  r.runAllfiles.fill(1);
  for (auto& slot : r.logfiles) slot.path.assign("NoT uSeD");
  r.runArcLog = 1;

  recomputeDerivedFlags(r);
  // Slot 0 still has the path from defaultConfiguration() and slot 4 was given one above. Slots 1
  // to 3 count as unused, whether marked so, blank or empty.
  EXPECT_EQ(r.runAllfiles, (std::array<std::uint8_t, 5>{1, 0, 0, 0, 1}));
  EXPECT_EQ(r.runNewfiles, (std::array<std::uint8_t, 5>{0, 0, 0, 0, 0}));
  EXPECT_EQ(r.runArcLog, 0);
  // An existing marker keeps its spelling; only the blank and the empty slot are rewritten to the
  // marker.
  EXPECT_EQ(r.allfilesListings[1].text(), "not used");
  EXPECT_EQ(r.allfilesListings[2].text(), "NOT USED");  // one blank counts as empty
  EXPECT_EQ(r.allfilesListings[3].text(), "NOT USED");

  // A single log file in use is enough to switch the flag back on.
  r.logfiles[3].path.assign("C:\\BT\\BT.LOG");
  recomputeDerivedFlags(r);
  EXPECT_EQ(r.runArcLog, 1);
}

TEST(UnusedPath, IgnoresLetterCaseButNothingElse) {
  EXPECT_TRUE(isUnusedPath("NOT USED"));
  EXPECT_TRUE(isUnusedPath("not used"));
  EXPECT_TRUE(isUnusedPath("Not Used"));
  EXPECT_FALSE(isUnusedPath("NOT  USED"));
  EXPECT_FALSE(isUnusedPath(" NOT USED"));
  // The two functions are not opposites. An empty path is not the marker, yet its slot is not in
  // use either, so one cannot be replaced by negating the other.
  EXPECT_FALSE(isUnusedPath(""));
  EXPECT_FALSE(isPathSlotInUse(""));
  EXPECT_TRUE(isPathSlotInUse("C:\\A.LST"));
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

TEST(WriteNewConfiguration, ReplacesALongerFileWhole) {
  DriveC drive;
  // The old file has 7228 + 26 * 3 = 7306 bytes and the new one 7254, so anything left of the old
  // tail would show in the size.
  drive.writeBytes("KORVA.CFG", configurationFile(3, 0));
  (void)writeNewConfiguration(drive.fs(), "C:\\KORVA.CFG");
  const auto file = drive.readBytes("KORVA.CFG");
  ASSERT_EQ(file.size(), 7254u);
  EXPECT_EQ(file[0], 1);
  // Counts the entries in the drive's root directory, where KORVA.CFG must be the only one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drive.root()), {}), 1)
      << "no temporary file left";
}

TEST(WriteNewConfiguration, FailedWriteLeavesTheOldFileAsItWas) {
  DriveC drive;
  const auto old = configurationFile(2, 0);
  drive.writeBytes("KORVA.CFG", old);
  platform::FaultInjectingFileSystem faulty(drive.fs());
  // A write is made to fail with a disk error while the new file is being produced. The old
  // contents can survive this only if the new bytes do not go straight over them.
  faulty.failAt(1, platform::dos::kDiskWrite, platform::Operation::kWrite);
  EXPECT_EQ(platformErrorCode([&] { (void)writeNewConfiguration(faulty, "C:\\KORVA.CFG"); }),
            platform::dos::kDiskWrite);
  EXPECT_EQ(drive.readBytes("KORVA.CFG"), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drive.root()), {}), 1)
      << "no temporary file left";
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// A file system on which files may be read but not opened for writing, as a
// configuration on a read-only mount.
class ReadOnlyFiles final : public platform::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  platform::DosResult<std::unique_ptr<platform::File>> open(std::string_view path,
                                                            platform::OpenMode mode) override {
    // The check comes before the call is passed on, so a refused open never reaches the wrapped
    // file system. Read-write access is refused as well, which means code that only reads must ask
    // for kRead.
    if (mode.access != platform::Access::kRead) return platform::DosStatus(platform::dos::kAccessDenied);
    return FileSystemWrapper::open(path, mode);
  }
};

TEST(ReadOnlyConfiguration, IsStillReadButNeverWritten) {
  DriveC drive;
  const auto file = configurationFile(1, 1);
  drive.writeBytes("KORVA.CFG", file);
  ReadOnlyFiles readOnly(drive.fs());
  auto loaded = loadConfiguration(readOnly, "C:\\KORVA.CFG");
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(readAreaMap(readOnly, "C:\\KORVA.CFG", 3, 1), (std::vector<std::uint8_t>{28}));
  // The refusal, a status returned by open, reaches the caller of saveConfiguration as a thrown
  // DosError.
  EXPECT_EQ(platformErrorCode(
                [&] { saveConfiguration(readOnly, "C:\\KORVA.CFG", loaded->header, loaded->record); }),
            platform::dos::kAccessDenied);
  EXPECT_EQ(drive.readBytes("KORVA.CFG"), file);
}

TEST(SharedConfiguration, LoadsWhileAnotherProgramHoldsTheFileOpen) {
  DriveC drive;
  drive.writeBytes("KORVA.CFG", configurationFile(1, 1));
  // The holder stays open until the end of the test. Under DOS sharing rules a later open that
  // denies writing to others is refused while someone has the file open for writing, so both reads
  // below must use a share mode that allows it.
  auto holder = drive.fs().open("C:\\KORVA.CFG", {platform::Access::kReadWrite, platform::Share::kDenyNone});
  ASSERT_TRUE(holder.ok());
  EXPECT_TRUE(loadConfiguration(drive.fs(), "C:\\KORVA.CFG").ok());
  EXPECT_EQ(readAreaMap(drive.fs(), "C:\\KORVA.CFG", 0, 1), (std::vector<std::uint8_t>{1}));
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

TEST(AreaMapCheck, AFileEndingInsideItsMapsIsRepairedByTheResize) {
  DriveC drive;
  const auto whole = configurationFile(2, 1);
  drive.writeBytes("WHOLE.CFG", whole);
  EXPECT_TRUE(holdsAreaMaps(drive.fs(), "C:\\WHOLE.CFG"));
  auto cut = whole;
  cut.resize(7228 + 2 * 10 + 1);  // maps 0-9 whole, map 10 half there
  drive.writeBytes("KORVA.CFG", cut);
  drive.writeBytes("KORVA.$$$", cut);
  EXPECT_FALSE(holdsAreaMaps(drive.fs(), "C:\\KORVA.CFG"));
  // The new size equals the one in the header, so no map changes its width; the call is made
  // purely to fill in what is missing.
  adjustAreaMaps(drive.fs(), "C:\\KORVA.CFG", "C:\\KORVA.$$$", 2);
  const auto repaired = drive.readBytes("KORVA.$$$");
  ASSERT_EQ(repaired.size(), 7228u + 26 * 2);
  EXPECT_TRUE(holdsAreaMaps(drive.fs(), "C:\\KORVA.$$$"));
  for (std::size_t i = 0; i < 26 * 2; ++i) {
    // The cut left map bytes 0 to 20, the last being the first byte of map 10. From byte 21 on the
    // maps are filled with 0xFF, so areas whose bits were lost end up included.
    EXPECT_EQ(repaired[7228 + i], i <= 20 ? whole[7228 + i] : 0xFF) << "map byte " << i;
  }
}

}  // namespace
}  // namespace korva
