/*
 * Writes the system files of a generated board as fixed-size records. The configuration is a
 * single record; the other writers loop, filling a record in memory, encoding it to bytes and
 * appending it. writeUsers produces three files in step, with one record per user in each. It
 * draws from a generator shared with the caller, so the number of draws there affects what the
 * caller draws next.
 */
#include "tools/ra_system_writer.h"

#include <algorithm>
#include <array>
#include <memory>

#include "encoding/bytes.h"
#include "korva/radata/config_ra.h"
#include "korva/radata/file_area_record.h"
#include "korva/radata/message_area_record.h"
#include "korva/radata/user_record.h"
#include "tools/buffered_writer.h"
#include "tools/stored_zip.h"

namespace korva::fixture {
namespace {

constexpr std::array<std::string_view, 10> kMessageAreaNames = {
    "Sysop Notices", "General Chat", "Netmail",   "Fidonet Chat", "Programming",
    "Games",         "For Sale",     "Ham Radio", "BBS Software", "Local Echo"};

// Changes ASCII letters only; other bytes, such as code page 437 letters, pass through as they
// are.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

void writeConfigRa(const GeneratedBoard& board, const BoardPlan& spec) {
  auto r = std::make_unique<radata::ConfigRaRecord>();
  r->version = spec.configRaVersion;
  r->messageBasePath.assign(board.messageBase);
  r->systemName.assign(spec.systemName.substr(0, 40));
  // writeUsers cuts the sysop's name to the same 35 characters, so record 0 of the user file
  // matches this name.
  r->sysopName.assign(spec.sysopName.substr(0, 35));
  r->excludeSysopFromRankings = spec.excludeSysopFromRankings ? 1 : 0;
  r->messageBaseShared = spec.sharedMessageBase ? 1 : 0;
  r->logStyle = spec.logStyle;
  r->fileBasePath.assign(board.fileBase);
  writeWholeFile(board.hostPath(board.configRa), r->encode());
}

void writeFilesRa(const GeneratedBoard& board, const std::vector<FileAreaPlan>& plans,
                  const BoardPlan& spec) {
  BufferedWriter out(board.hostPath(board.filesRa));
  std::array<std::uint8_t, radata::FileAreaRecord::kSize> bytes{};
  for (const FileAreaPlan& plan : plans) {
    radata::FileAreaRecord r;
    // An unnamed area still gets a record with default fields, which keeps the later areas at
    // their positions.
    if (plan.named) {
      r.areaName.assign(plan.name);
      // Every third area keeps its path without the trailing backslash, as
      // sysops type them; readers must add it.
      std::string path = plan.dosPath;
      if (plan.number % 3 == 0 && path.ends_with('\\')) path.pop_back();
      r.filePath.assign(path);
      // The fields vary by number: area 2 has the free flag and cost 0, area 3 has no free flag
      // and cost 0, area 4 has the free flag and cost 10.
      if (plan.number % 2 == 0) r.areaAttributes |= radata::FileAreaRecord::kFreeOfCharge;
      if (std::find(spec.cdromAreas.begin(), spec.cdromAreas.end(), plan.number) != spec.cdromAreas.end())
        r.areaAttributes |= radata::FileAreaRecord::kOnCdRom;
      r.areaCost = static_cast<std::uint16_t>(plan.number % 4 == 0 ? 10 : 0);
    }
    r.encode(bytes);
    out.write(bytes);
  }
  // Adds bytes after the last record, counting 0 to 40 and starting over, so the file length need
  // not be a multiple of the record size.
  for (std::uint32_t i = 0; i < spec.filesRaTrailingBytes; ++i) out.put(static_cast<std::uint8_t>(i % 41));
  out.close();
}

void writeMessagesRa(const GeneratedBoard& board, const BoardPlan& spec) {
  BufferedWriter out(board.hostPath(board.messagesRa));
  std::array<std::uint8_t, radata::MessageAreaRecord::kSize> bytes{};
  for (std::uint32_t b = 1; b <= spec.messageAreas; ++b) {
    radata::MessageAreaRecord r;
    // The ten names repeat, with the number added from area 11 on: area 11 is "Sysop Notices 11".
    std::string name(kMessageAreaNames[(b - 1) % kMessageAreaNames.size()]);
    if (b > kMessageAreaNames.size()) name += " " + std::to_string(b);
    r.name.assign(name);
    r.areaType = static_cast<std::uint8_t>(b % 3);  // 0, 1 and 2 all occur; area 2 is type 2
    encodeU16(r.raw, 0, static_cast<std::uint16_t>(b));
    r.encode(bytes);
    out.write(bytes);
  }
  out.close();
}

std::vector<std::string> writeUsers(const GeneratedBoard& board, const BoardPlan& spec, SeededRandom& rng,
                                    bool keepNames) {
  std::vector<std::string> names;
  BufferedWriter users(board.hostPath(board.usersBbs));
  BufferedWriter index(board.hostPath(board.messageBase + "USERSIDX.BBS"));
  BufferedWriter extra(board.hostPath(board.messageBase + "USERSXI.BBS"));
  std::array<std::uint8_t, radata::UserRecord::kSize> bytes{};
  for (std::uint32_t i = 0; i < spec.users; ++i) {
    radata::UserRecord u;
    // Bytes the system never reads hold a pattern, so that a writer that
    // fails to carry them shows.
    for (std::size_t k = 470; k < u.raw.size(); ++k) u.raw[k] = static_cast<std::uint8_t>((i * 7 + k) & 0xFF);
    // Every 50th record is a deleted (empty) one, which still counts.
    const bool empty = i % 50 == 49;
    const std::string name = i == 0 ? spec.sysopName.substr(0, 35) : (empty ? std::string() : userName(i));
    u.name.assign(name);
    // A deleted record makes no random draws and keeps its default counters.
    if (!empty) {
      u.location.assign(userLocation(rng));
      u.handle.assign(i == 0 ? std::string("The Sysop") : userHandle(i));
      u.messagesPosted = static_cast<std::uint16_t>(rng.below(600));
      u.calls = static_cast<std::int32_t>(1 + rng.below(2000));
      u.uploads = static_cast<std::int32_t>(rng.below(150));
      u.downloads = static_cast<std::int32_t>(rng.below(400));
    }
    if (i == 0) {  // the sysop leads every ranking unless excluded
      // Above anything drawn for the others, whose posts stay under 600 and whose calls reach at
      // most 2000; 60000 still fits the 16-bit field.
      u.messagesPosted = 60000;
      u.calls = 99999;
      u.uploads = 9999;
      u.downloads = 9999;
    }
    u.encode(bytes);
    users.write(bytes);

    std::array<std::uint8_t, 8> idx{};
    const std::string un = upper(name);
    const std::string uh = upper(u.handle.text());
    // The name's checksum comes first, then the handle's, both over capitals, so a lookup must
    // hash the same way. An empty name gives 0.
    encodeU32(idx, 0, crc32Of(un.data(), un.size()));
    encodeU32(idx, 4, crc32Of(uh.data(), uh.size()));
    index.write(idx);
    std::array<std::uint8_t, 4> xi{};
    encodeU32(xi, 0, i);
    extra.write(xi);
    // Deleted users are added as empty strings, so a position in the list equals the record
    // number.
    if (keepNames || names.size() < 200) names.push_back(name);
  }
  users.close();
  index.close();
  extra.close();
  return names;
}

}  // namespace korva::fixture
