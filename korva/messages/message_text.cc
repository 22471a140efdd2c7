/*
 * Turns the bytes of a text file into fixed-size message records in two steps: messageTextStream
 * marks the line ends, then messageTextRecords cuts that stream by length alone, so a line may run
 * across two records.
 */
#include "korva/messages/message_text.h"

#include <algorithm>
#include <string>

namespace korva::messages {
namespace {

constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kEndOfText = 26;
constexpr std::uint8_t kSoftLineEnd = 141;
constexpr std::size_t kRecordText = 255;

}  // namespace

std::vector<std::uint8_t> messageTextStream(std::span<const std::uint8_t> content) {
  const auto end = std::find(content.begin(), content.end(), kEndOfText);
  std::vector<std::uint8_t> stream;
  stream.reserve(static_cast<std::size_t>(end - content.begin()) + 2);
  bool pieceOpen = false;  // bytes since the last carriage return
  for (auto it = content.begin(); it != end; ++it) {
    if (*it == kCarriageReturn) {
      stream.push_back(kSoftLineEnd);
      stream.push_back(kCarriageReturn);
      pieceOpen = false;
    } else {
      stream.push_back(*it);
      pieceOpen = true;
    }
  }
  // Ends a last line that has no carriage return: A, 13, 10, B becomes A, 141, 13, 10, B, 141, 13.
  if (pieceOpen) {
    stream.push_back(kSoftLineEnd);
    stream.push_back(kCarriageReturn);
  }
  return stream;
}

std::vector<radata::MessageTextRecord> messageTextRecords(std::span<const std::uint8_t> stream) {
  std::vector<radata::MessageTextRecord> records;
  std::size_t at = 0;
  // The body runs once even for an empty stream; 256 bytes give two records, the second holding
  // one byte and 254 blanks.
  do {
    const std::size_t n = std::min(kRecordText, stream.size() - at);
    std::string text(kRecordText, ' ');
    std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), n, text.begin());
    radata::MessageTextRecord r;
    r.text.assign(text);
    records.push_back(r);
    at += n;
  } while (at < stream.size());
  return records;
}

}  // namespace korva::messages
