/*
 * Gives the tasks of a run their shared ways to copy and delete files, name work files, log failed
 * opens and turn dates into text or day counts. copyFile and copyFileUnsynced both go through
 * copyInto and differ in the directory sync and the removal of the source. randomFileName and
 * drawNumber draw from one generator in the run context, which seedOnce seeds before the first
 * draw. The logged opens report through logLine of the activity log, whose own code in turn uses
 * drawNumber and the date and time texts from here.
 */
#include "korva/run/common_routines.h"

#include <array>
#include <string>

#include "common/text.h"
#include "common/whole_file.h"
#include "korva/run/activity_log.h"
#include "korva/run/run_context.h"

namespace korva::run {

namespace {

std::string twoDigitText(int v) { return twoDigits(std::to_string(v)); }

}  // namespace

bool isValidDirectory(platform::FileSystem& fs, std::string_view p) {
  while (!p.empty() && p.front() == ' ') p.remove_prefix(1);
  if (p.size() < 3) return false;
  const std::string directory = directoryPart(p);
  auto found = fs.find(directory + "*.*", platform::attr::kAny);
  // An existing directory with no entries is still a directory (DOS would
  // report its "." entry).
  return found.ok() || found.code() == platform::dos::kNoMoreFiles;
}

void deleteMatching(platform::FileSystem& fs, std::string_view d, std::string_view pattern) {
  // The entries found are joined to this path again for removal, so a directory part inside the
  // pattern has to be kept here as well.
  const std::string directory =
      d.empty() ? directoryPart(pattern) : withBackslash(d) + directoryPart(pattern);
  const std::string search = d.empty() ? std::string(pattern) : withBackslash(d) + std::string(pattern);
  auto found = fs.find(search, platform::attr::kArchive);
  if (!found) return;
  for (const auto& entry : *found) {
    if (entry.attributes & platform::attr::kDirectory) continue;
    (void)fs.remove(directory + entry.name);
  }
}

namespace {

// Nothing exists under the target's name until the rename, so each failure before it leaves an
// earlier target as it was. A failure after it, in the sync or the removal of the source, returns
// a code although the new target is already in place.
platform::DosStatus copyInto(platform::FileSystem& fs, std::string_view source, std::string_view target,
                             bool deleteSource, bool syncTarget) {
  auto in = fs.open(source, {platform::Access::kRead, platform::Share::kDenyNone});
  if (!in) return in.code();

  // A copy onto itself changes nothing, and must never delete its only copy.
  auto sourceHost = fs.hostPath(source);
  auto targetHost = fs.hostPath(target);
  if (sourceHost && targetHost && *sourceHost == *targetHost) return {};

  // Write beside the target under a fresh name, then rename into place.
  const std::string directory = directoryPart(target);
  std::string temporary;
  std::unique_ptr<platform::File> out;
  // An FNV-1a hash of the target's name in capitals picks the first temporary name, so different
  // targets mostly start at different names and seldom collide.
  std::uint32_t hash = 2166136261u;
  for (char c : upperCase(fileNamePart(target))) hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
  // Copies killed before their rename leave their temporaries behind, on the
  // names this target tries first: every name is tried before giving up, so
  // that no number of them stops the copies to this target for good.
  constexpr std::uint32_t kTemporaryNames = 900000;
  for (std::uint32_t attempt = 0; attempt < kTemporaryNames && !out; ++attempt) {
    // The number runs from 100000 to 999999, always six digits, so the name fits the eight
    // characters of a DOS name: a remainder of 5 gives KC100005.TMP.
    temporary = directory + "KC" + std::to_string(100000 + (hash + attempt) % kTemporaryNames) + ".TMP";
    auto created = fs.createNew(temporary, {platform::Access::kReadWrite, platform::Share::kDenyNone});
    if (created) {
      out = std::move(*created);
    } else if (created.code() != platform::dos::kFileExists) {
      // Only a name already taken is worth another attempt; any other error, such as a missing
      // directory, would meet the next name too.
      return created.code();
    }
  }
  if (!out) return platform::dos::kFileExists;

  // Closes before removing, and passes on the code of the step that failed, whatever the clean-up
  // itself returns.
  auto fail = [&](std::uint16_t code) -> platform::DosStatus {
    (void)out->close();
    (void)fs.remove(temporary);
    return code;
  };

  // The copy runs inside the kernel where it can, in large blocks.
  for (;;) {
    // Each call asks for up to 1 GiB and may copy less, so the loop runs until a call copies
    // nothing, which marks the end of the source.
    auto n = out->copyFrom(**in, std::uint64_t{1} << 30);
    if (!n) return fail(n.code());
    if (*n == 0) break;
  }
  (void)(*in)->close();
  // Flushed before the rename, and the name synced before the source goes:
  // after a power loss one of the two copies is whole.
  if (auto f = out->flush(); !f) return fail(f.code());
  // A failed close does not go through fail, which would close the file a second time.
  if (auto c = out->close(); !c) {
    (void)fs.remove(temporary);
    return c.code();
  }
  if (auto r = fs.rename(temporary, target); !r) {
    (void)fs.remove(temporary);
    return r.code();
  }
  if (syncTarget) {
    // Returning here keeps the source, since the new name may not be on the disk yet.
    if (auto synced = syncDirectoryOf(fs, target); !synced) return synced.code();
  }
  if (deleteSource) {
    // When the removal fails, both copies remain and the caller gets the code.
    if (auto r = fs.remove(source); !r) return r.code();
  }
  return {};
}

}  // namespace

platform::DosStatus copyFile(platform::FileSystem& fs, std::string_view source, std::string_view target,
                             bool deleteSource) {
  return copyInto(fs, source, target, deleteSource, true);
}

platform::DosStatus copyFileUnsynced(platform::FileSystem& fs, std::string_view source,
                                     std::string_view target) {
  return copyInto(fs, source, target, false, false);
}

namespace {
// The seed adds the hundredths of a second since midnight to the packed date and time, so runs
// started at different moments normally draw different numbers. At 01:00:00.00 the first part is
// 360000.
void seedOnce(RunContext& ctx) {
  if (ctx.randomSeeded) return;
  const DateTime t = ctx.platform.clock.now();
  ctx.platform.random.seed(static_cast<std::uint32_t>(((t.hour * 60 + t.minute) * 60 + t.second) * 100 +
                                                      t.hundredths + packStamp(t)));
  ctx.randomSeeded = true;
}
}  // namespace

std::string randomFileName(RunContext& ctx) {
  seedOnce(ctx);
  const std::uint32_t first = ctx.platform.random.next(64000);
  const std::uint32_t second = ctx.platform.random.next(64000);
  // Draws of 63999 and 12345 give "63999123", while 5 and 7 give just "57". Names can repeat, so a
  // caller cannot take one as unused.
  return (std::to_string(first) + std::to_string(second)).substr(0, 8);
}

std::uint32_t drawNumber(RunContext& ctx, std::uint32_t range) {
  seedOnce(ctx);
  return ctx.platform.random.next(range);
}

namespace {
template <class OpenFn>
platform::DosResult<TextFile> openLogged(RunContext& ctx, std::string_view path, std::string_view message,
                                         OpenFn open) {
  auto f = open(ctx.files(), path);
  // The failure is logged and still returned, so the caller must check the result. While the
  // activity log is not open, logLine writes nothing and the result is the only sign.
  if (!f) logLine(ctx, std::string(message) + " - Error code " + std::to_string(f.code()));
  return f;
}
}  // namespace

platform::DosResult<TextFile> createTextLogged(RunContext& ctx, std::string_view path,
                                               std::string_view message) {
  return openLogged(ctx, path, message, &TextFile::create);
}

platform::DosResult<TextFile> openTextLogged(RunContext& ctx, std::string_view path,
                                             std::string_view message) {
  return openLogged(ctx, path, message, &TextFile::openForReading);
}

platform::DosResult<TextFile> appendTextLogged(RunContext& ctx, std::string_view path,
                                               std::string_view message) {
  return openLogged(ctx, path, message, &TextFile::openForAppending);
}

std::string dateText(const DateTime& t) {
  const std::string year = std::to_string(t.year);
  // 22 April 1993 gives "04-22-93"; a year of one or two digits is used whole.
  return twoDigitText(t.month) + "-" + twoDigitText(t.day) + "-" + (year.size() > 2 ? year.substr(2) : year);
}

std::string timeText(const DateTime& t) {
  return twoDigitText(t.hour) + ":" + twoDigitText(t.minute) + ":" + twoDigitText(t.second);
}

// Every call reads the clock anew. Texts that must agree on one moment need a single DateTime
// passed to the other overloads.
std::string dateText(RunContext& ctx) { return dateText(ctx.platform.clock.now()); }
std::string timeText(RunContext& ctx) { return timeText(ctx.platform.clock.now()); }
std::uint32_t nowStamp(RunContext& ctx) { return packStamp(ctx.platform.clock.now()); }

long dayNumber(int year, int month, int day) {
  // Days from civil date (H. Hinnant's algorithm), valid for any month/day
  // values that a damaged stamp may hold.
  year -= month <= 2;
  // Years count from March here, so that a leap day falls at the end of its year. Subtracting 399
  // first makes the division round down for negative years as well.
  const long era = (year >= 0 ? year : year - 399) / 400;
  const long yoe = year - era * 400;
  const long mp = (month + 9) % 12;
  // March is month 0 and February 11. The fraction gives the days before the month: for April,
  // (153 + 2) / 5 = 31.
  const long doy = (153 * mp + 2) / 5 + day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 moves day 0 to 1 January 1970. That date gives
  // era 4 and doe 135080, and 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// Subtracting day numbers carries the count across month ends and leap days: from 28 February to 1
// March 1993 is 1 day, in 1992 it is 2.
int ageInDays(const DateTime& today, std::uint32_t stamp) {
  const DateTime then = unpackStamp(stamp);
  return static_cast<int>(dayNumber(today.year, today.month, today.day) -
                          dayNumber(then.year, then.month, then.day));
}

int ageInDays(RunContext& ctx, std::uint32_t stamp) { return ageInDays(ctx.platform.clock.now(), stamp); }

std::string_view monthAbbreviation(int month) {
  static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return month >= 1 && month <= 12 ? kMonths[month - 1] : std::string_view("???");
}

platform::DosStatus lockRegion(platform::File& f, std::uint64_t offset, std::uint64_t length) {
  return f.lockRegion(offset, length);
}

void unlockRegion(platform::File& f, std::uint64_t offset, std::uint64_t length) {
  (void)f.unlockRegion(offset, length);
}

std::string operatingSystemLine(RunContext& ctx) {
  return "Operating System: " + ctx.platform.environment.operatingSystem();
}

}  // namespace korva::run
