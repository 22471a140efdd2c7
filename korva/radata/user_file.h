// USERS.BBS opened for a task: shared with RemoteAccess (read/write,
// deny-none), read record by record from the start or at a record number,
// and written back at the place a record was read from.  Only whole records
// count: the bytes of an incomplete last record are never read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "korva/radata/record_stream.h"
#include "korva/radata/user_record.h"
#include "platform/file_system.h"

namespace korva::radata {

class UserFile {
 public:
  // Opens the file with DOS open mode 66 (read/write, deny-none).  The
  // failure is the DOS code of the open.
  [[nodiscard]] static platform::DosResult<UserFile> open(platform::FileSystem& fs, std::string_view path);

  UserFile(UserFile&&) noexcept;
  UserFile& operator=(UserFile&&) noexcept;
  ~UserFile();

  // Whole records in the file now: its size div 1016.
  [[nodiscard]] std::uint64_t recordCount();

  // The next record of a pass from the start (or from the last seek); false
  // at the end of the whole records.  Reads in large blocks.
  [[nodiscard]] bool readNext(UserRecord& record);
  // Starts the sequential pass at record n.
  void seekRecord(std::uint64_t n);

  // Record n, read directly (fatal when the file does not hold it whole).
  [[nodiscard]] UserRecord read(std::uint64_t n);
  // Writes all 1016 bytes of record n.
  void write(std::uint64_t n, const UserRecord& record);
  // Writes bytes [offset, offset + length) of the record's 1016 bytes at
  // their place in record n, in one write: a task that changes one field
  // puts back that whole field and nothing else, so what a running node
  // wrote meanwhile to the other fields stays, and the field itself is
  // never left half one version and half the other.  Precondition:
  // offset + length <= 1016 (std::out_of_range otherwise).
  void writeRange(std::uint64_t n, const UserRecord& record, std::size_t offset, std::size_t length);

  // Forces what was written to the disk; a failure is fatal.
  void flush();
  // Closes the file; a failure is fatal.
  void close();

  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  UserFile(std::unique_ptr<platform::File> file, std::string path);

  std::unique_ptr<platform::File> file_;
  std::string path_;
  std::unique_ptr<BlockReader> reader_;
};

}  // namespace korva::radata
