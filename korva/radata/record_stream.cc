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

namespace {

// Write-back is asked for once this much has been written since the last
// time: often enough to keep the disk busy, seldom enough that the calls
// cost nothing beside the writes.
constexpr std::uint64_t kWriteBackStep = 8 << 20;

}  // namespace

BlockWriter::BlockWriter(platform::File& file, std::size_t blockSize, std::string tag, WriteBack writeBack)
    : file_(file), tag_(std::move(tag)), buffer_(blockSize), writeBack_(writeBack) {}

void BlockWriter::askWriteBack(std::uint64_t bytes) {
  if (writeBack_ != WriteBack::kAsWritten) return;
  notSent_ += bytes;
  if (notSent_ < kWriteBackStep) return;
  file_.startWriteBack();
  notSent_ = 0;
}

void BlockWriter::write(std::span<const std::uint8_t> bytes) {
  // An empty span may carry no pointer at all, which memcpy must not get.
  if (bytes.empty()) return;
  written_ += bytes.size();
  if (used_ + bytes.size() > buffer_.size()) {
    const std::size_t drained = used_;
    drain();
    askWriteBack(drained);
    if (bytes.size() >= buffer_.size()) {
      file_.writeAll(bytes, tag_);
      askWriteBack(bytes.size());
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
  askWriteBack(copied);
}

void BlockWriter::drain() {
  if (used_ == 0) return;
  file_.writeAll(std::span(buffer_).first(used_), tag_);
  used_ = 0;
}

void BlockWriter::flush() {
  drain();
  file_.flush().orThrow(tag_);
}

std::uint64_t fileSize(platform::File& file, std::string_view tag) { return file.size().orThrow(tag); }

}  // namespace korva::radata
