#include "korva/radata/record_stream.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace korva::radata {

BlockReader::BlockReader(platform::File& file, std::size_t blockSize, platform::ErrorTag tag)
    : file_(file), tag_(tag), buffer_(blockSize) {}

void BlockReader::refill() {
  // Keep the unread tail at the front, then fill the rest.
  const std::size_t left = end_ - begin_;
  if (left && begin_) std::memmove(buffer_.data(), buffer_.data() + begin_, left);
  begin_ = 0;
  end_ = left;
  while (!atEnd_ && end_ < buffer_.size()) {
    const std::size_t n = file_.read(std::span(buffer_).subspan(end_)).orThrow(tag_);
    if (n == 0) atEnd_ = true;
    end_ += n;
  }
}

std::span<const std::uint8_t> BlockReader::next(std::size_t size) {
  if (size > buffer_.size()) buffer_.resize(size);
  if (end_ - begin_ < size) refill();
  const std::size_t n = std::min(size, end_ - begin_);
  auto out = std::span<const std::uint8_t>(buffer_).subspan(begin_, n);
  begin_ += n;
  return out;
}

// The thread that writes the blocks handed off to it, one at a time, and
// the one block it holds.  Everything it shares with the caller is guarded
// by `mutex`; the writer's own fields (the file, the write-back counts) are
// touched by one side only while a block is out, the other side waiting.
struct BlockWriter::Behind {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::uint8_t> block;
  std::size_t size = 0;
  bool busy = false;  // `block` is being written
  bool stop = false;
  std::exception_ptr failure;
  std::thread thread;
};

BlockWriter::BlockWriter(platform::File& file, std::size_t blockSize, platform::ErrorTag tag)
    : file_(file), tag_(tag), buffer_(blockSize) {}

BlockWriter::~BlockWriter() {
  if (!behind_) return;
  {
    std::lock_guard lock(behind_->mutex);
    behind_->stop = true;
  }
  behind_->changed.notify_all();
  behind_->thread.join();
}

void BlockWriter::writeBehind() {
  if (behind_ || !file_.writesFromAnyThread()) return;
  // The thread starts with the first full block: a file that never fills
  // one (most areas of a board) is written by the caller, without one.
  behindWanted_ = true;
}

void BlockWriter::startBehindNow() {
  behindWanted_ = false;
  behind_ = std::make_unique<Behind>();
  behind_->block.resize(buffer_.size());
  try {
    startBehind();
  } catch (const std::system_error&) {
    behind_.reset();  // no thread to be had: the caller writes its blocks itself
  }
}

void BlockWriter::startBehind() {
  behind_->thread = std::thread([this, behind = behind_.get()] {
    std::unique_lock lock(behind->mutex);
    for (;;) {
      behind->changed.wait(lock, [&] { return behind->busy || behind->stop; });
      // A block handed off is written even when the writer is going: the
      // caller waits for it anyway.
      if (!behind->busy) return;
      lock.unlock();
      std::exception_ptr failure;
      try {
        file_.writeAll(std::span(behind->block).first(behind->size), tag_);
        wentOut(behind->size);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      behind->failure = failure;
      behind->busy = false;
      behind->changed.notify_all();
      if (failure) return;
    }
  });
}

// Waits until no block is out; throws the failure of one that was.
void BlockWriter::settle() {
  if (!behind_) return;
  std::unique_lock lock(behind_->mutex);
  behind_->changed.wait(lock, [&] { return !behind_->busy; });
  if (behind_->failure) std::rethrow_exception(behind_->failure);
}

// Passes the buffer on to be written: to the thread when there is one
// (the caller goes on filling the block it gets back), else at once.
void BlockWriter::handOff() {
  if (used_ == 0) return;
  if (behindWanted_) startBehindNow();
  if (!behind_) {
    drain();
    return;
  }
  settle();
  {
    std::lock_guard lock(behind_->mutex);
    std::swap(buffer_, behind_->block);
    behind_->size = used_;
    behind_->busy = true;
  }
  used_ = 0;
  behind_->changed.notify_all();
}

void BlockWriter::write(std::span<const std::uint8_t> bytes) {
  // An empty span may carry no pointer at all, which memcpy must not get.
  if (bytes.empty()) return;
  if (used_ + bytes.size() > buffer_.size()) {
    if (bytes.size() >= buffer_.size()) {
      drain();
      file_.writeAll(bytes, tag_);
      written_ += bytes.size();
      wentOut(bytes.size());
      return;
    }
    handOff();
  }
  written_ += bytes.size();
  std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

std::span<std::uint8_t> BlockWriter::reserve(std::size_t size) {
  if (size > buffer_.size()) throw std::length_error("block writer: reserve beyond the block size");
  if (used_ + size > buffer_.size()) handOff();
  const auto out = std::span(buffer_).subspan(used_, size);
  used_ += size;
  written_ += size;
  return out;
}

void BlockWriter::copyFrom(platform::File& source, std::uint64_t length) {
  drain();
  const std::uint64_t copied = file_.copyFrom(source, length).orThrow(tag_);
  written_ += copied;
  wentOut(copied);
}

void BlockWriter::startWriteBackEvery(std::uint64_t step) {
  drain();
  writeBackStep_ = step;
  writeBackFrom_ = file_.position().orThrow(tag_);
  notStarted_ = 0;
}

void BlockWriter::wentOut(std::uint64_t bytes) {
  if (writeBackStep_ == 0) return;
  notStarted_ += bytes;
  if (notStarted_ < writeBackStep_) return;
  file_.startWriteBack(writeBackFrom_, notStarted_);
  writeBackFrom_ += notStarted_;
  notStarted_ = 0;
}

void BlockWriter::drain() {
  settle();
  if (used_ == 0) return;
  file_.writeAll(std::span(buffer_).first(used_), tag_);
  const std::size_t out = used_;
  used_ = 0;
  wentOut(out);
}

void BlockWriter::flush() {
  drain();
  file_.flush().orThrow(tag_);
}

void readInPieces(platform::File& file, std::uint64_t offset, std::span<std::uint8_t> bytes,
                  std::size_t piece, platform::WorkCrew& crew, platform::ErrorTag tag,
                  const PieceRead& then) {
  const std::size_t pieces = bytes.empty() ? 0 : (bytes.size() + piece - 1) / piece;
  auto pieceAt = [&](std::size_t k) {
    return bytes.subspan(k * piece, std::min(piece, bytes.size() - k * piece));
  };
  if (!file.readsAtFromAnyThread()) {
    file.readExactAt(offset, bytes, tag);
    if (then) crew.run(pieces, [&](std::size_t k, unsigned worker) { then(pieceAt(k), k * piece, worker); });
    return;
  }
  crew.run(pieces, [&](std::size_t k, unsigned worker) {
    const auto bytesOfPiece = pieceAt(k);
    file.readExactAt(offset + k * piece, bytesOfPiece, tag);
    if (then) then(bytesOfPiece, k * piece, worker);
  });
}

std::uint64_t fileSize(platform::File& file, platform::ErrorTag tag) { return file.size().orThrow(tag); }

}  // namespace korva::radata
