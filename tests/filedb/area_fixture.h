// A small board on disk for the file database tests: drive C: is a fresh
// temporary directory, C:\RA\FDB\ holds the HDR, IDX and TXT directories,
// and areas are written record by record with their descriptions, so each
// test shows exactly the entries it is about.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/stamp.h"
#include "korva/radata/file_area_record.h"
#include "korva/radata/file_database.h"
#include "korva/radata/file_header_record.h"
#include "korva/radata/file_index_record.h"
#include "platform/host_file_system.h"
#include "support/temp_dir.h"

namespace korva::filedb::testing {

// The stamp of 8 o'clock, `days` before the boards' today (15 June 1996).
inline std::uint32_t daysAgo(int days) {
  using namespace std::chrono;
  const year_month_day day{sys_days{year{1996} / June / 15} - std::chrono::days{days}};
  return packStamp(DateTime{static_cast<int>(day.year()),
                            static_cast<int>(static_cast<unsigned>(day.month())),
                            static_cast<int>(static_cast<unsigned>(day.day())), 8, 0, 0});
}

// One entry as a test writes it: empty name for a header line.
struct Entry {
  std::string name;
  std::string description;
  std::uint8_t attributes = 0;
  std::uint16_t timesDownloaded = 0;
  std::uint32_t fileDate = 0;
  std::vector<std::string> keywords{};
  std::uint32_t uploadDate = 0;  // 0: a date early in 1996, different per entry
};

// The three files of an area as bytes.
struct AreaFiles {
  std::string header, index, text;
  bool operator==(const AreaFiles&) const = default;
};

class AreaFixture {
 public:
  AreaFixture();

  platform::FileSystem& files() { return *fs_; }
  platform::HostFileSystem& hostFiles() { return *fs_; }
  const radata::FileDatabaseSite& site() const { return *site_; }
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path host(const std::string& dosPath) const;

  // Writes area n's three files (descriptions in record order, unless
  // `reverseText` lays them out back to front) and puts n on the valid-area
  // list with a FILES.RA record naming C:\FILES\AREA<n>.
  void writeArea(unsigned n, const std::vector<Entry>& entries, bool reverseText = false);
  // Raw writes for damaged areas.
  void writeFile(const std::string& dosPath, const std::string& bytes);
  [[nodiscard]] std::string readFile(const std::string& dosPath) const;
  [[nodiscard]] bool exists(const std::string& dosPath) const;

  [[nodiscard]] AreaFiles snapshot(unsigned n) const;
  [[nodiscard]] std::vector<radata::FileHeaderRecord> headers(unsigned n) const;
  [[nodiscard]] std::vector<radata::FileIndexRecord> indexes(unsigned n) const;
  // The description that record r's offset finds in the area's TXT file.
  [[nodiscard]] std::string descriptionAt(unsigned n, std::uint32_t offset) const;

 private:
  void writeListAndFilesRa();

  test::TempDir dir_;
  std::filesystem::path root_;
  std::unique_ptr<platform::HostFileSystem> fs_;
  std::unique_ptr<radata::FileDatabaseSite> site_;
  std::map<unsigned, bool> areas_;
};

// Entry names of the header records, "" for header lines.
std::vector<std::string> namesOf(const std::vector<radata::FileHeaderRecord>& records);

inline AreaFixture::AreaFixture() : dir_("korva-filedb"), root_(dir_.path()) {
  for (const char* d : {"RA/FDB/HDR", "RA/FDB/IDX", "RA/FDB/TXT", "RA/KORVA/WORK", "RA/KORVA/TEMP", "FILES"})
    std::filesystem::create_directories(root_ / d);
  platform::DriveMap drives;
  drives.map('C', root_.string());
  fs_ = std::make_unique<platform::HostFileSystem>(drives);
  site_ = std::unique_ptr<radata::FileDatabaseSite>(
      new radata::FileDatabaseSite{*fs_, "C:\\RA\\FDB\\", "C:\\RA\\FILES.RA", "C:\\RA\\KORVA\\AREAS.FIL"});
  writeListAndFilesRa();
}

inline std::filesystem::path AreaFixture::host(const std::string& dosPath) const {
  std::string rest = dosPath.substr(3);
  for (char& c : rest)
    if (c == '\\') c = '/';
  return root_ / rest;
}

inline void AreaFixture::writeFile(const std::string& dosPath, const std::string& bytes) {
  const auto path = host(dosPath);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline std::string AreaFixture::readFile(const std::string& dosPath) const {
  std::ifstream in(host(dosPath), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool AreaFixture::exists(const std::string& dosPath) const {
  return std::filesystem::exists(host(dosPath));
}

inline void AreaFixture::writeListAndFilesRa() {
  std::string list;
  std::string filesRa;
  const unsigned last = areas_.empty() ? 0 : areas_.rbegin()->first;
  for (unsigned n = 1; n <= last; ++n) {
    radata::FileAreaRecord area;
    if (areas_.count(n)) {
      list += std::to_string(n) + "\r\n";
      area.areaName.assign("Area " + std::to_string(n));
      area.filePath.assign("C:\\FILES\\AREA" + std::to_string(n));
    }
    const auto bytes = area.encode();
    filesRa.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  writeFile("C:\\RA\\KORVA\\AREAS.FIL", list);
  writeFile("C:\\RA\\FILES.RA", filesRa);
}

// Writes HDR, IDX and TXT of area n under the file database directory
// fileBase (a DOS path on drive C:, whose host directory is root).
inline void writeAreaDatabase(const std::filesystem::path& root, const std::string& fileBase, unsigned n,
                              const std::vector<Entry>& entries, bool reverseText = false) {
  std::vector<std::uint32_t> offsets(entries.size());
  std::string text;
  auto place = [&](std::size_t i) {
    offsets[i] = static_cast<std::uint32_t>(text.size());
    text += entries[i].description;
    text += '\0';
  };
  if (reverseText) {
    for (std::size_t i = entries.size(); i-- > 0;) place(i);
  } else {
    for (std::size_t i = 0; i < entries.size(); ++i) place(i);
  }
  std::string header, index;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    radata::FileHeaderRecord r;
    // Bytes behind the lengths and reserved bytes must survive every task.
    r.raw.fill(static_cast<std::uint8_t>(0xA0 + i % 16));
    r.name = CountedString<12>("XXXXXXXXXXXX");
    r.name.assign(entries[i].name);
    r.uploader.assign("Uploader " + std::to_string(i));
    r.size = static_cast<std::uint32_t>(1000 + i);
    r.uploadDate =
        entries[i].uploadDate != 0 ? entries[i].uploadDate : 0x20000000u + static_cast<std::uint32_t>(i);
    r.fileDate = entries[i].fileDate;
    r.timesDownloaded = entries[i].timesDownloaded;
    r.attributes = entries[i].attributes;
    for (std::size_t k = 0; k < entries[i].keywords.size() && k < 5; ++k)
      r.keywords[k].assign(entries[i].keywords[k]);
    r.descriptionOffset = offsets[i];
    const auto hb = r.encode();
    header.append(reinterpret_cast<const char*>(hb.data()), hb.size());
    const auto ib = radata::makeIndexRecord(r, radata::IndexRule::kByName).encode();
    index.append(reinterpret_cast<const char*>(ib.data()), ib.size());
  }
  auto put = [&](radata::FdbFile kind, const std::string& bytes) {
    std::string rest = radata::fdbLiveName(fileBase, kind, n).substr(3);
    for (char& c : rest)
      if (c == '\\') c = '/';
    const auto path = root / rest;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  put(radata::FdbFile::kHeader, header);
  put(radata::FdbFile::kIndex, index);
  put(radata::FdbFile::kText, text);
}

inline void AreaFixture::writeArea(unsigned n, const std::vector<Entry>& entries, bool reverseText) {
  writeAreaDatabase(root_, site_->fileBasePath, n, entries, reverseText);
  std::filesystem::create_directories(root_ / "FILES" / ("AREA" + std::to_string(n)));
  areas_[n] = true;
  writeListAndFilesRa();
}

inline AreaFiles AreaFixture::snapshot(unsigned n) const {
  return {readFile(site_->liveName(radata::FdbFile::kHeader, n)),
          readFile(site_->liveName(radata::FdbFile::kIndex, n)),
          readFile(site_->liveName(radata::FdbFile::kText, n))};
}

inline std::vector<radata::FileHeaderRecord> AreaFixture::headers(unsigned n) const {
  const std::string bytes = readFile(site_->liveName(radata::FdbFile::kHeader, n));
  std::vector<radata::FileHeaderRecord> out;
  for (std::size_t at = 0; at + 194 <= bytes.size(); at += 194)
    out.push_back(radata::FileHeaderRecord::decode(
                      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, 194))
                      .value());
  return out;
}

inline std::vector<radata::FileIndexRecord> AreaFixture::indexes(unsigned n) const {
  const std::string bytes = readFile(site_->liveName(radata::FdbFile::kIndex, n));
  std::vector<radata::FileIndexRecord> out;
  for (std::size_t at = 0; at + 41 <= bytes.size(); at += 41)
    out.push_back(radata::FileIndexRecord::decode(
                      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, 41))
                      .value());
  return out;
}

inline std::string AreaFixture::descriptionAt(unsigned n, std::uint32_t offset) const {
  const std::string text = readFile(site_->liveName(radata::FdbFile::kText, n));
  if (offset >= text.size()) return "<beyond end>";
  const auto zero = text.find('\0', offset);
  return text.substr(offset, zero == std::string::npos ? std::string::npos : zero - offset);
}

inline std::vector<std::string> namesOf(const std::vector<radata::FileHeaderRecord>& records) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(r.name.text());
  return out;
}

// The lines an area operation logs through its log sink.
struct RecordedLog {
  std::vector<std::string> lines;
  std::function<void(std::string_view)> sink() {
    return [this](std::string_view l) { lines.emplace_back(l); };
  }
};

}  // namespace korva::filedb::testing
