// Routines that the tasks of a korva run share: paths, files whose failures
// are logged, dates and times, region locks and the operating system line.
// The plain text routines (upperCase, trimLeft, padRight, centreText, ...)
// are in common/text.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/path_text.h"
#include "encoding/stamp.h"
#include "korva/run/text_file.h"
#include "platform/file_system.h"

namespace korva::run {

struct RunContext;

// --- Paths -----------------------------------------------------------------

using korva::directoryPart;
using korva::fileNamePart;
using korva::joinPath;
using korva::withBackslash;
using korva::withoutBackslash;

// True when the directory part of p (after leading blanks are removed) holds
// at least one entry and p has at least 3 characters.  A bulletin base name
// is thus judged by the directory it lies in.
[[nodiscard]] bool isValidDirectory(platform::FileSystem& fs, std::string_view p);

// Deletes every normal or archive file matching withBackslash(d) + pattern
// (the pattern alone when d is empty); failures are ignored.
void deleteMatching(platform::FileSystem& fs, std::string_view d, std::string_view pattern);

// Copies source to target (inside the kernel where it can), deleting source
// afterwards when deleteSource is set.  The copy is written under a temporary
// name beside the target, flushed and renamed into place, and the target's
// directory synced before the source is deleted, so the target is never left
// half-written and a power loss leaves one whole copy;
// after any failure the partial copy is removed and the source kept.  A
// source that cannot be opened leaves the target untouched.  Returns success
// or the DOS error code of the first step that failed.
[[nodiscard]] platform::DosStatus copyFile(platform::FileSystem& fs, std::string_view source,
                                           std::string_view target, bool deleteSource);
// The same without the sync of the target's directory, for a caller that
// copies many files into one directory and syncs it once before it removes
// any source (deleteSource is then false).
[[nodiscard]] platform::DosStatus copyFileUnsynced(platform::FileSystem& fs, std::string_view source,
                                                   std::string_view target);

// A name of up to 8 digits for work files: two numbers below 64000 drawn
// after seeding from the clock, joined and cut to 8 characters.
[[nodiscard]] std::string randomFileName(RunContext& ctx);
// A number from 0 to range - 1 from the generator seeded (once) from the
// clock.
[[nodiscard]] std::uint32_t drawNumber(RunContext& ctx, std::uint32_t range);

// --- Text files with logged failure ------------------------------------------

// Create (emptying an existing file), open for reading, or open for
// appending.  On failure the line message + " - Error code " + code is
// logged and the DOS code returned.
[[nodiscard]] platform::DosResult<TextFile> createTextLogged(RunContext& ctx, std::string_view path,
                                                             std::string_view message);
[[nodiscard]] platform::DosResult<TextFile> openTextLogged(RunContext& ctx, std::string_view path,
                                                           std::string_view message);
[[nodiscard]] platform::DosResult<TextFile> appendTextLogged(RunContext& ctx, std::string_view path,
                                                             std::string_view message);

// --- Dates and times ----------------------------------------------------------

// "MM-DD-YY" and "HH:MM:SS".
[[nodiscard]] std::string dateText(const DateTime& t);
[[nodiscard]] std::string timeText(const DateTime& t);
// The same for the platform clock at the moment of the call.
[[nodiscard]] std::string dateText(RunContext& ctx);
[[nodiscard]] std::string timeText(RunContext& ctx);
// The current date and time as a DOS stamp.
[[nodiscard]] std::uint32_t nowStamp(RunContext& ctx);
// Days from the stamp's date to today's date; the time of day does not
// count; a stamp after today gives a negative number.
[[nodiscard]] int ageInDays(const DateTime& today, std::uint32_t stamp);
[[nodiscard]] int ageInDays(RunContext& ctx, std::uint32_t stamp);
// Days since 1 January 1970 of a calendar date (proleptic Gregorian).
[[nodiscard]] long dayNumber(int year, int month, int day);
// "Jan" .. "Dec".
[[nodiscard]] std::string_view monthAbbreviation(int month);

// --- Region locks ---------------------------------------------------------------

// Locks a byte range of an open file; success or the DOS error code (33
// when another process holds the range).
[[nodiscard]] platform::DosStatus lockRegion(platform::File& f, std::uint64_t offset, std::uint64_t length);
void unlockRegion(platform::File& f, std::uint64_t offset, std::uint64_t length);

// --- System -----------------------------------------------------------------------

// "Operating System: " + the kernel's name and release.
[[nodiscard]] std::string operatingSystemLine(RunContext& ctx);

}  // namespace korva::run
