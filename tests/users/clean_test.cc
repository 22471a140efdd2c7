// CLEAN: the letter case of every location, the byte at offset 422, and
// nothing else of USERS.BBS, also while a node writes to the file.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "encoding/bytes.h"
#include "korva/radata/user_record.h"
#include "korva/users/location_case.h"
#include "platform/file_system_wrapper.h"
#include "support/board_run.h"
#include "support/file_bytes.h"

namespace korva::users {
namespace {

using test::anyLineHas;
using test::BoardRun;

// Offsets below are relative to the start of a record, so byte k of record i stands at i * kRecord
// + k in the file.
constexpr std::size_t kRecord = radata::UserRecord::kSize;
// The field opens with a length byte at 36, and its text takes up to 25 bytes, 37 to 61.
constexpr std::size_t kLocationFirst = 36;
constexpr std::size_t kLocationEnd = 62;  // one past the last byte of the field
constexpr std::size_t kMark = 422;
constexpr std::size_t kCalls = 456;

// In the expected results a word starts at the first byte or after a blank or comma; an apostrophe
// or hyphen starts none. The byte after a separator uses up the capital even when it is a blank
// itself. That is why "a  b" keeps its small b, while in "  lead" the first blank counts as the
// start and the second one gives the L its capital.
TEST(TidyLocation, FirstLettersOfWordsInCapitalsTheRestSmall) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"NEW YORK, NY", "New York, Ny"},
      {"st. louis,mo", "St. Louis,Mo"},
      {"a  b", "A  b"},  // the second blank takes the capital
      {"", ""},
      {"x", "X"},
      {"  lead", "  Lead"},
      {"o'HARE-FIELD", "O'hare-field"},
      {"k\x84LN 3RD", "K\x84ln 3rd"},  // only A-Z and a-z change
      {"a,b,c", "A,B,C"},
      {"end ", "End "},
  };
  for (const auto& c : cases) EXPECT_EQ(tidyLocation(c.in), c.out) << c.in;
  // The cut drops just the trailing blank, so this text ends in a letter at the full 25 bytes.
  const std::string full = "SAN FRANCISCO BAY AREA CA ";  // 26: cut to the field's 25 below
  EXPECT_EQ(tidyLocation(full.substr(0, 25)), "San Francisco Bay Area Ca");
  // Here the 25th byte is a separator with nothing after it to capitalise.
  EXPECT_EQ(tidyLocation("TWENTY FIVE CHARS ENDING "), "Twenty Five Chars Ending ");
}

// Records full of random bytes with chosen locations; bytes behind each
// location's length are random too.
std::vector<std::uint8_t> randomUserFile(const std::vector<std::string>& locations, std::size_t tail) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 rng(42);
  std::vector<std::uint8_t> bytes(locations.size() * kRecord + tail);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  for (std::size_t i = 0; i < locations.size(); ++i) {
    const std::size_t at = i * kRecord + kLocationFirst;
    // Nothing checks the length here: a location of more than 25 bytes would run past its field
    // into the bytes that follow.
    bytes[at] = static_cast<std::uint8_t>(locations[i].size());
    std::copy(locations[i].begin(), locations[i].end(), bytes.begin() + at + 1);
  }
  return bytes;
}

TEST(Clean, RewritesOnlyTheLocationAndTheMarkOfEveryRecord) {
  BoardRun run;
  const std::vector<std::string> locations = {
      "NEW YORK, NY", "st. louis,mo", "", "a  b", "TWENTY FIVE CHARS ENDING ", "already Tidy"};
  const auto users = run.hostPath(run.board.generated().usersBbs);
  // The 300 bytes at the end are random as well, and the comparison below expects them back
  // unchanged.
  const auto before = randomUserFile(locations, 300);  // and an incomplete last record
  test::writeFileBytes(users, before);

  ASSERT_EQ(run.run({"CLEAN"}), 0);
  EXPECT_TRUE(anyLineHas(run.korvaLogLines(), "(CLEAN) User records cleaned"));

  const auto after = test::readFileBytes(users);
  // The sizes must agree before the loop indexes both buffers with the same position.
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t at = 0; at < before.size(); ++at) {
    const std::size_t offset = at % kRecord;
    // False for the tail, so bytes there are compared even where their offset falls within the
    // location or on the mark.
    const bool wholeRecord = at < locations.size() * kRecord;
    if (wholeRecord && offset >= kLocationFirst && offset < kLocationEnd) continue;
    if (wholeRecord && offset == kMark) continue;
    ASSERT_EQ(after[at], before[at]) << "byte " << offset << " of record " << at / kRecord;
  }
  for (std::size_t i = 0; i < locations.size(); ++i) {
    SCOPED_TRACE(locations[i]);
    const auto record = radata::UserRecord::decode(std::span(after).subspan(i * kRecord, kRecord)).value();
    EXPECT_EQ(record.location.text(), tidyLocation(locations[i]));
    EXPECT_EQ(after[i * kRecord + kMark], ':');
    // Bytes behind the location's length stay as they were.
    for (std::size_t k = kLocationFirst + 1 + locations[i].size(); k < kLocationEnd; ++k)
      EXPECT_EQ(after[i * kRecord + k], before[i * kRecord + k]) << k;
  }
  // Literal results for two records, since the loop above takes its expectation from tidyLocation
  // itself.
  EXPECT_EQ(radata::UserRecord::decode(std::span(after).first(kRecord)).value().location.text(),
            "New York, Ny");
  EXPECT_EQ(radata::UserRecord::decode(std::span(after).subspan(kRecord, kRecord)).value().location.text(),
            "St. Louis,Mo");
}

TEST(Clean, AnEmptyUserFileStaysEmptyAndTheTaskStillLogs) {
  BoardRun run;
  const auto users = run.hostPath(run.board.generated().usersBbs);
  test::writeFileBytes(users, {});
  ASSERT_EQ(run.run({"CLEAN"}), 0);
  EXPECT_TRUE(anyLineHas(run.korvaLogLines(), "(CLEAN) User records cleaned"));
  EXPECT_EQ(std::filesystem::file_size(users), 0u);
}

TEST(Clean, AMissingUserFileEndsTheRunThroughTheErrorReport) {
  BoardRun run;
  std::filesystem::remove(run.hostPath(run.board.generated().usersBbs));
  // Exit code 3 goes with the report, whose error code 2 is the DOS number for a file not found.
  ASSERT_EQ(run.run({"CLEAN"}), 3);
  EXPECT_FALSE(anyLineHas(run.korvaLogLines(), "(CLEAN) User records cleaned"));
  const std::string report = test::readFileText(run.board.hostRoot() / "KORVA.ERR");
  EXPECT_NE(report.find("Error Code     : 2\r\n"), std::string::npos) << report;
  // The failed run must not leave a newly created user file behind.
  EXPECT_FALSE(run.hostExists(run.board.generated().usersBbs));
}

// Plays a RemoteAccess node that writes `patch` at `offset` of each user
// record just after the clean-up has read it.
class NodeWritingFileSystem final : public platform::FileSystemWrapper {
 public:
  NodeWritingFileSystem(platform::FileSystem& inner, std::filesystem::path hostUsers, std::size_t offset,
                        std::string patch)
      : FileSystemWrapper(inner),
        hostUsers_(std::move(hostUsers)),
        offset_(offset),
        patch_(std::move(patch)) {}

  platform::DosResult<std::unique_ptr<platform::File>> open(std::string_view path,
                                                            platform::OpenMode mode) override {
    // The real open comes first, so a failure is handed on as it is, and files other than
    // USERS.BBS are returned unwrapped.
    auto opened = inner().open(path, mode);
    if (!opened || path.find("USERS.BBS") == std::string_view::npos) return opened;
    return std::unique_ptr<platform::File>(
        std::make_unique<NodeFile>(std::move(opened.value()), hostUsers_, offset_, patch_));
  }

 private:
  class NodeFile final : public platform::FileWrapper {
   public:
    NodeFile(std::unique_ptr<platform::File> inner, std::filesystem::path host, std::size_t offset,
             std::string patch)
        : FileWrapper(std::move(inner)), host_(std::move(host)), offset_(offset), patch_(std::move(patch)) {}
    platform::DosResult<std::size_t> read(std::span<std::uint8_t> buf) override {
      // Taken before the read, which moves the position on to the next record.
      const auto at = position();
      auto n = FileWrapper::read(buf);
      // Only a successful read of one whole record from a record boundary sets off the node; a
      // short read of an incomplete last record does not.
      if (n && at && *n == kRecord && at.value() % kRecord == 0) {
        // Opening for both in and out keeps the file's contents, where out alone would truncate
        // it. The stream closes at the end of this block, so the patch is written before the
        // caller gets its buffer, which still holds the old bytes.
        std::fstream node(host_, std::ios::in | std::ios::out | std::ios::binary);
        node.seekp(static_cast<std::streamoff>(at.value() + offset_));
        node.write(patch_.data(), static_cast<std::streamsize>(patch_.size()));
      }
      return n;
    }

   private:
    std::filesystem::path host_;
    std::size_t offset_;
    std::string patch_;
  };

  std::filesystem::path hostUsers_;
  std::size_t offset_;
  std::string patch_;
};

// The calls field lies outside the location and the mark. A clean-up that wrote the whole record
// back from its buffer would replace the node's 12345 with the old random value.
TEST(Clean, ChangesThatANodeMakesMeanwhileToOtherFieldsSurvive) {
  BoardRun run;
  const auto users = run.hostPath(run.board.generated().usersBbs);
  const std::vector<std::string> locations = {"BOSTON", "paris", "OSLO, NORWAY"};
  test::writeFileBytes(users, randomUserFile(locations, 0));
  // The bytes 39 30 are 0x3039 with the low byte first, which is 12345. The explicit length 4
  // keeps the two NULs, at which a plain C string would end.
  NodeWritingFileSystem node(run.files(), users, kCalls, std::string("\x39\x30\0\0", 4));  // 12345
  ASSERT_EQ(run.runWords({run.configPath(), "CLEAN"}, node), 0);

  const auto records = test::readRecords<radata::UserRecord>(users);
  ASSERT_EQ(records.size(), 3u);
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].calls, 12345) << "record " << i;
    EXPECT_EQ(records[i].location.text(), tidyLocation(locations[i]));
    EXPECT_EQ(records[i].cleanedMark, ':');
  }
}

// Either writer may win, but length and text must come from the same one. Were the text written
// without its length byte, the second record would keep the node's length 5 before "Miami Beach"
// and read as "Miami".
TEST(Clean, ALocationThatANodeRewritesMeanwhileIsNeverLeftHalfAndHalf) {
  BoardRun run;
  const auto users = run.hostPath(run.board.generated().usersBbs);
  const std::vector<std::string> locations = {"BOSTON", "MIAMI BEACH"};
  test::writeFileBytes(users, randomUserFile(locations, 0));
  // The node moves every user to PARIS (length 5) after the record was read.
  NodeWritingFileSystem node(run.files(), users, kLocationFirst, std::string("\x05PARIS", 6));
  ASSERT_EQ(run.runWords({run.configPath(), "CLEAN"}, node), 0);

  const auto records = test::readRecords<radata::UserRecord>(users);
  ASSERT_EQ(records.size(), 2u);
  for (std::size_t i = 0; i < records.size(); ++i) {
    // The mark is expected whichever location stands, because the node's six bytes do not reach
    // it.
    const std::string location = records[i].location.text();
    EXPECT_TRUE(location == "PARIS" || location == tidyLocation(locations[i]))
        << "record " << i << " ends with the location '" << location << "'";
    EXPECT_EQ(records[i].cleanedMark, ':');
  }
}

TEST(Clean, ARecordAlreadyCleanIsNotWrittenAtAll) {
  BoardRun run;
  const auto users = run.hostPath(run.board.generated().usersBbs);
  auto bytes = randomUserFile({"Boston", "Paris"}, 0);
  // The marks are random until set here, and both conditions are needed: a tidy location and a
  // mark already in place.
  for (std::size_t i = 0; i < 2; ++i) bytes[i * kRecord + kMark] = ':';
  test::writeFileBytes(users, bytes);
  // A node that rewrites the location after each read: with nothing to tidy,
  // the node's location stays.
  NodeWritingFileSystem node(run.files(), users, kLocationFirst, std::string("\x04Oslo", 5));
  ASSERT_EQ(run.runWords({run.configPath(), "CLEAN"}, node), 0);
  // A write of the location from the buffer would bring back "Boston" or "Paris", so "Oslo" shows
  // that none took place.
  for (const auto& record : test::readRecords<radata::UserRecord>(users))
    EXPECT_EQ(record.location.text(), "Oslo");
  EXPECT_TRUE(anyLineHas(run.korvaLogLines(), "(CLEAN) User records cleaned"));
}

}  // namespace
}  // namespace korva::users
