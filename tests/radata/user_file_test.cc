// USERS.BBS through UserFile: whole records only, sequential and direct
// reads, full and partial write-back, the shared open.
#include "korva/radata/user_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "platform/host_file_system.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace korva::radata {
namespace {

// Each test writes USERS.BBS straight to disk, then works on it through UserFile, so the expected
// bytes don't depend on the class under test.
class UserFileTest : public ::testing::Test {
 protected:
  UserFileTest() {
    platform::DriveMap drives;
    // Drive C is the temporary directory, so "C:\\USERS.BBS" and dir / "USERS.BBS" name the same
    // file.
    drives.map('C', dir.path().string());
    fs = std::make_unique<platform::HostFileSystem>(drives);
  }

  static UserRecord user(const std::string& name, std::int32_t uploads) {
    UserRecord r;
    // A non-zero fill gives the fields not set below a recognisable value; decoding it first makes
    // them agree with raw.
    r.raw.fill(0x33);
    r = UserRecord::decode(r.raw);
    r.name.assign(name);
    r.uploads = uploads;
    return r;
  }

  // extraBytes adds a tail of 0x77 after the last record, to imitate a file cut inside a record.
  void writeFile(const std::vector<UserRecord>& users, std::size_t extraBytes = 0) {
    std::vector<std::uint8_t> bytes;
    for (const auto& u : users) {
      const auto b = u.encode();
      bytes.insert(bytes.end(), b.begin(), b.end());
    }
    bytes.insert(bytes.end(), extraBytes, 0x77);
    test::writeFileBytes(dir / "USERS.BBS", bytes);
  }

  // Declared before fs, so the directory outlives the file system that maps it.
  test::TempDir dir{"korva-users"};
  std::unique_ptr<platform::HostFileSystem> fs;
};

TEST_F(UserFileTest, CountsAndReadsOnlyWholeRecords) {
  // A tail of 1015 bytes is one short of a fourth record, the longest that must still not be
  // counted.
  writeFile({user("Ann", 1), user("", 2), user("Cy", 3)}, 1015);
  auto file = UserFile::open(*fs, "C:\\USERS.BBS");
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file->recordCount(), 3u);
  std::vector<std::string> names;
  UserRecord r;
  while (file->readNext(r)) names.push_back(r.name.text());
  EXPECT_EQ(names, (std::vector<std::string>{"Ann", "", "Cy"}));  // an empty name is still a record
  file->close();
}

TEST_F(UserFileTest, SequentialPassOverManyBlocksSeesEveryRecordInOrder) {
  std::vector<UserRecord> users;
  // uploads holds the record's own index, so a skipped, repeated or swapped record shows up as a
  // wrong number.
  for (int i = 0; i < 700; ++i) users.push_back(user("U" + std::to_string(i), i));
  writeFile(users);
  auto file = UserFile::open(*fs, "C:\\USERS.BBS");
  ASSERT_TRUE(file.ok());
  // Starting at record 1 leaves 699 reads, which take expected from 1 to 700.
  file->seekRecord(1);
  UserRecord r;
  int expected = 1;
  while (file->readNext(r)) ASSERT_EQ(r.uploads, expected++);
  // Without this check a pass that stopped early would go unnoticed, since the loop only compares
  // what it was given.
  EXPECT_EQ(expected, 700);
}

TEST_F(UserFileTest, DirectReadAndWriteAtARecordNumber) {
  writeFile({user("Ann", 1), user("Bob", 2), user("Cy", 3)});
  auto file = UserFile::open(*fs, "C:\\USERS.BBS");
  ASSERT_TRUE(file.ok());
  // Record numbers count from 0, so 1 is Bob and 3, read below, is the first past the end.
  UserRecord bob = file->read(1);
  EXPECT_EQ(bob.name.text(), "Bob");
  bob.uploads = 99;
  file->write(1, bob);
  EXPECT_EQ(file->read(1).uploads, 99);
  EXPECT_EQ(file->read(2).name.text(), "Cy");
  EXPECT_THROW((void)file->read(3), platform::DosError);
  file->close();
  const auto bytes = test::readFileBytes(dir / "USERS.BBS");
  // Neither the write in place nor the refused read has made the file longer.
  EXPECT_EQ(bytes.size(), 3 * UserRecord::kSize);
}

TEST_F(UserFileTest, WriteRangePutsBackOneFieldWholeAndNothingElse) {
  writeFile({user("Ann", 1), user("Bob", 2)});
  auto file = UserFile::open(*fs, "C:\\USERS.BBS");
  ASSERT_TRUE(file.ok());
  const UserRecord original = file->read(1);
  // Another program changes the record after it was read ...
  auto changed = test::readFileBytes(dir / "USERS.BBS");
  changed[UserRecord::kSize + 456] = 0x44;
  // Offset 0 holds the name's length, so offset 2 is its second character: "Bob" becomes "BXb" on
  // disk.
  changed[UserRecord::kSize + 2] = 'X';  // inside the name field
  test::writeFileBytes(dir / "USERS.BBS", changed);
  // ... and only the name field (36 bytes at offset 0) goes back, whole.
  UserRecord updated = original;
  updated.name.assign("Bea");
  file->writeRange(1, updated, 0, 36);
  // 1000 + 17 = 1017, one byte beyond the 1016 of a record.
  EXPECT_THROW(file->writeRange(1, updated, 1000, 17), std::out_of_range);
  file->close();
  const auto bytes = test::readFileBytes(dir / "USERS.BBS");
  ASSERT_EQ(bytes.size(), 2 * UserRecord::kSize);
  const auto record =
      UserRecord::decode(std::span(bytes).subspan(UserRecord::kSize, UserRecord::kSize)).value();
  EXPECT_EQ(record.name.text(), "Bea");
  EXPECT_EQ(bytes[UserRecord::kSize + 456], 0x44);
  // Compared with changed, not original: writing the whole stale record back would undo the 0x44
  // at offset 456.
  for (std::size_t k = 36; k < UserRecord::kSize; ++k) {
    EXPECT_EQ(bytes[UserRecord::kSize + k], changed[UserRecord::kSize + k]) << k;
  }
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + UserRecord::kSize, changed.begin()));
}

TEST_F(UserFileTest, OpenIsSharedWithOtherProgramsAndAMissingFileIsItsDosCode) {
  writeFile({user("Ann", 1)});
  // This handle stays open for writing while UserFile opens the same file, so an open that denied
  // sharing would fail.
  auto other = fs->open("C:\\USERS.BBS", {platform::Access::kReadWrite, platform::Share::kDenyNone});
  ASSERT_TRUE(other.ok());
  auto file = UserFile::open(*fs, "C:\\USERS.BBS");
  EXPECT_TRUE(file.ok());
  auto missing = UserFile::open(*fs, "C:\\NONE.BBS");
  ASSERT_FALSE(missing.ok());
  // DOS code 2 is "file not found", returned as a value and not thrown.
  EXPECT_EQ(missing.code(), 2);
}

}  // namespace
}  // namespace korva::radata
