#include "korva/radata/record_stream.h"

#include <algorithm>
#include <cstring>

namespace korva::radata {

BlockReader::BlockReader(platform::File& file, std::size_t blockSize, std::string tag)
    : file_(file), tag_(std::move(tag)), buffer_(blockSize) {}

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

BlockWriter::BlockWriter(platform::File& file, std::size_t blockSize, std::string tag)
    : file_(file), tag_(std::move(tag)), buffer_(blockSize) {}

void BlockWriter::write(std::span<const std::uint8_t> bytes) {
  // An empty span may carry no pointer at all, which memcpy must not get.
  if (bytes.empty()) return;
  written_ += bytes.size();
  if (used_ + bytes.size() > buffer_.size()) {
    drain();
    if (bytes.size() >= buffer_.size()) {
      file_.writeAll(bytes, tag_);
      wentOut(bytes.size());
      return;
    }
  }
  std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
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

std::uint64_t fileSize(platform::File& file, std::string_view tag) { return file.size().orThrow(tag); }

}  // namespace korva::radata
