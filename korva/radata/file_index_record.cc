#include "korva/radata/file_index_record.h"

#include <stdexcept>

#include "encoding/bytes.h"

namespace korva::radata {
static_assert(FileIndexRecord::kNameAt + CountedString<12>::kEncodedSize == FileIndexRecord::kUploadDateAt);
static_assert(FileIndexRecord::kUploadDateAt + 4 == FileIndexRecord::kKeywordCrcsAt);
static_assert(FileIndexRecord::kKeywordCrcsAt + 4 * FileIndexRecord::kKeywordCount ==
              FileIndexRecord::kDescriptionOffsetAt);
static_assert(FileIndexRecord::kDescriptionOffsetAt + 4 == FileIndexRecord::kSize);
static_assert(FileIndexRecord::kSize == 41, "index records are 41 bytes");

FileIndexRecord FileIndexRecord::decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kSize) throw std::length_error("file index record shorter than 41 bytes");
  FileIndexRecord r;
  r.name = CountedString<12>::decode(bytes, kNameAt);
  r.uploadDate = decodeU32(bytes, kUploadDateAt);
  for (std::size_t k = 0; k < kKeywordCount; ++k) r.keywordCrcs[k] = decodeU32(bytes, kKeywordCrcsAt + 4 * k);
  r.descriptionOffset = decodeU32(bytes, kDescriptionOffsetAt);
  return r;
}

void FileIndexRecord::encode(std::span<std::uint8_t> out) const {
  if (out.size() < kSize) throw std::length_error("file index record buffer shorter than 41 bytes");
  name.encode(out, kNameAt);
  encodeU32(out, kUploadDateAt, uploadDate);
  for (std::size_t k = 0; k < kKeywordCount; ++k) encodeU32(out, kKeywordCrcsAt + 4 * k, keywordCrcs[k]);
  encodeU32(out, kDescriptionOffsetAt, descriptionOffset);
}

std::array<std::uint8_t, FileIndexRecord::kSize> FileIndexRecord::encode() const {
  std::array<std::uint8_t, kSize> out{};
  encode(out);
  return out;
}

}  // namespace korva::radata
