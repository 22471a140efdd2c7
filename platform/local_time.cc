/*
 * Moves dates between DateTime and time_t through std::tm, whose years count from 1900 and months
 * from 0. Clock and stamp values are taken as local time, whereas addSeconds treats its fields as
 * UTC in both directions, so the host's zone cancels out.
 */
#include "platform/local_time.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace korva::platform {

namespace {

std::tm brokenDown(const DateTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // A negative value lets mktime decide whether daylight saving applies on that date; addSeconds
  // replaces it with 0.
  tm.tm_isdst = -1;
  return tm;
}

DateTime fromBrokenDown(const std::tm& tm) {
  DateTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.hundredths = 0;
  t.weekday = tm.tm_wday;
  return t;
}

}  // namespace

DateTime localDateTime(std::time_t t) {
  std::tm local{};
  ::localtime_r(&t, &local);
  return fromBrokenDown(local);
}

std::optional<std::time_t> localTimeOf(const DateTime& t) {
  std::tm local = brokenDown(t);
  const std::time_t when = ::mktime(&local);
  if (when == static_cast<std::time_t>(-1)) return std::nullopt;
  return when;
}

DateTime addSeconds(const DateTime& t, long long seconds) {
  std::tm utc = brokenDown(t);
  utc.tm_isdst = 0;
  // 31 December 23:59:59 plus 2 becomes 1 January 00:00:01 of the next year.
  const std::time_t moved = ::timegm(&utc) + static_cast<std::time_t>(seconds);
  std::tm out{};
  ::gmtime_r(&moved, &out);
  DateTime result = fromBrokenDown(out);
  // time_t counts whole seconds, so the hundredths are carried across separately.
  result.hundredths = t.hundredths;
  return result;
}

std::uint16_t setHostFileStamp(const std::string& hostPath, std::uint32_t stamp) {
  const auto when = localTimeOf(unpackStamp(stamp));
  if (!when) return dos::kInvalidAccessCode;
  const timespec times[2] = {{*when, 0}, {*when, 0}};
  if (::utimensat(AT_FDCWD, hostPath.c_str(), times, 0) != 0) return dosCodeFromErrno(errno);
  return 0;
}

}  // namespace korva::platform
