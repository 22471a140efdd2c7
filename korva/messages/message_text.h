// The text of a posted message as the Hudson base stores it: lines ended by
// bytes 141 and 13, cut into text records of 255 bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "korva/radata/hudson_records.h"

namespace korva::messages {

// The text stream of a plain text file's content: the content up to its end
// or up to a byte 26, split at every carriage return; each piece followed by
// 141 and 13.  Line feeds are not separators: one behind a carriage return
// begins the next piece.  A last piece that is empty (the text ends with a
// carriage return, or is empty) is left out.
[[nodiscard]] std::vector<std::uint8_t> messageTextStream(std::span<const std::uint8_t> content);

// The stream cut into records of 255 bytes, each with the length byte 255;
// the last one padded with blanks.  An empty stream gives one record of
// blanks.
[[nodiscard]] std::vector<radata::MessageTextRecord> messageTextRecords(std::span<const std::uint8_t> stream);

}  // namespace korva::messages
