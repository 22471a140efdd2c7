// Whole-file helpers for tests: the bytes or text of a host file, writing
// one, and reading a file of fixed-size records through a record codec.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korva::test {

// The whole file; throws std::runtime_error when it cannot be read.
[[nodiscard]] std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path);
[[nodiscard]] std::string readFileText(const std::filesystem::path& path);
// Creates or replaces the file (parent directories are created).
void writeFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void writeFileText(const std::filesystem::path& path, std::string_view text);
// The text split at CR LF (a last line without one counts too).
[[nodiscard]] std::vector<std::string> readLines(const std::filesystem::path& path);

// Every whole record of a file, decoded with Record::decode (Record::kSize
// bytes each); a trailing partial record is an error, as a test wants to see.
template <class Record>
[[nodiscard]] std::vector<Record> readRecords(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = readFileBytes(path);
  if (bytes.size() % Record::kSize != 0)
    throw std::runtime_error(path.string() + " is not a whole number of records");
  std::vector<Record> records;
  records.reserve(bytes.size() / Record::kSize);
  for (std::size_t off = 0; off < bytes.size(); off += Record::kSize)
    records.push_back(Record::decode(std::span(bytes).subspan(off, Record::kSize)).value());
  return records;
}

// Writes the records, encoded one after the other.
template <class Record>
void writeRecords(const std::filesystem::path& path, const std::vector<Record>& records) {
  std::vector<std::uint8_t> bytes(records.size() * Record::kSize);
  for (std::size_t i = 0; i < records.size(); ++i)
    records[i].encode(std::span(bytes).subspan(i * Record::kSize, Record::kSize));
  writeFileBytes(path, bytes);
}

}  // namespace korva::test
