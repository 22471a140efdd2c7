// Rebuilding an area's file database, and the one way a rebuilt area is put
// in place.
//
// A rebuild writes the area's new header, index and (when the descriptions
// are rewritten) description files completely under temporary names beside
// the live ones: HDR\FDB<n>.TMP, IDX\FDB<n>.TMP, TXT\FDB<n>.TMP.  commit()
// forces them to the disk, then writes the switch journal HDR\FDB<n>.JNL (the
// files in the switch and their sizes, with a checksum) and forces it too,
// and only then renames each new file over its live name (a rename replaces
// the old file atomically: there is no moment without a live file).  Last it
// removes the journal.  The temporary files are held open (deny-none) from
// their creation until commit() has forced them to disk, and the journal from
// its creation until it is removed, so another copy of the program starting
// meanwhile sees them in use and leaves the area to this one.
//
// A run that dies anywhere in between leaves the area recoverable:
// - before the journal is complete, the live files are the old ones, whole;
// - once the journal is complete, every new file is whole on disk, so
//   recoverInterruptedRebuilds() finishes the renames (rolls forward).
// recoverInterruptedRebuilds() runs at start-up before any task, so no task
// ever sees an area with files of two generations.
//
// A rebuild works under the area's hold (area_hold.h), taken before the
// area's first read; commit() carries the hold over to the new header file
// before it is renamed into place.
//
// Use (ABC, PACK, KILLHEAD, ADDHEAD, IMPORTALL):
//
//   auto hold = AreaHold::take(files, fileBasePath, n);    // nothing: in use
//   AreaRebuild rebuild(files, fileBasePath, n, AreaRebuild::Descriptions::kRewritten,
//                       IndexRule::kByName, *hold);
//   for (each record r kept, in the new order) {
//     r.descriptionOffset = rebuild.addDescription(bytes);   // kRewritten only
//     rebuild.addRecord(r);                                  // header + index
//   }
//   rebuild.commit();
//
// A rebuild that is destroyed without commit() (an area given up half-way,
// an exception) removes its temporary files and leaves the live ones alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "korva/radata/area_hold.h"
#include "korva/radata/crc.h"
#include "korva/radata/file_database.h"
#include "korva/radata/file_header_record.h"
#include "korva/radata/record_stream.h"
#include "platform/file_system.h"

namespace korva::radata {

class AreaRebuild {
 public:
  enum class Descriptions {
    kKept,       // records keep their descriptionOffset; TXT is not touched
    kRewritten,  // a new description file is written through addDescription
  };

  // Creates the temporary files empty; failures are fatal (DosError).
  // `hold` is the area's hold, which must outlive the rebuild.
  AreaRebuild(platform::FileSystem& files, std::string fileBasePath, unsigned area, Descriptions descriptions,
              IndexRule rule, AreaHold& hold);
  ~AreaRebuild();
  AreaRebuild(const AreaRebuild&) = delete;
  AreaRebuild& operator=(const AreaRebuild&) = delete;

  // Appends text and one zero byte to the new description file; returns the
  // offset of its first byte there.  Only with Descriptions::kRewritten.
  [[nodiscard]] std::uint32_t addDescription(std::span<const std::uint8_t> text);

  // Appends the record to the new header file and makeIndexRecord(record,
  // rule) to the new index file.
  void addRecord(const FileHeaderRecord& record);
  // Appends already encoded header records (a multiple of 194 bytes).
  void addEncodedRecords(std::span<const std::uint8_t> records);
  // Appends one encoded header record with its encoded index record, which
  // the caller made with makeIndexRecord(record, rule) (for tasks that
  // compute the index records in another order than they write them).
  void addEncodedRecord(std::span<const std::uint8_t> header, std::span<const std::uint8_t> index);
  // Appends an encoded header record with its description offset set to
  // `descriptionOffset`, and the index record made from it by the rule,
  // both made in place in the new files' buffers (the keyword checksums
  // through `crcs`).
  void addEncodedRecord(FileHeaderRecord::Encoded header, std::uint32_t descriptionOffset,
                        KeywordCrcCache& crcs);

  // Room for the next `count` records in the new header and index files, for
  // the caller to fill before its next call on the rebuild: each header
  // record whole, with the index record encodeIndexRecord makes of it by the
  // rebuild's rule (for tasks that make many records at once on several
  // threads).  At most kMostReserved records.
  struct RecordRoom {
    std::span<std::uint8_t> headers;
    std::span<std::uint8_t> indexes;
  };
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;
  static constexpr std::size_t kMostReserved = kBlockSize / FileHeaderRecord::kSize;
  [[nodiscard]] RecordRoom reserveRecords(std::size_t count);

  // Appends bytes as they are to one of the new files, for a rebuild that
  // copies whole files (RESTORE from the backups).  With
  // Descriptions::kKept only the header and index files exist.
  void appendRaw(FdbFile kind, std::span<const std::uint8_t> bytes);
  // Appends the rest of `source` (at most `length` bytes) to one of the new
  // files, copied by the file system (in the kernel for host files).
  void copyRaw(FdbFile kind, platform::File& source, std::uint64_t length = UINT64_MAX);

  [[nodiscard]] std::uint64_t recordCount() const { return records_; }

  // Puts the new files in place (see above).  Failures are fatal; the
  // journal then lets the next start finish the switch.
  void commit();

 private:
  struct Output;
  std::unique_ptr<Output> open(FdbFile kind);
  void abandon() noexcept;

  platform::FileSystem& files_;
  std::string fileBasePath_;
  unsigned area_;
  Descriptions descriptions_;
  IndexRule rule_;
  AreaHold& hold_;
  std::unique_ptr<Output> header_;
  std::unique_ptr<Output> index_;
  std::unique_ptr<Output> text_;
  std::unique_ptr<platform::File> journal_;  // held from its creation until removed
  std::uint64_t records_ = 0;
  bool journalStarted_ = false;
  bool committed_ = false;
};

// The name of an area's switch journal, HDR\FDB<n>.JNL.
[[nodiscard]] std::string rebuildJournalName(std::string_view fileBasePath, unsigned area);

// Finishes or undoes every switch that a run left unfinished, under the file
// database directory: a whole journal is rolled forward (the remaining new
// files renamed into place), a torn one rolled back (its temporary files
// removed; the live files are the old ones).  Each area so handled gets one
// line through `log`.  An area whose journal or temporary files another open
// holds (a compatibility-mode open fails with 32) is a rebuild in progress
// in another copy: it is left alone, without a log line.  The journal is
// held in compatibility mode while its area is handled, so two copies never
// handle one area together.  Returns the number of areas handled.
std::size_t recoverInterruptedRebuilds(platform::FileSystem& files, std::string_view fileBasePath,
                                       const std::function<void(std::string_view)>& log);

}  // namespace korva::radata
