// Block-buffered access to files of fixed-size records and to byte files:
// the file database tasks read and write whole areas, so every transfer to
// the disk is a large block, never one record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/work_crew.h"

namespace korva::radata {

// Reads a file from its current position in blocks.  Every failure of the
// file is fatal (DosError); the caller checks whole-record sizes first.
class BlockReader {
 public:
  BlockReader(platform::File& file, std::size_t blockSize, platform::ErrorTag tag);

  // The next `size` bytes, or an empty span at the end of the file.  A final
  // piece shorter than `size` is returned short.  The span stays valid until
  // the next call.
  [[nodiscard]] std::span<const std::uint8_t> next(std::size_t size);

  // The next record, decoded by its codec; nothing at the end of the file,
  // where a final piece shorter than a record is passed over.
  template <class Record>
  [[nodiscard]] std::optional<Record> nextRecord() {
    return Record::decode(next(Record::kSize));
  }

 private:
  void refill();

  platform::File& file_;
  platform::ErrorTag tag_;
  std::vector<std::uint8_t> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
};

// Appends to a file through a block buffer.  flush() writes the buffer and
// forces the file to the disk; failures are fatal (DosError).
class BlockWriter {
 public:
  BlockWriter(platform::File& file, std::size_t blockSize, platform::ErrorTag tag);
  // Waits for a block still being written (its failure is dropped: the
  // file is being given up).
  ~BlockWriter();
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  void write(std::span<const std::uint8_t> bytes);
  // The next `size` bytes of the file (at most the block size) in the
  // buffer, for the caller to fill before its next call on the writer.
  [[nodiscard]] std::span<std::uint8_t> reserve(std::size_t size);
  // Bytes written so far (buffered or not).
  [[nodiscard]] std::uint64_t written() const { return written_; }
  // Writes what is buffered, then copies the rest of `source` (at most
  // `length` bytes) after it (File::copyFrom).
  void copyFrom(platform::File& source, std::uint64_t length = UINT64_MAX);
  // From now on, each time `step` more bytes have gone to the file, starts
  // their write-back to the disk (File::startWriteBack) without waiting, so
  // that the disk works while the rest is made and flush() has little left
  // to wait for.  Off by default.
  void startWriteBackEvery(std::uint64_t step);
  // From now on each full block goes to the file from a thread of the
  // writer's own while the next one fills, where the file may be written
  // from another thread (File::writesFromAnyThread; elsewhere nothing
  // changes).  The thread starts with the first full block, so a file that
  // never fills one is written by the caller alone.  Blocks go out in
  // order, one at a time.  A block that fails
  // makes the next write, copyFrom, drain or flush throw its error, and no
  // later block is written.
  void writeBehind();
  // Writes what is buffered (no fsync); when it returns, every byte
  // written so far is in the file.
  void drain();
  // Writes what is buffered and forces the file to the disk.
  void flush();

 private:
  struct Behind;
  void startBehind();
  void startBehindNow();
  void handOff();
  void settle();
  void wentOut(std::uint64_t bytes);

  platform::File& file_;
  platform::ErrorTag tag_;
  std::vector<std::uint8_t> buffer_;
  std::unique_ptr<Behind> behind_;
  bool behindWanted_ = false;  // writeBehind() was asked for, and no block has been full yet

  std::size_t used_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t writeBackStep_ = 0;  // 0: no write-back started here
  std::uint64_t writeBackFrom_ = 0;  // file offset of the first byte not yet started
  std::uint64_t notStarted_ = 0;     // bytes gone out since
};

// Reads exactly bytes.size() bytes of `file` at `offset`: in pieces of
// `piece` bytes (the last one shorter) on the crew's workers at once where
// the file allows it (File::readsAtFromAnyThread), else in one read on the
// caller.  `then`, if given, is called for each piece once it is in, with
// the piece, its place in `bytes` and the worker (WorkCrew::run): on the
// worker that read it, while it is still in that processor's caches.  A
// read that fails or ends short is fatal (DosError).
using PieceRead = std::function<void(std::span<const std::uint8_t> piece, std::size_t at, unsigned worker)>;
void readInPieces(platform::File& file, std::uint64_t offset, std::span<std::uint8_t> bytes,
                  std::size_t piece, platform::WorkCrew& crew, platform::ErrorTag tag,
                  const PieceRead& then = {});

// The size of an open file; fatal on failure.
[[nodiscard]] std::uint64_t fileSize(platform::File& file, platform::ErrorTag tag);

}  // namespace korva::radata
