// An independent reader of a Hudson message base for tests: it reads the
// five files of a message base directory byte by byte from their record
// layouts (it shares no code with the writer) and checks what a message
// reader relies on.
//
//   auto base = korva::test::readHudsonBase(hostDir);   // throws on a fault
//   base.messages[0].text                                 // 141 13 line ends
//
// Faults (std::runtime_error, with the reason): MSGINFO.BBS not 406 bytes;
// a file that is not a whole number of records; MSGIDX, MSGTOIDX and MSGHDR
// of different record counts; record n of the three describing different
// messages (number, area, addressee); numbers not ascending, zero or above
// the highest number of MSGINFO; text records outside MSGTXT.BBS or shared
// with another message; a counted string longer than its field; a text
// record whose length byte is not 255.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korva::test {

struct HudsonMessage {
  std::uint16_t number = 0;
  std::uint8_t area = 0;
  std::uint8_t attribute = 0;
  std::uint16_t firstTextRecord = 0;
  std::uint16_t textRecords = 0;
  std::string time;
  std::string date;
  std::string to;
  std::string from;
  std::string subject;
  // The text records' bytes one after the other (blank padding included).
  std::string text;
  // The 187 header bytes as stored.
  std::array<std::uint8_t, 187> header{};
};

struct HudsonBase {
  std::uint16_t lowMessage = 0;
  std::uint16_t highMessage = 0;
  std::uint16_t totalMessages = 0;
  std::array<std::uint16_t, 201> areaMessages{};  // index b for area b; 0 unused
  std::uint64_t textRecordCount = 0;
  std::vector<HudsonMessage> messages;

  // The message of that number, or nullptr.
  [[nodiscard]] const HudsonMessage* find(std::uint16_t number) const;
};

// Reads MSGINFO.BBS, MSGIDX.BBS, MSGTOIDX.BBS, MSGHDR.BBS and MSGTXT.BBS of
// the host directory (names in capitals).
[[nodiscard]] HudsonBase readHudsonBase(const std::filesystem::path& directory);

// The text as a message reader shows it: the 141 13 line ends as "\r" and
// the blank padding of the last record removed.
[[nodiscard]] std::string plainText(const HudsonMessage& message);

}  // namespace korva::test
