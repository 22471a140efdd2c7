// A host directory mapped as drive C: for one test, with raw file access for
// checking bytes behind the configuration code's back.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/drive_map.h"
#include "platform/host_file_system.h"

namespace korva::testing {

class DriveC {
 public:
  DriveC() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korva-config-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = std::filesystem::canonical(pattern).string();
    platform::DriveMap map;
    map.map('C', root_);
    fs_ = std::make_unique<platform::HostFileSystem>(map);
  }
  ~DriveC() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  DriveC(const DriveC&) = delete;
  DriveC& operator=(const DriveC&) = delete;

  [[nodiscard]] platform::FileSystem& fs() { return *fs_; }
  [[nodiscard]] const std::string& root() const { return root_; }
  // Host path of a name below the drive's root ("RA/KORVA.CFG").
  [[nodiscard]] std::string host(const std::string& rest) const { return root_ + "/" + rest; }

  void makeDirectory(const std::string& rest) const { std::filesystem::create_directories(host(rest)); }
  void writeBytes(const std::string& rest, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(host(rest), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  [[nodiscard]] std::vector<std::uint8_t> readBytes(const std::string& rest) const {
    std::ifstream in(host(rest), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  [[nodiscard]] bool exists(const std::string& rest) const { return std::filesystem::exists(host(rest)); }

 private:
  std::string root_;
  std::unique_ptr<platform::HostFileSystem> fs_;
};

// Bytes of a counted string as stored: length byte, text, zeros to capacity.
inline std::vector<std::uint8_t> countedBytes(const std::string& text, std::size_t capacity) {
  std::vector<std::uint8_t> out(capacity + 1, 0);
  out[0] = static_cast<std::uint8_t>(text.size());
  std::copy(text.begin(), text.end(), out.begin() + 1);
  return out;
}

// A deterministic pseudo-random byte pattern (no two neighbouring fields
// alike), for checking that every byte survives a round trip.
inline std::vector<std::uint8_t> patternBytes(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> out(size);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return out;
}

}  // namespace korva::testing
