// Fuzz target: RemoteAccess's records decoded from arbitrary bytes.  The
// input is read as a whole file of each record type in turn (CONFIG.RA,
// FILES.RA, header, index, user and message area records); every whole
// record must decode without reading past it, encode back to exactly the
// bytes it came from, and survive a rewrite of its text fields unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "korva/radata/config_ra.h"
#include "korva/radata/file_area_record.h"
#include "korva/radata/file_header_record.h"
#include "korva/radata/file_index_record.h"
#include "korva/radata/message_area_record.h"
#include "korva/radata/user_record.h"

namespace {

using namespace korva::radata;

void check(bool condition) {
  if (!condition) std::abort();
}

// Assigning a counted string its own text leaves the record's bytes as they
// were, unless the stored length was damaged (above the capacity).
template <std::size_t N>
void reassign(korva::CountedString<N>& s) {
  if (s.raw()[0] <= N) s.assign(s.text());
}

template <class Record, class Touch>
void roundTrip(std::span<const std::uint8_t> data, Touch touch) {
  // Short input must be refused, not read past.
  if (data.size() < Record::kSize) {
    check(!Record::decode(data));
    return;
  }
  for (std::size_t off = 0; off + Record::kSize <= data.size(); off += Record::kSize) {
    const auto bytes = data.subspan(off, Record::kSize);
    const auto decoded = Record::decode(bytes);
    check(decoded.has_value());
    Record r = *decoded;
    const auto encoded = r.encode();
    check(std::equal(encoded.begin(), encoded.end(), bytes.begin()));
    check(Record::decode(encoded) == r);
    touch(r);
    const auto again = r.encode();
    check(std::equal(again.begin(), again.end(), bytes.begin()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  roundTrip<ConfigRaRecord>(input, [](ConfigRaRecord& r) {
    reassign(r.messageBasePath);
    reassign(r.systemName);
    reassign(r.sysopName);
    reassign(r.fileBasePath);
    check(r.messageBasePath.text().size() <= 60 && r.fileBasePath.text().size() <= 60);
  });
  roundTrip<FileAreaRecord>(input, [](FileAreaRecord& r) {
    reassign(r.areaName);
    reassign(r.filePath);
    check(r.areaName.text().size() <= 40 && r.filePath.text().size() <= 40);
  });
  roundTrip<FileHeaderRecord>(input, [](FileHeaderRecord& r) {
    reassign(r.name);
    reassign(r.uploader);
    reassign(r.password);
    for (auto& k : r.keywords) reassign(k);
    check(r.name.text().size() <= 12);
  });
  roundTrip<FileIndexRecord>(input, [](FileIndexRecord& r) { reassign(r.name); });
  roundTrip<UserRecord>(input, [](UserRecord& r) {
    reassign(r.name);
    reassign(r.location);
    reassign(r.handle);
  });
  roundTrip<MessageAreaRecord>(input, [](MessageAreaRecord& r) { reassign(r.name); });
  return 0;
}
