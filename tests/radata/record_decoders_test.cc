// Every fixed-layout record of the RemoteAccess files: a whole record
// decodes, a record one byte short is refused as a value, and both decoding
// forms agree.  The block reader hands out whole records only.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "korva/radata/config_ra.h"
#include "korva/radata/file_area_record.h"
#include "korva/radata/file_header_record.h"
#include "korva/radata/file_index_record.h"
#include "korva/radata/hudson_records.h"
#include "korva/radata/message_area_record.h"
#include "korva/radata/record_stream.h"
#include "korva/radata/user_record.h"
#include "platform/host_file_system.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace korva::radata {
namespace {

struct DecodeCase {
  std::string record;
  std::size_t size = 0;
  // Whether decode() of the bytes gives a record.
  std::function<bool(std::span<const std::uint8_t>)> decodes;
  // Whether decode() of the bytes gives the record the whole-record form
  // gives of their first size bytes, encoding back to those bytes.
  std::function<bool(std::span<const std::uint8_t>)> formsAgree;
  // Encodes a default record into `out`.
  std::function<void(std::span<std::uint8_t>)> encodeInto;
};

template <class Record>
DecodeCase caseOf(std::string name) {
  return {std::move(name), Record::kSize,
          [](std::span<const std::uint8_t> bytes) { return Record::decode(bytes).has_value(); },
          [](std::span<const std::uint8_t> bytes) {
            const auto some = Record::decode(bytes);
            // CONFIG.RA's record is too big for the stack of a test thread.
            auto whole = std::make_unique<std::array<std::uint8_t, Record::kSize>>();
            std::copy_n(bytes.begin(), Record::kSize, whole->begin());
            const auto again = std::make_unique<Record>(Record::decode(*whole));
            return some && *some == *again && again->encode() == *whole;
          },
          [](std::span<std::uint8_t> out) { Record{}.encode(out); }};
}

std::vector<DecodeCase> allRecords() {
  return {caseOf<ConfigRaRecord>("CONFIG.RA"),          caseOf<FileAreaRecord>("FILES.RA"),
          caseOf<MessageAreaRecord>("MESSAGES.RA"),     caseOf<FileHeaderRecord>("FDB header"),
          caseOf<FileIndexRecord>("FDB index"),         caseOf<UserRecord>("USERS.BBS"),
          caseOf<MessageInfoRecord>("MSGINFO.BBS"),     caseOf<MessageIndexRecord>("MSGIDX.BBS"),
          caseOf<MessageToIndexRecord>("MSGTOIDX.BBS"), caseOf<MessageHeaderRecord>("MSGHDR.BBS"),
          caseOf<MessageTextRecord>("MSGTXT.BBS")};
}

// Bytes every record type carries through unchanged: counted-string
// lengths within their capacities wherever a field lies.
std::vector<std::uint8_t> recordBytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i % 5);
  return bytes;
}

TEST(RecordDecoders, WholeRecordDecodesAndOneByteShortIsRefused) {
  for (const DecodeCase& c : allRecords()) {
    SCOPED_TRACE(c.record);
    const auto bytes = recordBytes(c.size + 1);
    const std::span<const std::uint8_t> all(bytes);
    EXPECT_TRUE(c.decodes(all.first(c.size)));
    EXPECT_TRUE(c.formsAgree(all.first(c.size)));
    // Bytes behind the record are not read.
    EXPECT_TRUE(c.decodes(all));
    EXPECT_TRUE(c.formsAgree(all));
    EXPECT_FALSE(c.decodes(all.first(c.size - 1)));
    EXPECT_FALSE(c.decodes(all.first(1)));
    EXPECT_FALSE(c.decodes({}));
  }
}

TEST(RecordDecoders, EncodingIntoAShortBufferIsAProgrammingError) {
  for (const DecodeCase& c : allRecords()) {
    SCOPED_TRACE(c.record);
    std::vector<std::uint8_t> out(c.size - 1);
    EXPECT_THROW(c.encodeInto(out), std::length_error);
    out.resize(c.size);
    EXPECT_NO_THROW(c.encodeInto(out));
  }
}

TEST(RecordDecoders, IndexedFieldsAreTheFieldsOfTheWholeRecord) {
  FileHeaderRecord h;
  h.name.assign("ARC.ZIP");
  h.uploadDate = 0x01020304;
  h.keywords[2].assign("GAMES");
  h.descriptionOffset = 77;
  const auto bytes = h.encode();
  const auto f = FileHeaderRecord::decodeIndexedFields(bytes);
  EXPECT_EQ(f.name, h.name);
  EXPECT_EQ(f.uploadDate, h.uploadDate);
  EXPECT_EQ(f.keywords, h.keywords);
  EXPECT_EQ(f.descriptionOffset, 77u);
}

TEST(BlockReaderRecords, AFileCutMidRecordEndsAtItsLastWholeRecord) {
  test::TempDir dir;
  std::vector<std::uint8_t> bytes;
  for (const char* name : {"ONE.ZIP", "TWO.ZIP"}) {
    FileIndexRecord r;
    r.name.assign(name);
    const auto encoded = r.encode();
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  }
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, FileIndexRecord::kSize - 1}) {
    SCOPED_TRACE(cut);
    std::vector<std::uint8_t> file = bytes;
    file.resize(bytes.size() + cut, 0x41);
    test::writeFileBytes(dir / "FDB1.IDX", file);
    platform::DriveMap drives;
    drives.map('C', dir.path().string());
    platform::HostFileSystem files(drives);
    auto opened = files.open("C:\\FDB1.IDX", {platform::Access::kRead, platform::Share::kDenyNone})
                      .orThrow("test:open");
    // A block that ends inside a record: the record is joined across it.
    BlockReader reader(*opened, 3 * FileIndexRecord::kSize / 2, "test:read");
    const auto first = reader.nextRecord<FileIndexRecord>();
    const auto second = reader.nextRecord<FileIndexRecord>();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->name.text(), "ONE.ZIP");
    EXPECT_EQ(second->name.text(), "TWO.ZIP");
    EXPECT_FALSE(reader.nextRecord<FileIndexRecord>());
    EXPECT_FALSE(reader.nextRecord<FileIndexRecord>());
  }
}

}  // namespace
}  // namespace korva::radata
