// Reading RemoteAccess's activity log: how the tasks that read it recognise
// a line and take data out of it.  A line is of a kind when it holds the
// kind's pattern anywhere, with exactly the letters, case and blanks of the
// pattern.  No date or time of a line is looked at.
//
// The lines themselves come from a text file read line by line (CR LF or LF
// line ends, a last line without its end, each line cut to the reader's
// length: kReportLineLength for the daily reports, kLogLineLength for the
// others).  The log is never written.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korva::radata {

inline constexpr std::size_t kReportLineLength = 80;
inline constexpr std::size_t kLogLineLength = 255;

inline constexpr std::string_view kOnlinePattern = "on-line";
inline constexpr std::string_view kDownloadPattern = "Download [";
inline constexpr std::string_view kUploadPattern = "Upload [";
inline constexpr std::string_view kLostCarrierPattern = "Lost carrier";
inline constexpr std::string_view kNewUserPattern = "Completed new-user procedure";

[[nodiscard]] inline bool lineHas(std::string_view line, std::string_view pattern) {
  return line.find(pattern) != std::string_view::npos;
}

// The caller named by a line holding "on-line", or nothing for any other
// line.  The name is what stands between the blank after the first "RA"
// (the node, "RA1") and the blank before "on-line"; without an "RA" the
// first 12 characters are dropped instead; an "RA" without a blank after it
// gives the empty name.  Further leading blanks stay.
[[nodiscard]] std::optional<std::string> onlineUserName(std::string_view line);

// The caller whose events the lines that follow report: the name of the last
// "on-line" line, empty before the first.
class CurrentUser {
 public:
  // Takes the name of an "on-line" line; true when the line was one.
  bool take(std::string_view line) {
    auto name = onlineUserName(line);
    if (!name) return false;
    name_ = std::move(*name);
    return true;
  }
  [[nodiscard]] const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// A file transfer of a "Download [" or "Upload [" line.
struct Transfer {
  std::string protocol;  // between the line's first "[" and the first "]" after it
  std::string fileName;  // after that "]" and one character more, without any directory
  friend bool operator==(const Transfer&, const Transfer&) = default;
};

// The transfer of a line holding `pattern` (kDownloadPattern or
// kUploadPattern), or nothing when the line does not hold it.  A line
// without a "]" after its "[" names its protocol by the rest of the line and
// no file.
[[nodiscard]] std::optional<Transfer> parseTransfer(std::string_view line, std::string_view pattern);

// --- Message base use ----------------------------------------------------------

// What one pattern occurrence of a message base line adds.
struct MessageBaseYield {
  enum class Kind { kRead, kPost, kOfflineDownloads, kOfflineUploads };
  Kind kind;
  // kRead, kPost: the area number (outside 1 to 200 it adds nothing);
  // offline kinds: the number of messages.
  std::int64_t value;
};

// The number at the start of `text`: leading blanks skipped, then decimal
// digits up to the next blank.  Anything else there, or a number beyond a
// signed 32-bit long, gives 0.
[[nodiscard]] std::int64_t logNumber(std::string_view text);

// Calls sink(MessageBaseYield) for each message base pattern the line holds,
// tried in a fixed order ("Reading", "posted", "**DOWNLOAD**", "**UPLOAD**",
// " messages downloaded", " messages uploaded", " Msg recv'd in",
// "MkQwk sent", "QWK Message posted", "Requested bundling of ",
// "NEW message in area "), each in what the patterns before it left of the
// line.  Returns the number of occurrences found.
template <class Sink>
int forEachMessageBaseOccurrence(std::string_view line, Sink&& sink);

namespace detail {
inline constexpr int kMessageBasePatterns = 11;
inline constexpr std::size_t kShortestMessageBasePattern = 6;  // "posted"

// The patterns of the table that a text holds anywhere: bit k for pattern
// k, and where its first occurrence starts (set for those held only).
struct HeldPatterns {
  std::uint32_t patterns = 0;
  std::array<std::size_t, kMessageBasePatterns> at;
};
void messageBasePatternsIn(std::string_view text, HeldPatterns& held);

// One step of the table, for pattern `index` (0 to 10) found in `rest` at
// `at`: stores its yield and returns what it leaves of `rest` (a part of
// it) for the patterns after it.
std::string_view messageBaseStep(int index, std::string_view rest, std::size_t at, MessageBaseYield& yield);
}  // namespace detail

template <class Sink>
int forEachMessageBaseOccurrence(std::string_view line, Sink&& sink) {
  // The steps of the patterns a text does not hold find nothing, so only
  // the others are taken.  What each pattern leaves is a part of the line,
  // so nothing is copied.
  std::string_view rest = line;
  int found = 0;
  detail::HeldPatterns held;
  detail::messageBasePatternsIn(rest, held);
  while (held.patterns != 0) {
    const int k = std::countr_zero(held.patterns);
    MessageBaseYield yield{};
    rest = detail::messageBaseStep(k, rest, held.at[static_cast<std::size_t>(k)], yield);
    ++found;
    sink(yield);
    // The patterns after this one, in what it left.
    if (k + 1 >= detail::kMessageBasePatterns) break;
    detail::messageBasePatternsIn(rest, held);
    held.patterns &= ~std::uint32_t{0} << (k + 1);
  }
  return found;
}

}  // namespace korva::radata
