// Large buffered writes for the generator: boards of a million records are
// written in blocks, not record by record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string_view>
#include <vector>

namespace korva::fixture {

class BufferedWriter {
 public:
  // Creates (or empties) the file; throws std::runtime_error when it cannot.
  explicit BufferedWriter(const std::filesystem::path& path, std::size_t bufferSize = 1 << 20);
  ~BufferedWriter();
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  void write(std::span<const std::uint8_t> bytes);
  void write(std::string_view text);
  void put(std::uint8_t byte);
  // Bytes written so far (the offset of the next byte).
  [[nodiscard]] std::uint64_t offset() const { return written_ + buffer_.size(); }
  // Flushes and closes; throws std::runtime_error on a write failure.
  void close();

 private:
  void flush();

  std::filesystem::path path_;
  std::ofstream out_;
  std::vector<std::uint8_t> buffer_;
  std::size_t capacity_;
  std::uint64_t written_ = 0;
  bool closed_ = false;
};

// Writes a whole file at once.
void writeWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void writeWholeFile(const std::filesystem::path& path, std::string_view text);

}  // namespace korva::fixture
