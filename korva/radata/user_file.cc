/*
 * Reads and writes fixed-size user records through one file handle, whose position the sequential
 * pass and the direct accesses share. The pass runs through a block reader that is made on demand
 * and reads ahead of the record it returns. Seeking, direct reads and writes therefore drop that
 * reader before they move the position, and the next sequential read starts a new one there.
 */
#include "korva/radata/user_file.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace korva::radata {
namespace {

// 256 records a block: one sequential pass moves about a quarter of a
// megabyte per read.
constexpr std::size_t kBlockRecords = 256;

constexpr platform::OpenMode kShared{platform::Access::kReadWrite, platform::Share::kDenyNone};

}  // namespace

UserFile::UserFile(std::unique_ptr<platform::File> file, std::string path)
    : file_(std::move(file)), path_(std::move(path)) {}
// The reader refers to the heap-held file, not to this object, so a pass survives the move.
UserFile::UserFile(UserFile&&) noexcept = default;
UserFile& UserFile::operator=(UserFile&&) noexcept = default;
UserFile::~UserFile() = default;

platform::DosResult<UserFile> UserFile::open(platform::FileSystem& fs, std::string_view path) {
  auto opened = fs.open(path, kShared);
  if (!opened) return platform::DosStatus(opened.code());
  return UserFile(std::move(opened.value()), std::string(path));
}

std::uint64_t UserFile::recordCount() {
  return fileSize(*file_, "radata/user_file:size") / UserRecord::kSize;
}

void UserFile::seekRecord(std::uint64_t n) {
  reader_.reset();
  file_->seek(n * UserRecord::kSize).orThrow("radata/user_file:seek-in-seek-record");
}

bool UserFile::readNext(UserRecord& record) {
  // A new reader starts at the file's current position: after read(4) or write(4, ...) the pass
  // goes on with record 5.
  if (!reader_)
    reader_ = std::make_unique<BlockReader>(*file_, kBlockRecords * UserRecord::kSize,
                                            platform::ErrorTag("radata/user_file:read-in-read-next"));
  auto next = reader_->nextRecord<UserRecord>();
  if (!next) return false;
  record = *next;
  return true;
}

UserRecord UserFile::read(std::uint64_t n) {
  reader_.reset();
  file_->seek(n * UserRecord::kSize).orThrow("radata/user_file:seek-in-read");
  std::array<std::uint8_t, UserRecord::kSize> bytes{};
  file_->readExact(bytes, "radata/user_file:read-in-read");
  return UserRecord::decode(bytes);
}

void UserFile::write(std::uint64_t n, const UserRecord& record) {
  reader_.reset();
  file_->seek(n * UserRecord::kSize).orThrow("radata/user_file:seek-in-write");
  const auto bytes = record.encode();
  file_->writeAll(bytes, "radata/user_file:write-in-write");
}

void UserFile::writeRange(std::uint64_t n, const UserRecord& record, std::size_t offset, std::size_t length) {
  // Subtracting after the first test avoids a sum that could wrap: at offset 1000, length 16
  // passes and 17 throws.
  if (offset > UserRecord::kSize || length > UserRecord::kSize - offset)
    throw std::out_of_range("user record range beyond 1016 bytes");
  if (length == 0) return;
  reader_.reset();
  const auto bytes = record.encode();
  // This leaves the position inside record n, so call seekRecord() before the next readNext().
  file_->seek(n * UserRecord::kSize + offset).orThrow("radata/user_file:seek-in-write-range");
  file_->writeAll(std::span(bytes).subspan(offset, length), "radata/user_file:write-in-write-range");
}

void UserFile::flush() {
  if (file_) file_->flush().orThrow("radata/user_file:flush");
}

void UserFile::close() {
  // The reader holds a reference to the file, so it goes first.
  reader_.reset();
  if (file_) file_->close().orThrow("radata/user_file:close");
  file_.reset();
}

}  // namespace korva::radata
