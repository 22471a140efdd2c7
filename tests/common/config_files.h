// A host directory mapped as drive C: for one test, with raw file access for
// checking bytes behind the configuration code's back.
#pragma once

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
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace korva::testing {

class DriveC {
 public:
  DriveC() : dir_("korva-config"), root_(dir_.path().string()) {
    platform::DriveMap map;
    map.map('C', root_);
    fs_ = std::make_unique<platform::HostFileSystem>(map);
  }
  DriveC(const DriveC&) = delete;
  DriveC& operator=(const DriveC&) = delete;

  [[nodiscard]] platform::FileSystem& fs() { return *fs_; }
  [[nodiscard]] const std::string& root() const { return root_; }
  // Host path of a name below the drive's root ("RA/KORVA.CFG").
  [[nodiscard]] std::string host(const std::string& rest) const { return dir_.host(rest); }

  void makeDirectory(const std::string& rest) const { dir_.makeDirectory(rest); }
  void writeBytes(const std::string& rest, const std::vector<std::uint8_t>& bytes) const {
    test::writeFileBytes(host(rest), bytes);
  }
  [[nodiscard]] std::vector<std::uint8_t> readBytes(const std::string& rest) const {
    return test::readFileBytes(host(rest));
  }
  [[nodiscard]] bool exists(const std::string& rest) const { return dir_.exists(rest); }

 private:
  test::TempDir dir_;
  std::string root_;
  std::unique_ptr<platform::HostFileSystem> fs_;
};

// Bytes of a counted string as stored: length byte, text, zeros to capacity.
// A text longer than the capacity is a mistake of the test.
inline std::vector<std::uint8_t> countedBytes(const std::string& text, std::size_t capacity) {
  if (text.size() > capacity) throw std::invalid_argument("counted string longer than its field: " + text);
  std::vector<std::uint8_t> out(capacity + 1, 0);
  out[0] = static_cast<std::uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) out[i + 1] = static_cast<std::uint8_t>(text[i]);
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
