/*
 * Turns a configuration image into "name = value" lines and makes such settings on an image.
 * exportText walks the table of fields and asks formatValue for each value; in the other direction
 * parseText or parseAssignment yields assignments, and applyAssignments resolves their names,
 * sorts them and has Applier write them into a copy that replaces the image at the end. Reading
 * and writing share the header's first word, the bytes per area map, which decides where each map
 * lies. Functions that read an image index it unchecked, so one from disk has to pass imageProblem
 * first.
 */
#include "korvacfg/config_text.h"

#include <algorithm>
#include <map>

#include "common/text.h"

namespace korva::editor {

namespace {

// A field's offset counts from the start of the record, so accesses to record fields add this;
// area maps are placed by areaMapOffset instead.
constexpr std::size_t kHeader = kConfigurationHeaderSize;
// This spelling is for output; findFieldRef compares against an upper-case literal of its own, so
// the two must change together.
constexpr std::string_view kTailSuffix = ".tail";
// startsWithBytesPrefix holds the same word in upper case; a change here has to be made there too.
constexpr std::string_view kBytesPrefix = "bytes:";
constexpr std::uint8_t kFlagYes = 1;
constexpr std::uint8_t kFlagNo = 0;

// Low byte first: the bytes 01 02 read as 0x0201, or 513. The caller must make sure that offset +
// 1 lies inside the image.
std::uint16_t wordAt(const ConfigurationImage& image, std::size_t offset) {
  return static_cast<std::uint16_t>(image[offset] | (image[offset + 1] << 8));
}

void putWord(ConfigurationImage& image, std::size_t offset, std::uint16_t value) {
  image[offset] = static_cast<std::uint8_t>(value & 0xFF);
  image[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The offset just behind the last map, so the smallest size an image with this map size can have.
// With 0 bytes per map it is kAreaMapsOffset itself.
std::size_t mapsEnd(std::uint16_t areaMapBytes) {
  return kAreaMapsOffset + kAreaMapCount * static_cast<std::size_t>(areaMapBytes);
}

// Two digits a byte with single blanks between, a form parseHex reads back. No bytes give an empty
// string, which exportText takes as the sign to leave out a tail or a reserved field.
std::string hexBytes(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (std::uint8_t b : bytes) {
    if (!hex.empty()) hex += ' ';
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return hex;
}

// The bytes up to the last one that is not zero.
std::span<const std::uint8_t> withoutTrailingZeros(std::span<const std::uint8_t> bytes) {
  // 41 00 42 00 00 becomes 41 00 42: zeros in the middle stay. Dropping the rest loses nothing,
  // since the Applier fills a field with zeros before it copies the given bytes in.
  std::size_t n = bytes.size();
  while (n > 0 && bytes[n - 1] == 0) --n;
  return bytes.first(n);
}

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool startsWithBytesPrefix(std::string_view value) {
  return value.size() >= kBytesPrefix.size() && upperCase(value.substr(0, kBytesPrefix.size())) == "BYTES:";
}

// Guards what reading would otherwise change: trimmed would strip outer blanks, unquoted would
// take a leading quote as its own, and applyText would read a leading "bytes:" as hex. Quotes
// inside the text need no escape because unquoted removes just the first and last character.
std::string quotedIfNeeded(const std::string& text) {
  const bool needs = text.empty() || text.front() == ' ' || text.back() == ' ' ||
                     text.find('#') != std::string::npos || text.front() == '"' ||
                     startsWithBytesPrefix(text);
  return needs ? "\"" + text + "\"" : text;
}

std::string areaList(std::span<const std::uint8_t> map) {
  std::string list;
  const std::size_t areas = map.size() * 8;
  // Areas count from 1 and bits from 0: area 9 is bit 0 of byte 1.
  auto included = [&map](std::size_t n) {
    return testBit(map[(n - 1) / 8], static_cast<unsigned>((n - 1) % 8));
  };
  for (std::size_t n = 1; n <= areas; ++n) {
    if (!included(n)) continue;
    std::size_t last = n;
    while (last + 1 <= areas && included(last + 1)) ++last;
    if (!list.empty()) list += ',';
    list += std::to_string(n);
    if (last > n) list += "-" + std::to_string(last);
    // Continues behind the run just written. With areas 1, 2, 3 and 5 set, the first pass writes
    // "1-3" and moves n to 3, and a later one adds ",5".
    n = last;
  }
  return list.empty() ? "none" : list;
}

std::string trimmed(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = s.find_last_not_of(" \t");
  return std::string(s.substr(first, last - first + 1));
}

// A whole decimal number up to `high`; nothing for anything else.
std::optional<unsigned long> decimal(std::string_view text, unsigned long high, std::string& problem) {
  // Signs, blanks and the empty string are refused here, so stoul below sees nothing but digits.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    problem = "\"" + std::string(text) + "\" is not a number";
    return std::nullopt;
  }
  // Leading zeros go first so that the count of digits bounds the value: "0007" becomes "7", and
  // "000" becomes empty and counts as 0. At most seven digits reach stoul, which therefore cannot
  // overflow and throw.
  const std::string_view digits = text.substr(std::min(text.find_first_not_of('0'), text.size()));
  if (digits.size() > 7 || (digits.empty() ? 0UL : std::stoul(std::string(digits))) > high) {
    problem = std::string(text) + " is out of range (0 to " + std::to_string(high) + ")";
    return std::nullopt;
  }
  return digits.empty() ? 0UL : std::stoul(std::string(digits));
}

// Blanks may stand between bytes but not inside one: "0A0B" and "0A 0B" both give 10 and 11, while
// "A B" is refused. An empty text gives no bytes, which is valid and makes the callers zero the
// whole room.
std::optional<std::vector<std::uint8_t>> parseHex(std::string_view text, std::size_t room,
                                                  std::string& problem) {
  std::vector<std::uint8_t> bytes;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    const int high = digit(text[i]);
    const int low = i + 1 < text.size() ? digit(text[i + 1]) : -1;
    if (high < 0 || low < 0) {
      problem = "\"" + std::string(text) + "\" is not a row of hex bytes";
      return std::nullopt;
    }
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    i += 2;
  }
  if (bytes.size() > room) {
    problem = std::to_string(bytes.size()) + " bytes do not fit in " + std::to_string(room);
    return std::nullopt;
  }
  return bytes;
}

// The text a value stands for: between its quotes when it is quoted.
std::optional<std::string> unquoted(std::string_view value, std::string& problem) {
  if (value.empty() || value.front() != '"') return std::string(value);
  // The size test catches a lone quote, which would otherwise count as both the opening and the
  // closing one.
  if (value.size() < 2 || value.back() != '"') {
    problem = "the quote is not closed";
    return std::nullopt;
  }
  return std::string(value.substr(1, value.size() - 2));
}

// Each setting, checked and turned into the bytes it writes.
class Applier {
 public:
  explicit Applier(ConfigurationImage& image) : image_(image) {}

  // Returns nothing on success, else the reason without the field's name or place, which
  // applyAssignments puts in front. Each case checks its value completely before its first write,
  // but settings made earlier stay in the image, so undoing a series is left to the caller.
  std::optional<std::string> apply(const FieldRef& ref, const std::string& value) {
    std::string problem;
    const ConfigField& field = *ref.field;
    // Must come before the switch: a tail's reference carries its text field, so its kind is kText
    // and the value would replace the text itself.
    if (ref.tail) return applyTail(field, value);
    switch (field.kind) {
      case FieldKind::kMapSize: {
        const auto n = decimal(value, 0xFFFF, problem);
        if (!n) return problem;
        // This replaces the vector's contents and may change its size, so no iterator or map
        // offset may be kept from one setting to the next.
        resizeAreaMaps(image_, static_cast<std::uint16_t>(*n));
        return std::nullopt;
      }
      case FieldKind::kText:
        return applyText(field, value);
      case FieldKind::kWord: {
        const auto n = decimal(value, 0xFFFF, problem);
        if (!n) return problem;
        putWord(image_, kHeader + field.offset, static_cast<std::uint16_t>(*n));
        return std::nullopt;
      }
      case FieldKind::kYesNo:
      case FieldKind::kFlag:
        return applyByte(field, value);
      case FieldKind::kReserved: {
        const auto bytes = parseHex(value, field.size, problem);
        if (!bytes) return problem;
        auto at = image_.begin() + static_cast<std::ptrdiff_t>(kHeader + field.offset);
        // Clears the whole field first, so that fewer bytes than it holds leave zeros and not
        // remains of the old value.
        std::fill_n(at, field.size, 0);
        std::copy(bytes->begin(), bytes->end(), at);
        return std::nullopt;
      }
      case FieldKind::kAreaMap:
        return applyMap(field, value);
    }
    return "cannot be set";
  }

 private:
  std::optional<std::string> applyText(const ConfigField& field, const std::string& value) {
    std::string problem;
    auto at = image_.begin() + static_cast<std::ptrdiff_t>(kHeader + field.offset);
    // Looks at the value before its quotes are removed, so a quoted "bytes:..." is taken as plain
    // text.
    if (startsWithBytesPrefix(value)) {
      // The hex covers the whole field with its length byte in front: "bytes: 02 41 42" stores the
      // length 2 and the two characters behind it.
      const auto bytes = parseHex(value.substr(kBytesPrefix.size()), field.size, problem);
      if (!bytes) return problem;
      std::fill_n(at, field.size, 0);
      std::copy(bytes->begin(), bytes->end(), at);
      // Remembered so that applyTail can refuse a tail for this field, whose bytes behind the text
      // have just been given.
      raw_.push_back(&field);
      return std::nullopt;
    }
    const auto text = unquoted(value, problem);
    if (!text) return problem;
    if (text->size() > field.capacity()) {
      return "\"" + *text + "\" is " + std::to_string(text->size()) + " characters long; the field holds " +
             std::to_string(field.capacity());
    }
    // formatValue does not show a text with control characters as plain, so such a text has to
    // come in by the bytes form as well.
    if (std::any_of(text->begin(), text->end(),
                    [](char c) { return isControl(static_cast<unsigned char>(c)); }))
      return "holds a control character (give such a text as bytes:)";
    // Also clears the bytes behind the new text. A tail given along with it must therefore be
    // applied later, which the ranks in applyAssignments see to.
    std::fill_n(at, field.size, 0);
    *at = static_cast<std::uint8_t>(text->size());
    std::copy(text->begin(), text->end(), at + 1);
    return std::nullopt;
  }

  std::optional<std::string> applyTail(const ConfigField& field, const std::string& value) {
    if (std::find(raw_.begin(), raw_.end(), &field) != raw_.end())
      return "the text is given as bytes, which hold its tail";
    const std::size_t begin = kHeader + field.offset;
    // The length is read from the image and not from the assignments, so a tail given alone goes
    // behind the text already there, and one given with its text goes behind the new text.
    const std::size_t length = image_[begin];
    // Keeps the subtractions below from wrapping round. A length byte above the capacity can come
    // from a file, as imageProblem does not look at the fields.
    if (length > field.capacity()) return "the text's length byte leaves no room behind it";
    std::string problem;
    const auto bytes = parseHex(value, field.capacity() - length, problem);
    if (!bytes) return problem;
    // With a capacity of 10 and a length of 4 the tail starts five bytes into the field, behind
    // the length byte and the text, and has room for 6 bytes.
    auto behind = image_.begin() + static_cast<std::ptrdiff_t>(begin + 1 + length);
    std::fill_n(behind, field.capacity() - length, 0);
    std::copy(bytes->begin(), bytes->end(), behind);
    return std::nullopt;
  }

  std::optional<std::string> applyByte(const ConfigField& field, const std::string& value) {
    const std::string upper = upperCase(value);
    std::uint8_t byte = 0;
    if (field.kind == FieldKind::kYesNo && (upper == "Y" || upper == "N")) {
      byte = upper == "Y" ? kYes : kNo;
    } else if (field.kind == FieldKind::kFlag && (upper == "YES" || upper == "NO")) {
      byte = upper == "YES" ? kFlagYes : kFlagNo;
    } else {
      std::string problem;
      // Any byte can be given as a number, as formatValue writes those that have no letter or
      // word. The message from decimal is dropped for one that names the forms this kind accepts.
      const auto n = decimal(value, 0xFF, problem);
      if (!n) {
        return "\"" + value + "\" is neither " +
               (field.kind == FieldKind::kYesNo ? "Y nor N" : "yes nor no") + " nor a byte's number";
      }
      byte = static_cast<std::uint8_t>(*n);
    }
    image_[kHeader + field.offset] = byte;
    return std::nullopt;
  }

  std::optional<std::string> applyMap(const ConfigField& field, const std::string& value) {
    // Read anew for each map, since a map size among the same assignments has been applied by
    // then.
    const std::uint16_t n = imageAreaMapBytes(image_);
    // At most 65535 * 8 = 524280 areas, which stays within the seven digits decimal accepts.
    const std::size_t areas = std::size_t{n} * 8;
    // Starts from an empty map: the value replaces the old list and does not add to it. "none" and
    // an empty value leave it so.
    std::vector<std::uint8_t> map(n, 0);
    if (upperCase(value) != "NONE" && !value.empty()) {
      std::size_t start = 0;
      // The "<=" lets the loop see the empty item behind a trailing comma, so "1," is refused like
      // "1,,2".
      while (start <= value.size()) {
        const std::size_t comma = std::min(value.find(',', start), value.size());
        const std::string item = trimmed(std::string_view(value).substr(start, comma - start));
        start = comma + 1;
        const std::size_t dash = item.find('-');
        std::string problem;
        // Without a dash, substr takes the whole item and the range is that one area. Both ends
        // are trimmed, so "1 - 20" is accepted; "-5" fails because its first part is empty.
        const auto first = decimal(trimmed(item.substr(0, dash)), 0xFFFFFF, problem);
        if (!first) return "\"" + item + "\" is not an area or a range of areas";
        auto last = first;
        if (dash != std::string::npos) {
          last = decimal(trimmed(item.substr(dash + 1)), 0xFFFFFF, problem);
          if (!last || *last < *first) return "\"" + item + "\" is not an area or a range of areas";
        }
        // Area 0 would make a - 1 wrap round below.
        if (*first == 0) return "there is no area 0 (areas count from 1)";
        // Bounds the index into map. With maps of 0 bytes every area is refused here, and the
        // empty vector is not touched.
        if (*last > areas) {
          return "area " + std::to_string(*last) + " is beyond the maps (" +
                 (areas == 0 ? std::string("they hold no area")
                             : "they hold areas 1 to " + std::to_string(areas)) +
                 ")";
        }
        // Area 20 is bit 3 of byte 2: 19 / 8 = 2 and 19 % 8 = 3.
        for (auto a = *first; a <= *last; ++a)
          map[(a - 1) / 8] = setBit(map[(a - 1) / 8], static_cast<unsigned>((a - 1) % 8));
        if (comma == value.size()) break;
      }
    }
    // Reached when every item has passed, so a refused list leaves the old map whole. For an area
    // map field.offset is the map's index, not a byte offset.
    std::copy(map.begin(), map.end(),
              image_.begin() + static_cast<std::ptrdiff_t>(areaMapOffset(field.offset, n)));
    return std::nullopt;
  }

  ConfigurationImage& image_;
  // Compared by address, so the pointers must lead into the one table that findConfigField serves.
  std::vector<const ConfigField*> raw_;  // texts given as bytes
};

}  // namespace

std::optional<std::string> imageProblem(const ConfigurationImage& image) {
  // Has to come first, as it makes sure that the header words read below are there.
  if (image.size() < kAreaMapsOffset) {
    return "it is " + std::to_string(image.size()) + " bytes long, too short for a configuration (" +
           std::to_string(kAreaMapsOffset) + " bytes at least)";
  }
  if (wordAt(image, 2) != kConfigurationRevision)
    return "it is of revision " + std::to_string(wordAt(image, 2)) +
           ", not of revision 1 (a previous version?)";
  // A longer file is accepted; exportText mentions the bytes left over in a comment.
  if (image.size() < mapsEnd(imageAreaMapBytes(image)))
    return "its area maps are cut short (open it in korvacfg to repair them)";
  return std::nullopt;
}

ConfigurationImage newConfigurationImage() {
  // Everything starts as 0xFF and the header and record are then written over it, which leaves the
  // maps with all areas included. The 1 must agree with the map size in a default
  // ConfigurationHeader.
  ConfigurationImage image(mapsEnd(1), 0xFF);
  encodeConfigurationHeader(ConfigurationHeader{}, image);
  encodeConfigurationRecord(defaultConfiguration(),
                            std::span(image).subspan(kHeader, kConfigurationRecordSize));
  return image;
}

std::uint16_t imageAreaMapBytes(const ConfigurationImage& image) { return wordAt(image, 0); }

void resizeAreaMaps(ConfigurationImage& image, std::uint16_t newAreaMapBytes) {
  const std::uint16_t old = imageAreaMapBytes(image);
  // Leaves the image wholly alone, even with bytes behind its maps, which a real change of size
  // drops.
  if (old == newAreaMapBytes) return;
  // Built as a second image because a new size moves the maps to other offsets, where copying in
  // place could overwrite one not yet moved.
  ConfigurationImage resized(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(kAreaMapsOffset));
  resized.resize(mapsEnd(newAreaMapBytes), 0xFF);
  // From 1 byte to 3, each map keeps its 1 byte and has 2 of 0xFF behind it, so the added areas
  // are included; from 3 to 1, the last 2 bytes of each are lost.
  const std::size_t kept = std::min(old, newAreaMapBytes);
  for (std::size_t k = 0; k < kAreaMapCount; ++k) {
    const auto from = image.begin() + static_cast<std::ptrdiff_t>(areaMapOffset(k, old));
    std::copy_n(from, kept, resized.begin() + static_cast<std::ptrdiff_t>(areaMapOffset(k, newAreaMapBytes)));
  }
  // The old header was copied along; without this the maps would be looked for at the old offsets.
  putWord(resized, 0, newAreaMapBytes);
  image = std::move(resized);
}

// Built from the table's spelling and not from what was typed, which lets applyAssignments notice
// a field named twice in different letter case.
std::string FieldRef::name() const { return field->name + (tail ? std::string(kTailSuffix) : std::string()); }

std::optional<FieldRef> findFieldRef(std::string_view name) {
  // The full name is tried first, so a field whose own name ended in ".tail" would win over the
  // tail of another.
  if (const ConfigField* field = findConfigField(name)) return FieldRef{field, false};
  if (name.size() > kTailSuffix.size() &&
      upperCase(name.substr(name.size() - kTailSuffix.size())) == ".TAIL") {
    const ConfigField* field = findConfigField(name.substr(0, name.size() - kTailSuffix.size()));
    if (field != nullptr && field->kind == FieldKind::kText) return FieldRef{field, true};
  }
  return std::nullopt;
}

std::string formatValue(const ConfigurationImage& image, const FieldRef& ref) {
  const ConfigField& field = *ref.field;
  const auto bytes = [&](std::size_t offset, std::size_t size) {
    return std::span(image).subspan(offset, size);
  };
  switch (field.kind) {
    case FieldKind::kMapSize:
      return std::to_string(imageAreaMapBytes(image));
    case FieldKind::kText: {
      const auto whole = bytes(kHeader + field.offset, field.size);
      const std::size_t length = whole[0];
      // Plain means that the length fits and the text has no control character. The bytes behind
      // the text do not count, as they have a line of their own.
      const bool plain =
          length <= field.capacity() &&
          std::none_of(whole.begin() + 1,
                       whole.begin() + 1 + static_cast<std::ptrdiff_t>(std::min(length, field.capacity())),
                       isControl);
      // The field bytes 02 41 42 00 07 give the value AB and the tail "00 07". A text that is not
      // plain reports no tail, because its bytes form already holds it and applyTail would refuse
      // both together.
      if (ref.tail) return plain ? hexBytes(withoutTrailingZeros(whole.subspan(1 + length))) : std::string();
      if (!plain) return std::string(kBytesPrefix) + " " + hexBytes(withoutTrailingZeros(whole));
      return quotedIfNeeded(std::string(reinterpret_cast<const char*>(whole.data() + 1), length));
    }
    case FieldKind::kWord:
      return std::to_string(wordAt(image, kHeader + field.offset));
    case FieldKind::kYesNo: {
      const std::uint8_t b = image[kHeader + field.offset];
      // A byte with neither letter appears as its number, which applyByte takes back unchanged.
      return b == kYes ? "Y" : b == kNo ? "N" : std::to_string(b);
    }
    case FieldKind::kFlag: {
      const std::uint8_t b = image[kHeader + field.offset];
      return b == kFlagYes ? "yes" : b == kFlagNo ? "no" : std::to_string(b);
    }
    case FieldKind::kReserved:
      return hexBytes(withoutTrailingZeros(bytes(kHeader + field.offset, field.size)));
    case FieldKind::kAreaMap: {
      const std::uint16_t n = imageAreaMapBytes(image);
      // Maps of 0 bytes give an empty span and so "none".
      return areaList(bytes(areaMapOffset(field.offset, n), n));
    }
  }
  return {};
}

std::string exportText(const ConfigurationImage& image, std::string_view configName) {
  std::string text;
  auto line = [&text](std::string_view s) {
    text += s;
    text += '\n';
  };
  line("# KORVA configuration " + std::string(configName) + " (layout 2.10, revision 1)");
  line("# Written by korvacfg --export; korvacfg --import TEXT CONFIG writes it back.");
  line("# One setting a line, \"name = value\"; a line that begins with # is a comment.");
  line("# Texts stand as they are, in double quotes when they begin or end with a blank,");
  line("# hold a # or begin with a quote; NAME.tail gives the bytes behind a text in hex");
  line("# when they are not zero.  Y/N bytes read Y or N and task flags yes or no (other");
  line("# values as numbers); area maps list the areas they include (1-20,25 or none);");
  line("# reserved bytes are hex and stand here only when they are not all zero.");
  for (const ConfigField& field : configFields()) {
    const FieldRef ref{&field, false};
    const std::string value = formatValue(image, ref);
    // Reserved fields that are all zero are left out; other fields get a line even when their
    // value is empty.
    if (field.kind == FieldKind::kReserved && value.empty()) continue;
    line("");
    line("# " +
         (field.place.empty() ? plainLabel(field.label) : field.place + ": " + plainLabel(field.label)));
    line(field.name + " = " + value);
    if (field.kind == FieldKind::kText) {
      const FieldRef tail{&field, true};
      const std::string behind = formatValue(image, tail);
      if (!behind.empty()) line(tail.name() + " = " + behind);
    }
  }
  const std::size_t end = mapsEnd(imageAreaMapBytes(image));
  if (image.size() > end) {
    line("");
    line("# The file holds " + std::to_string(image.size() - end) +
         " bytes behind its area maps; they are not part of the layout and not written here.");
  }
  return text;
}

ParsedText parseText(std::string_view text) {
  ParsedText parsed;
  std::size_t start = 0;
  // Counts blank and comment lines too, so the number in a message is the one a text editor shows.
  for (int number = 1; start < text.size(); ++number) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    // Removes the CR of a CR LF line end, which trimmed would leave on the value as it strips just
    // blanks and tabs.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::string line = trimmed(raw);
    if (line.empty() || line.front() == '#') continue;
    const std::string where = "line " + std::to_string(number);
    // The first "=" divides the line, so a value may hold more of them: "a = b=c" gives a the
    // value "b=c".
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || trimmed(line.substr(0, equals)).empty()) {
      // Stops at the first bad line but keeps the assignments read before it, so a caller must
      // look at problem before using them.
      parsed.problem = where + ": \"" + line + "\" is not a \"name = value\" line";
      return parsed;
    }
    // An empty value is kept: it clears a text, a map or a reserved field, and is refused where a
    // number is needed.
    parsed.assignments.push_back({trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)), where});
  }
  return parsed;
}

// An argument with nothing but blanks before its "=" is refused too. No comment is recognised
// here, so a "#" is an ordinary character.
std::optional<Assignment> parseAssignment(std::string_view argument, std::string where) {
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos || trimmed(argument.substr(0, equals)).empty()) return std::nullopt;
  return Assignment{trimmed(argument.substr(0, equals)), trimmed(argument.substr(equals + 1)),
                    std::move(where)};
}

std::optional<std::string> applyAssignments(ConfigurationImage& image,
                                            std::span<const Assignment> assignments) {
  struct Step {
    FieldRef ref;
    // Points into the caller's span, which outlives the steps.
    const Assignment* from;
  };
  std::vector<Step> steps;
  std::map<std::string, const Assignment*> seen;
  for (const Assignment& a : assignments) {
    const auto ref = findFieldRef(a.name);
    if (!ref) return a.where + ": there is no field named " + a.name;
    // emplace does not replace an entry, so on a repeat earlier is still the first assignment and
    // the message can name its place. A text and its tail have different names and do not collide.
    const auto [earlier, fresh] = seen.emplace(ref->name(), &a);
    if (!fresh)
      return a.where + ": " + ref->name() + " is named a second time (first at " + earlier->second->where +
             ")";
    steps.push_back({*ref, &a});
  }
  // The map size first, so that the maps are read against it; a text
  // before the bytes behind it.
  auto rank = [](const Step& s) { return s.ref.field->kind == FieldKind::kMapSize ? 0 : s.ref.tail ? 2 : 1; };
  // Stable, so settings of equal rank keep the order given and the first refusal among them is the
  // first in the text. A bad map size is reported before any other bad value, wherever it stands.
  std::stable_sort(steps.begin(), steps.end(),
                   [&rank](const Step& x, const Step& y) { return rank(x) < rank(y); });
  // All steps work on this copy; returning at a refusal throws it away with whatever was already
  // set.
  ConfigurationImage changed = image;
  Applier applier(changed);
  for (const Step& s : steps) {
    if (auto problem = applier.apply(s.ref, s.from->value))
      return s.from->where + ": " + s.ref.name() + ": " + *problem;
  }
  image = std::move(changed);
  return std::nullopt;
}

}  // namespace korva::editor
