/*
 * Recognises log lines by fixed text and cuts out a caller's name, a transfer's protocol and file,
 * or message base numbers. The first two are plain searches. For the message base,
 * messageBasePatternsIn reports which table patterns a text holds and where they first stand, and
 * messageBaseStep takes one of them, yields a kind and a value, and returns what is left of the
 * text. The two alternate, because an offset is good only for the text it was found in. The lookup
 * tables are built from kPatterns at compile time, so the calls share constants and no changing
 * state.
 */
#include "korva/radata/ra_log_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace korva::radata {
namespace {

constexpr std::size_t kNoBlankRaPrefix = 12;
constexpr std::int64_t kLongMax = 2147483647;

// The text from `at` on, blanks in front skipped, up to the next blank.
std::string_view numberTextAt(std::string_view text, std::size_t at) {
  // Callers add fixed distances to a match without checking the length, so a line cut short right
  // after a pattern has to end here as an empty text.
  if (at >= text.size()) return {};
  text.remove_prefix(at);
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  text.remove_prefix(start);
  return text.substr(0, text.find(' '));
}

// The number text after the n-th "#" (n = 1 or 2); empty when there is no
// such "#".
std::string_view afterHash(std::string_view text, int n) {
  std::size_t at = std::string_view::npos;
  std::size_t from = 0;
  for (int k = 0; k < n; ++k) {
    at = text.find('#', from);
    if (at == std::string_view::npos) return {};
    from = at + 1;
  }
  return numberTextAt(text, at + 1);
}

// The blank-separated word that ends where the pattern at `at` begins.
std::string_view wordBefore(std::string_view text, std::size_t at) {
  const std::string_view head = text.substr(0, at);
  const std::size_t blank = head.rfind(' ');
  return blank == std::string_view::npos ? head : head.substr(blank + 1);
}

// A tail distance can reach past the end of a cut line, where substr would throw.
std::string_view tailFrom(std::string_view text, std::size_t at) {
  return at >= text.size() ? std::string_view() : text.substr(at);
}

enum class Rest { kNumber, kWordBefore, kTail };

struct Pattern {
  std::string_view text;
  MessageBaseYield::Kind kind;
  Rest rest;
  // kNumber: how the number is found (see below); kTail: characters from
  // the pattern's start to where the rest begins.
  int where;
};

// Values of Pattern::where for Rest::kNumber. With Rest::kTail the same field is a plain distance,
// so the 2 of "**UPLOAD**" is not kSecondHash.
constexpr int kFirstHash = 1;
constexpr int kSecondHash = 2;
constexpr int kAfterDownloaded = 3;
constexpr int kAfterPatternAndOne = 4;
constexpr int kRightAfterPattern = 5;

using Kind = MessageBaseYield::Kind;
// The order here is the order of the steps, and a pattern's index is its bit in HeldPatterns and
// in the character tables. A tail may begin inside its pattern (7 into " Msg recv'd in" leaves
// "cv'd in") or beyond it (27 is 9 past the 18 characters of "QWK Message posted").
constexpr std::array<Pattern, detail::kMessageBasePatterns> kPatterns{{
    {"Reading", Kind::kRead, Rest::kNumber, kFirstHash},
    {"posted", Kind::kPost, Rest::kNumber, kSecondHash},
    {"**DOWNLOAD**", Kind::kOfflineDownloads, Rest::kNumber, kAfterDownloaded},
    {"**UPLOAD**", Kind::kOfflineUploads, Rest::kTail, 2},
    {" messages downloaded", Kind::kOfflineDownloads, Rest::kWordBefore, 0},
    {" messages uploaded", Kind::kOfflineUploads, Rest::kWordBefore, 0},
    {" Msg recv'd in", Kind::kOfflineUploads, Rest::kTail, 7},
    {"MkQwk sent", Kind::kOfflineDownloads, Rest::kNumber, kAfterPatternAndOne},
    {"QWK Message posted", Kind::kOfflineUploads, Rest::kTail, 27},
    {"Requested bundling of ", Kind::kOfflineDownloads, Rest::kNumber, kRightAfterPattern},
    {"NEW message in area ", Kind::kOfflineUploads, Rest::kTail, 27},
}};

constexpr std::size_t shortestPattern() {
  std::size_t shortest = kPatterns[0].text.size();
  for (const Pattern& p : kPatterns) shortest = std::min(shortest, p.text.size());
  return shortest;
}
// The search gives up on texts and remainders shorter than this constant, so a value too large
// would miss the shortest pattern.
static_assert(shortestPattern() == detail::kShortestMessageBasePattern);

// Finding the patterns.  Each begins with one of a few pairs of characters;
// those pairs are looked for sixteen places at a time, and only where one
// stands are the patterns that begin with it compared, first by their
// leading eight characters in one step.
static_assert(detail::kMessageBasePatterns <= 16);

struct StartPair {
  unsigned char first;
  unsigned char second;
};

// Counts a pair at its first appearance in the table. The 11 patterns give 8 pairs, since "Re",
// "**" and " m" each begin two of them.
constexpr std::size_t startPairCount() {
  std::size_t count = 0;
  for (std::size_t k = 0; k < kPatterns.size(); ++k) {
    bool earlier = false;
    for (std::size_t j = 0; j < k; ++j)
      earlier = earlier || kPatterns[j].text.substr(0, 2) == kPatterns[k].text.substr(0, 2);
    if (!earlier) ++count;
  }
  return count;
}

// Must use the same test for a repeated pair as startPairCount, which sizes the array: a differing
// count would leave empty pairs or run past the end.
constexpr std::array<StartPair, startPairCount()> startPairs() {
  std::array<StartPair, startPairCount()> pairs{};
  std::size_t count = 0;
  for (std::size_t k = 0; k < kPatterns.size(); ++k) {
    bool earlier = false;
    for (std::size_t j = 0; j < k; ++j)
      earlier = earlier || kPatterns[j].text.substr(0, 2) == kPatterns[k].text.substr(0, 2);
    if (!earlier)
      pairs[count++] = {static_cast<unsigned char>(kPatterns[k].text[0]),
                        static_cast<unsigned char>(kPatterns[k].text[1])};
  }
  return pairs;
}
constexpr auto kStartPairs = startPairs();

// The patterns whose first (second) character is the index, a bit each.
using CharacterTable = std::array<std::uint16_t, 256>;
// ANDing the entries of two neighbouring characters leaves the patterns that begin with both. A
// blank gives bits 4, 5 and 6, a following "m" gives 4 and 5, so bits 4 and 5 remain.
constexpr CharacterTable patternsWithCharacter(std::size_t at) {
  CharacterTable table{};
  for (std::size_t k = 0; k < kPatterns.size(); ++k)
    table[static_cast<unsigned char>(kPatterns[k].text[at])] |= static_cast<std::uint16_t>(1u << k);
  return table;
}
constexpr CharacterTable kFirstCharacter = patternsWithCharacter(0);
constexpr CharacterTable kSecondCharacter = patternsWithCharacter(1);

// Up to eight leading characters of a pattern as a word in memory order,
// with the mask of the bytes they fill.
struct Head {
  std::uint64_t word = 0;
  std::uint64_t mask = 0;
};
constexpr std::array<Head, detail::kMessageBasePatterns> patternHeads() {
  std::array<Head, detail::kMessageBasePatterns> heads{};
  for (std::size_t k = 0; k < kPatterns.size(); ++k) {
    const std::string_view text = kPatterns[k].text;
    for (std::size_t i = 0; i < 8 && i < text.size(); ++i) {
      // Places character i where a memcpy of the text puts it, so that a loaded word compares
      // directly on either byte order.
      const unsigned shift = std::endian::native == std::endian::little ? 8 * i : 8 * (7 - i);
      heads[k].word |= std::uint64_t{static_cast<unsigned char>(text[i])} << shift;
      heads[k].mask |= std::uint64_t{0xFF} << shift;
    }
  }
  return heads;
}
constexpr auto kHeads = patternHeads();

bool holdsPatternAt(std::string_view text, std::size_t at, std::size_t k) {
  const std::string_view pattern = kPatterns[k].text;
  // An eight-byte load would read past the end of the text here.
  if (text.size() - at < 8) return text.substr(at).starts_with(pattern);
  std::uint64_t word;
  std::memcpy(&word, text.data() + at, sizeof word);
  // For "Reading" and "posted", shorter than eight characters, the mask hides the bytes that
  // follow, and this comparison settles the match alone.
  if ((word & kHeads[k].mask) != kHeads[k].word) return false;
  return pattern.size() <= 8 ||
         (text.size() - at >= pattern.size() &&
          std::memcmp(text.data() + at + 8, pattern.data() + 8, pattern.size() - 8) == 0);
}

using Bytes16 = unsigned char __attribute__((vector_size(16)));

Bytes16 load16(const unsigned char* at) {
  Bytes16 bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

// A vector comparison gives 0xFF or 0 in each byte. `seconds` is loaded one byte later than
// `firsts`, so byte i of the result stands for the characters at i and i + 1.
template <std::size_t... I>
Bytes16 startPairsIn(Bytes16 firsts, Bytes16 seconds, std::index_sequence<I...>) {
  return reinterpret_cast<Bytes16>(
      (((firsts == kStartPairs[I].first) & (seconds == kStartPairs[I].second)) | ...));
}

// Bit i set when a start pair stands at place i of the 17 bytes at `at`.
inline std::uint32_t startPairPlaces(const unsigned char* at) {
  const Bytes16 found =
      startPairsIn(load16(at), load16(at + 1), std::make_index_sequence<kStartPairs.size()>{});
  std::uint64_t low;
  std::uint64_t high;
  std::memcpy(&low, &found, 8);
  std::memcpy(&high, reinterpret_cast<const unsigned char*>(&found) + 8, 8);
  if ((low | high) == 0) return 0;
  // The multiplication below needs byte 0 of the vector in the lowest byte of the word, so other
  // byte orders collect the bits one by one.
  if constexpr (std::endian::native != std::endian::little) {
    std::uint32_t places = 0;
    for (unsigned i = 0; i < 16; ++i) places |= std::uint32_t{found[i] & 1u} << i;
    return places;
  }
  // One bit of each byte, gathered into the top byte in place order.
  constexpr std::uint64_t kLowBits = 0x0101010101010101;
  // Byte i contributes bit 8i, and the factor's bit 56 - 7i moves it to 56 + i: byte 3 goes from
  // bit 24 by 35 to bit 59, which is bit 3 after the shift. No two partial products share a bit,
  // so no carry disturbs the result.
  constexpr std::uint64_t kGather = 0x0102040810204080;
  return static_cast<std::uint32_t>(((low & kLowBits) * kGather) >> 56) |
         static_cast<std::uint32_t>(((high & kLowBits) * kGather) >> 56) << 8;
}

}  // namespace

// In "RA1 Sysop on-line" the pattern stands at 10, so the head is "RA1 Sysop"; the blank after
// "RA" is at 3, and the name starts at 4. A pattern at the very start gives an empty head, which
// keeps `online - 1` from wrapping.
std::optional<std::string> onlineUserName(std::string_view line) {
  const std::size_t online = line.find(kOnlinePattern);
  if (online == std::string_view::npos) return std::nullopt;
  // The blank before "on-line" and everything after it go.
  std::string_view head = line.substr(0, online == 0 ? 0 : online - 1);
  std::size_t drop = kNoBlankRaPrefix;
  if (const std::size_t ra = head.find("RA"); ra != std::string_view::npos) {
    const std::size_t blank = head.find(' ', ra + 2);
    drop = blank == std::string_view::npos ? head.size() : blank + 1;
  }
  // An empty name is still a result, unlike nullopt: CurrentUser then replaces the earlier caller
  // by an empty one.
  if (drop >= head.size()) return std::string();
  return std::string(head.substr(drop));
}

std::optional<Transfer> parseTransfer(std::string_view line, std::string_view pattern) {
  if (!lineHas(line, pattern)) return std::nullopt;
  Transfer t;
  const std::size_t open = line.find('[');  // the pattern holds one, so there is one
  const std::size_t close = line.find(']', open + 1);
  if (close == std::string_view::npos) {
    t.protocol = std::string(line.substr(open + 1));
    return t;
  }
  t.protocol = std::string(line.substr(open + 1, close - open - 1));
  // In "Upload [Z] C:\FILES\A.ZIP" the "]" is at 9, so the path starts at 11 and the last
  // backslash leaves "A.ZIP". A line ending at the "]" has no place close + 2 and gives no file
  // name.
  std::string_view name = close + 2 <= line.size() ? line.substr(close + 2) : std::string_view();
  if (const std::size_t slash = name.rfind('\\'); slash != std::string_view::npos)
    name.remove_prefix(slash + 1);
  t.fileName = std::string(name);
  return t;
}

std::int64_t logNumber(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return 0;
  text.remove_prefix(start);
  text = text.substr(0, text.find(' '));
  std::int64_t value = 0;
  for (char c : text) {
    // One foreign character voids the whole number: "12," gives 0, not 12.
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    // Checked at every digit, so value stays below 21474836480 and cannot overflow however long
    // the digits run.
    if (value > kLongMax) return 0;
  }
  return value;
}

namespace detail {

void messageBasePatternsIn(std::string_view text, HeldPatterns& held) {
  held.patterns = 0;
  if (text.size() < kShortestMessageBasePattern) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  auto compare = [&](std::size_t from, std::uint32_t places) {
    // Places are taken from the lowest bit up, so the first match of a pattern is also its
    // leftmost.
    for (; places != 0; places &= places - 1) {
      const std::size_t at = from + static_cast<std::size_t>(std::countr_zero(places));
      // Later places leave even less text, so none of them can hold a pattern either. It also
      // keeps bytes[at + 1] inside the text.
      if (text.size() - at < kShortestMessageBasePattern) return;
      // Patterns already held are masked out, which keeps `at` on their first occurrence.
      for (std::uint32_t candidates =
               kFirstCharacter[bytes[at]] & kSecondCharacter[bytes[at + 1]] & ~held.patterns;
           candidates != 0; candidates &= candidates - 1) {
        const auto k = static_cast<std::size_t>(std::countr_zero(candidates));
        if (!holdsPatternAt(text, at, k)) continue;
        held.patterns |= std::uint32_t{1} << k;
        held.at[k] = at;
      }
    }
  };
  std::size_t from = 0;
  // Sixteen pairs reach over 17 bytes. `from` stays below the text's size, so the subtraction does
  // not wrap.
  for (; text.size() - from >= 17; from += 16)
    if (const std::uint32_t places = startPairPlaces(bytes + from); places != 0) compare(from, places);
  if (text.size() - from < kShortestMessageBasePattern) return;
  if (text.size() >= 17) {
    // The last places, from the last 17 bytes: those before `from` were
    // looked at already.
    const std::size_t start = text.size() - 17;
    // With 40 bytes the loop stops at from = 32 and start is 23, so the shift by 9 drops places 23
    // to 31.
    if (const std::uint32_t places = startPairPlaces(bytes + start) & (~std::uint32_t{0} << (from - start));
        places != 0)
      compare(start, places);
    return;
  }
  // A short text, from a copy padded with bytes that begin no pattern.
  std::array<unsigned char, 17> last{};
  // At most 16 bytes get here, so the copy fits. Only the pair search reads it; compare goes back
  // to the text itself.
  std::memcpy(last.data(), bytes, text.size());
  if (const std::uint32_t places = startPairPlaces(last.data()); places != 0) compare(0, places);
}

// `at` must come from a search of this same `rest`. The returned view points into `rest`, so the
// line's characters must outlive it.
std::string_view messageBaseStep(int index, std::string_view rest, std::size_t at, MessageBaseYield& yield) {
  const Pattern& p = kPatterns[static_cast<std::size_t>(index)];
  yield.kind = p.kind;
  std::string_view next;
  switch (p.rest) {
    case Rest::kNumber:
      switch (p.where) {
        case kFirstHash:
          next = afterHash(rest, 1);
          break;
        case kSecondHash:
          next = afterHash(rest, 2);
          break;
        // Looks for the word anywhere in `rest`, not just behind the pattern, and skips one
        // character after it, whatever it is: "Downloaded: 5" gives 5. Without the word the value
        // is 0 and nothing is left.
        case kAfterDownloaded: {
          constexpr std::string_view kDownloaded = "Downloaded";
          const std::size_t d = rest.find(kDownloaded);
          if (d != std::string_view::npos) next = numberTextAt(rest, d + kDownloaded.size() + 1);
          break;
        }
        case kAfterPatternAndOne:
          next = numberTextAt(rest, at + p.text.size() + 1);
          break;
        default:
          next = numberTextAt(rest, at + p.text.size());
      }
      // What is left is the number's own word, so a later pattern with a blank in it cannot match
      // any more.
      yield.value = logNumber(next);
      break;
    case Rest::kWordBefore:
      next = wordBefore(rest, at);
      yield.value = logNumber(next);
      break;
    case Rest::kTail:
      next = tailFrom(rest, at + static_cast<std::size_t>(p.where));
      // These lines carry no count that is read; an occurrence stands for one message.
      yield.value = 1;
      break;
  }
  return next;
}

}  // namespace detail

}  // namespace korva::radata
