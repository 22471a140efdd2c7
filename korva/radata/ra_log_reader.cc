#include "korva/radata/ra_log_reader.h"

#include <array>

namespace korva::radata {
namespace {

constexpr std::size_t kNoBlankRaPrefix = 12;
constexpr std::int64_t kLongMax = 2147483647;

// The text from `at` on, blanks in front skipped, up to the next blank.
std::string numberTextAt(std::string_view text, std::size_t at) {
  if (at >= text.size()) return {};
  text.remove_prefix(at);
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  text.remove_prefix(start);
  return std::string(text.substr(0, text.find(' ')));
}

// The number text after the n-th "#" (n = 1 or 2); empty when there is no
// such "#".
std::string afterHash(std::string_view text, int n) {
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
std::string wordBefore(std::string_view text, std::size_t at) {
  const std::string_view head = text.substr(0, at);
  const std::size_t blank = head.rfind(' ');
  return std::string(blank == std::string_view::npos ? head : head.substr(blank + 1));
}

std::string tailFrom(std::string_view text, std::size_t at) {
  return at >= text.size() ? std::string() : std::string(text.substr(at));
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

constexpr int kFirstHash = 1;
constexpr int kSecondHash = 2;
constexpr int kAfterDownloaded = 3;
constexpr int kAfterPatternAndOne = 4;
constexpr int kRightAfterPattern = 5;

using Kind = MessageBaseYield::Kind;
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

// Pairs of adjacent characters, hashed into a small bit set: a pattern can
// only be in a line that holds every pair of the pattern.
constexpr std::size_t kPairBits = 1024;
using PairSet = std::array<std::uint64_t, kPairBits / 64>;

constexpr std::size_t pairHash(unsigned char a, unsigned char b) { return (a * 67u + b) & (kPairBits - 1); }

PairSet pairsOf(std::string_view text) {
  PairSet set{};
  for (std::size_t i = 1; i < text.size(); ++i) {
    const std::size_t h =
        pairHash(static_cast<unsigned char>(text[i - 1]), static_cast<unsigned char>(text[i]));
    set[h / 64] |= std::uint64_t{1} << (h % 64);
  }
  return set;
}

bool holdsEvery(const PairSet& line, const PairSet& pattern) {
  for (std::size_t w = 0; w < line.size(); ++w)
    if ((line[w] & pattern[w]) != pattern[w]) return false;
  return true;
}

const std::array<PairSet, detail::kMessageBasePatterns>& patternPairs() {
  static const auto pairs = [] {
    std::array<PairSet, detail::kMessageBasePatterns> all{};
    for (std::size_t k = 0; k < kPatterns.size(); ++k) all[k] = pairsOf(kPatterns[k].text);
    return all;
  }();
  return pairs;
}

}  // namespace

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
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    if (value > kLongMax) return 0;
  }
  return value;
}

namespace detail {

bool mayHoldMessageBasePattern(std::string_view line) {
  const PairSet pairs = pairsOf(line);
  for (const PairSet& pattern : patternPairs())
    if (holdsEvery(pairs, pattern)) return true;
  return false;
}

bool messageBaseStep(int index, std::string_view rest, std::string& left, MessageBaseYield& yield) {
  const Pattern& p = kPatterns[static_cast<std::size_t>(index)];
  const std::size_t at = rest.find(p.text);
  if (at == std::string_view::npos) return false;
  yield.kind = p.kind;
  std::string next;
  switch (p.rest) {
    case Rest::kNumber:
      switch (p.where) {
        case kFirstHash:
          next = afterHash(rest, 1);
          break;
        case kSecondHash:
          next = afterHash(rest, 2);
          break;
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
      yield.value = logNumber(next);
      break;
    case Rest::kWordBefore:
      next = wordBefore(rest, at);
      yield.value = logNumber(next);
      break;
    case Rest::kTail:
      next = tailFrom(rest, at + static_cast<std::size_t>(p.where));
      yield.value = 1;
      break;
  }
  left = std::move(next);
  return true;
}

}  // namespace detail

}  // namespace korva::radata
