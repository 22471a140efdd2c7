#include "tools/file_area_writer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "korva/radata/file_database.h"
#include "korva/radata/file_header_record.h"
#include "korva/radata/file_index_record.h"
#include "platform/local_time.h"
#include "tools/buffered_writer.h"
#include "tools/stored_zip.h"

namespace korva::fixture {
namespace {

using radata::FileHeaderRecord;
using radata::FileIndexRecord;

constexpr std::array<std::string_view, 4> kOtherExtensions = {"TXT", "EXE", "DOC", "GIF"};

DateTime randomTimeOfDay(DateTime day, SeededRandom& rng) {
  day.hour = static_cast<int>(rng.below(24));
  day.minute = static_cast<int>(rng.below(60));
  day.second = static_cast<int>(rng.below(30) * 2);
  return day;
}

std::string multiLineDescription(SeededRandom& rng) {
  std::string text = descriptionLine(rng, 6, 45);
  const unsigned more = 1 + rng.below(2);
  for (unsigned i = 0; i < more; ++i) text += "\r\n" + descriptionLine(rng, 5, 45);
  return text;
}

// The bytes of a file entry's file.
std::vector<std::uint8_t> fileContent(std::string_view name, std::string_view description,
                                      std::uint32_t stamp, SeededRandom& rng) {
  const bool zip = name.ends_with(".ZIP");
  std::string body;
  const std::size_t length = 64 + rng.below(1500);
  body.reserve(length + 64);
  body += std::string(name) + "\r\n";
  while (body.size() < length) body += descriptionLine(rng, 8) + "\r\n";
  if (zip) {
    std::string diz(description);
    for (std::size_t p; (p = diz.find("\r\n")) != std::string::npos;) diz.replace(p, 2, "\n");
    std::vector<ZipMember> members{{"FILE_ID.DIZ", diz + "\r\n"}, {"README.TXT", body}};
    return makeStoredZip(members, stamp);
  }
  if (name.ends_with(".EXE") || name.ends_with(".GIF")) {
    std::vector<std::uint8_t> bytes(length);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng.next());
    if (name.ends_with(".EXE")) {
      bytes[0] = 'M';
      bytes[1] = 'Z';
    } else {
      std::memcpy(bytes.data(), "GIF89a", std::min<std::size_t>(6, bytes.size()));
    }
    return bytes;
  }
  return {body.begin(), body.end()};
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
               std::uint32_t stamp) {
  writeWholeFile(path, bytes);
  setHostFileStamp(path, stamp);
}

}  // namespace

void setHostFileStamp(const std::filesystem::path& path, std::uint32_t stamp) {
  if (const std::uint16_t code = platform::setHostFileStamp(path.string(), stamp))
    throw std::runtime_error("cannot set the time of " + path.string() + ": DOS error " +
                             std::to_string(code));
}

GeneratedArea writeFileArea(const FileAreaPlan& plan, const BoardPlan& spec,
                            const std::filesystem::path& fileBaseHost,
                            const std::vector<std::string>& uploaders, SeededRandom& rng) {
  GeneratedArea area;
  area.number = plan.number;
  area.name = plan.name;
  area.dosPath = plan.dosPath;
  area.hostPath = plan.hostDirectory;
  if (!plan.named) return area;

  std::filesystem::create_directories(plan.hostDirectory);
  const std::string n = std::to_string(plan.number);
  const bool writeDatabase = spec.createDatabase;
  std::optional<BufferedWriter> hdr, idx, txt;
  if (writeDatabase) {
    hdr.emplace(fileBaseHost / "HDR" / ("FDB" + n + ".HDR"));
    idx.emplace(fileBaseHost / "IDX" / ("FDB" + n + ".IDX"));
    if (plan.writeText) txt.emplace(fileBaseHost / "TXT" / ("FDB" + n + ".TXT"));
  }
  std::uint64_t textOffset = 0;
  std::array<std::uint8_t, FileHeaderRecord::kSize> headerBytes{};
  std::array<std::uint8_t, FileIndexRecord::kSize> indexBytes{};

  auto emit = [&](FileHeaderRecord& h, const std::string& description) {
    h.descriptionOffset = static_cast<std::uint32_t>(textOffset);
    textOffset += description.size() + 1;
    if (writeDatabase) {
      h.encode(headerBytes);
      hdr->write(headerBytes);
      radata::makeIndexRecord(h, radata::IndexRule::kByName).encode(indexBytes);
      idx->write(indexBytes);
      if (txt) {
        txt->write(description);
        txt->put(0);
      }
    }
    ++area.records;
  };

  const DateTime& today = spec.today;
  for (unsigned i = 0; i < spec.headerLines; ++i) {
    FileHeaderRecord h;
    std::string text;
    if (i == 0)
      text = "=== " + plan.name + " ===";
    else if (i == 1)
      text = "";
    else
      text = "Files uploaded by our callers, page " + std::to_string(i - 1);
    h.uploadDate = packStamp(today);
    emit(h, text);
    ++area.headerLines;
    if (spec.recordEntries || area.entries.size() < kSampleEntries) {
      GeneratedEntry e;
      e.description = text;
      e.uploadDate = h.uploadDate;
      area.entries.push_back(std::move(e));
    }
  }

  for (std::uint32_t i = 0; i < plan.fileEntries; ++i) {
    const bool zip = rng.percent(spec.zipPercent);
    const std::string_view ext = zip ? "ZIP" : kOtherExtensions[rng.below(kOtherExtensions.size())];
    FileHeaderRecord h;
    const std::string name = entryFileName(rng, i, ext);
    h.name.assign(name);
    const std::string description = rng.percent(spec.multiLinePercent)
                                        ? multiLineDescription(rng)
                                        : descriptionLine(rng, 3 + rng.below(8));
    h.uploader.assign(uploaders.empty() ? std::string("Sysop") : uploaders[rng.below(uploaders.size())]);
    // fileDate <= uploadDate <= lastDownload <= today, at any age.
    const int age = static_cast<int>(rng.below(spec.maxAgeDays + 1));
    DateTime uploaded = randomTimeOfDay(addDays(today, -age), rng);
    if (age == 0)
      uploaded.hour = static_cast<int>(rng.below(static_cast<std::uint32_t>(today.hour) + 1)) % 24;
    if (age == 0 && uploaded.hour == today.hour) uploaded.minute = uploaded.second = 0;
    h.uploadDate = packStamp(uploaded);
    h.fileDate = packStamp(randomTimeOfDay(addDays(uploaded, -static_cast<int>(1 + rng.below(60))), rng));
    h.timesDownloaded = rng.percent(30) ? 0 : static_cast<std::uint16_t>(1 + rng.below(60));
    if (h.timesDownloaded > 0 && age >= 2)
      h.lastDownload =
          packStamp(randomTimeOfDay(addDays(today, -static_cast<int>(1 + rng.below(age - 1))), rng));
    const unsigned keywordCount = rng.below(4);
    for (unsigned k = 0; k < keywordCount; ++k) h.keywords[k].assign(keywordWord(rng));

    const unsigned fate = rng.below(100);
    bool onDisk = true;
    if (fate < spec.markedPercent) {
      h.attributes |= FileHeaderRecord::kMarkedForDeletion;
      onDisk = false;
      ++area.marked;
    } else if (fate < spec.markedPercent + spec.offlinePercent) {
      h.attributes |= FileHeaderRecord::kOffline;
      onDisk = false;
      ++area.offline;
    } else if (fate < spec.markedPercent + spec.offlinePercent + spec.missingPercent) {
      onDisk = false;
      ++area.missing;
    }

    if (spec.createFiles) {
      const auto content = fileContent(name, description, h.fileDate, rng);
      h.size = static_cast<std::uint32_t>(content.size());
      h.crc32 = crc32Of(content.data(), content.size());
      if (onDisk) writeFile(plan.hostDirectory / name, content, h.fileDate);
    } else {
      h.size = 200 + rng.below(400000);
      onDisk = false;
    }
    emit(h, description);
    ++area.fileEntries;
    if (spec.recordEntries || area.entries.size() < kSampleEntries) {
      GeneratedEntry e;
      e.name = name;
      e.description = description;
      e.size = h.size;
      e.uploadDate = h.uploadDate;
      e.fileDate = h.fileDate;
      e.timesDownloaded = h.timesDownloaded;
      e.attributes = h.attributes;
      e.onDisk = onDisk;
      area.entries.push_back(std::move(e));
    }
  }

  if (spec.createFiles) {
    for (unsigned i = 0; i < spec.orphanFilesPerArea; ++i) {
      // Names no listed entry can have: the stem ORPH is not one of the
      // entry stems.
      const std::string name = "ORPH" + std::string(1, static_cast<char>('A' + i % 26)) +
                               std::to_string(plan.number % 1000) + ".ZIP";
      const std::string description = "Orphan upload " + descriptionLine(rng, 4);
      const std::uint32_t stamp = packStamp(randomTimeOfDay(addDays(today, -1), rng));
      writeFile(plan.hostDirectory / name, fileContent(name, description, stamp, rng), stamp);
      area.orphanFiles.push_back(name);
    }
  }

  area.descriptionBytes = txt ? textOffset : 0;
  if (hdr) hdr->close();
  if (idx) idx->close();
  if (txt) txt->close();
  area.valid = writeDatabase && plan.writeText;
  return area;
}

}  // namespace korva::fixture
