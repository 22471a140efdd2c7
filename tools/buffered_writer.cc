/*
 * Gathers small writes in memory and passes them to a binary file in blocks. A write error stays
 * set in the stream, so it is tested once, in close(), for all earlier blocks. A caller that must
 * know of a failure calls close() itself, because the destructor swallows the exception.
 */
#include "tools/buffered_writer.h"

#include <stdexcept>

namespace korva::fixture {

BufferedWriter::BufferedWriter(const std::filesystem::path& path, std::size_t bufferSize)
    : path_(path), out_(path, std::ios::binary | std::ios::trunc), capacity_(bufferSize) {
  if (!out_) throw std::runtime_error("cannot create " + path.string());
  buffer_.reserve(capacity_);
}

BufferedWriter::~BufferedWriter() {
  if (!closed_) {
    try {
      close();
    } catch (...) {
      // A destructor cannot report; callers that care call close().
    }
  }
}

void BufferedWriter::write(std::span<const std::uint8_t> bytes) {
  if (buffer_.size() + bytes.size() > capacity_) flush();
  // The flush above has emptied the buffer by now, so a block this large goes straight to the file
  // without overtaking earlier bytes.
  if (bytes.size() >= capacity_) {
    out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    written_ += bytes.size();
    return;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void BufferedWriter::write(std::string_view text) {
  write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void BufferedWriter::put(std::uint8_t byte) {
  if (buffer_.size() + 1 > capacity_) flush();
  buffer_.push_back(byte);
}

void BufferedWriter::flush() {
  if (buffer_.empty()) return;
  out_.write(reinterpret_cast<const char*>(buffer_.data()), static_cast<std::streamsize>(buffer_.size()));
  written_ += buffer_.size();
  buffer_.clear();
}

void BufferedWriter::close() {
  if (closed_) return;
  // Set before the flush, so that after a throw the destructor does not close again.
  closed_ = true;
  flush();
  out_.close();
  if (!out_) throw std::runtime_error("write failed on " + path_.string());
}

void writeWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  // One byte of room beyond the content keeps write() on its buffered path.
  BufferedWriter w(path, bytes.size() + 1);
  w.write(bytes);
  w.close();
}

void writeWholeFile(const std::filesystem::path& path, std::string_view text) {
  writeWholeFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace korva::fixture
