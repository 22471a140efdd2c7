// The DOS packed date and time ("stamp") in which RemoteAccess's files keep
// their dates: bits 31-25 year - 1980, 24-21 month, 20-16 day, 15-11 hour,
// 10-5 minute, 4-0 seconds / 2.
#pragma once

#include <cstdint>

namespace korva {

struct DateTime {
  int year = 1980;  // full year
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
  int weekday = 0;  // 0 = Sunday, as DOS reports it
};

[[nodiscard]] inline std::uint32_t packStamp(const DateTime& t) {
  return (static_cast<std::uint32_t>(t.year - 1980) & 0x7F) << 25 |
         (static_cast<std::uint32_t>(t.month) & 0x0F) << 21 |
         (static_cast<std::uint32_t>(t.day) & 0x1F) << 16 |
         (static_cast<std::uint32_t>(t.hour) & 0x1F) << 11 |
         (static_cast<std::uint32_t>(t.minute) & 0x3F) << 5 |
         (static_cast<std::uint32_t>(t.second / 2) & 0x1F);
}

[[nodiscard]] inline DateTime unpackStamp(std::uint32_t s) {
  DateTime t;
  t.year = 1980 + static_cast<int>(s >> 25);
  t.month = static_cast<int>((s >> 21) & 0x0F);
  t.day = static_cast<int>((s >> 16) & 0x1F);
  t.hour = static_cast<int>((s >> 11) & 0x1F);
  t.minute = static_cast<int>((s >> 5) & 0x3F);
  t.second = static_cast<int>((s & 0x1F) * 2);
  return t;
}

}  // namespace korva
