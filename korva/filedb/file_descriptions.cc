/*
 * Flattens description text to one line and looks files up in plain-text listings.
 * descriptionFromText works alone on bytes already read. ListingDescriptions fills its map on the
 * first find: load follows the control file to each listing, keys a line by firstWord in capitals
 * and stores what withoutThreeWords leaves. Later finds use only the map, so listings changed
 * meanwhile go unnoticed.
 */
#include "korva/filedb/file_descriptions.h"

#include "korva/filedb/area_directory.h"
#include "korva/run/text_file.h"

namespace korva::filedb {
namespace {

constexpr std::uint8_t kCtrlZ = 0x1A;

// The first blank-separated word of a line.
std::string_view firstWord(std::string_view line) {
  const auto start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  line.remove_prefix(start);
  return line.substr(0, line.find(' '));
}

}  // namespace

std::string descriptionFromText(std::span<const std::uint8_t> bytes) {
  std::string out;
  std::string line;
  bool lineCut = false;  // the rest of a line past 255 characters is skipped
  std::size_t lineLength = 0;
  auto endLine = [&] {
    // The text may overshoot here, from 254 to 510 at most; the final resize cuts it.
    if (out.size() < kDescriptionLimit) {
      out += line;
      out += ' ';
    }
    line.clear();
    lineLength = 0;
    lineCut = false;
  };
  bool open = false;
  for (std::uint8_t c : bytes) {
    if (c == kCtrlZ) break;
    if (c == '\n') {
      endLine();
      open = false;
      continue;
    }
    open = true;
    if (c == '\r' || lineCut) continue;
    // Counted before the filter below, so removed characters use up the limit too: 200 box-drawing
    // characters leave room for 55 others.
    if (++lineLength > kDescriptionLimit) {
      lineCut = true;
      continue;
    }
    if (c == '\t') c = ' ';
    if (c < 0x20 || c > 127) continue;
    line.push_back(static_cast<char>(c));
  }
  // Keeps a last line that ends without a line feed or at Ctrl-Z.
  if (open) endLine();
  if (out.size() > kDescriptionLimit) out.resize(kDescriptionLimit);
  return out;
}

std::string withoutThreeWords(std::string_view line) {
  // "A.ZIP 120 01-02-95  Text" leaves " Text", the second blank included.
  for (int word = 0; word < 3; ++word) {
    const auto start = line.find_first_not_of(' ');
    line.remove_prefix(start == std::string_view::npos ? line.size() : start);
    const auto blank = line.find(' ');
    if (blank != std::string_view::npos) line.remove_prefix(blank + 1);
  }
  return std::string(line);
}

ListingDescriptions::ListingDescriptions(platform::FileSystem& files, std::string controlPath)
    : files_(files), controlPath_(std::move(controlPath)) {}

std::optional<std::string> ListingDescriptions::find(std::string_view name) {
  if (!loaded_) load();
  const auto hit = byName_.find(asciiUpper(name));
  if (hit == byName_.end()) return std::nullopt;
  return hit->second;
}

void ListingDescriptions::load() {
  // Set before opening, so a missing control file is not tried again on each find.
  loaded_ = true;
  auto control = run::TextFile::openForReading(files_, controlPath_);
  if (!control) return;
  std::string listingPath;
  while (control->readLine(listingPath)) {
    while (!listingPath.empty() && listingPath.back() == ' ') listingPath.pop_back();
    if (listingPath.empty()) continue;
    auto listing = run::TextFile::openForReading(files_, listingPath);
    if (!listing) continue;
    std::string line;
    while (listing->readLine(line)) {
      const auto word = firstWord(line);
      if (word.empty()) continue;
      // try_emplace keeps an existing entry, so the earliest line wins.
      byName_.try_emplace(asciiUpper(word), withoutThreeWords(line));
    }
  }
}

}  // namespace korva::filedb
