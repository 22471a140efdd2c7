/*
 * Reads and writes whole host files for the tests, in binary mode on both sides so that CR LF and
 * bytes above 127 pass through unchanged. The text functions wrap the byte functions and readLines
 * works on that text, so a file that cannot be opened ends in the exception of readFileBytes.
 */
#include "support/file_bytes.h"

#include <fstream>
#include <iterator>

namespace korva::test {

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string readFileText(const std::filesystem::path& path) {
  const auto bytes = readFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

void writeFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write that fails late, as on a full disk, shows in the stream
  // state tested next.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void writeFileText(const std::filesystem::path& path, std::string_view text) {
  writeFileBytes(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::vector<std::string> readLines(const std::filesystem::path& path) {
  const std::string text = readFileText(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // A lone LF or CR stays inside its line: "a\nb\r\n" gives the single line "a\nb", with no
    // empty line after it.
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace korva::test
