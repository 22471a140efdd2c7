#include "korva/filedb/orphans.h"

#include <array>
#include <string>

#include "common/keyword_catalogue.h"
#include "common/text.h"
#include "korva/filedb/area_directory.h"
#include "korva/radata/file_header_record.h"
#include "korva/radata/record_stream.h"

namespace korva::filedb {

using radata::FileHeaderRecord;

std::optional<std::uint64_t> markOrphanedEntries(const radata::FileDatabaseSite& site, unsigned area,
                                                 std::string_view directory, const LogSink& log) {
  // Without a listing every entry would look orphaned, and PACK would then
  // delete the area's whole listing.
  const auto present = listAreaDirectory(site.files, directory);
  if (!present) {
    log("! (KILLORP) Area #" + std::to_string(area) + ": directory " + std::string(directory) +
        " not found, skipping");
    return std::nullopt;
  }
  // Held while its records are marked: another copy's rebuild would put
  // other records at these places.
  const auto hold = holdArea(site, area, keyword::kKillOrp, log);
  if (!hold) return std::nullopt;
  const std::string headerPath = site.liveName(radata::FdbFile::kHeader, area);
  auto reading = site.files.open(headerPath, radata::kSharedReadWrite)
                     .orThrow("filedb/orphans:open-in-mark-orphaned-entries-1");
  std::unique_ptr<platform::File> writing;
  radata::BlockReader reader(*reading, 1 << 20, "filedb/orphans:read-in-mark-orphaned-entries-1");
  std::uint64_t marked = 0;
  for (std::uint64_t i = 0;; ++i) {
    const auto bytes = reader.next(FileHeaderRecord::kSize);
    if (bytes.size() < FileHeaderRecord::kSize) break;
    const FileHeaderRecord::Encoded seen(bytes.data(), FileHeaderRecord::kSize);
    const std::uint8_t attributes = FileHeaderRecord::attributesOf(seen);
    // An offline entry's file is gone on purpose (XDAYS took it to storage
    // or deleted it): the entry stays so that the listings show it.
    if (FileHeaderRecord::isHeaderLineAt(seen) || testBit(attributes, 0) || testBit(attributes, 5) ||
        present->holds(FileHeaderRecord::nameTextOf(seen)))
      continue;
    if (!writing)
      writing = site.files.open(headerPath, radata::kSharedReadWrite)
                    .orThrow("filedb/orphans:open-in-mark-orphaned-entries-2");
    // Only the attribute byte is written: the rest of the record, which a
    // node may be updating meanwhile, stays byte for byte as it is.
    const std::array<std::uint8_t, 1> mark = {setBit(attributes, 0)};
    writing->seek(i * FileHeaderRecord::kSize + FileHeaderRecord::kAttributesAt)
        .orThrow("filedb/orphans:seek-in-mark-orphaned-entries-1");
    writing->writeAll(mark, "filedb/orphans:write");
    ++marked;
  }
  if (writing) writing->close().orThrow("filedb/orphans:close");
  return marked;
}

}  // namespace korva::filedb
