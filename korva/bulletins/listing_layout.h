// The lines of the allfiles and newfiles listings: the title lines, the box
// around an area's name, one entry with its description wrapped under it,
// the area summary and the grand total.  Plain CP437 text without colour;
// the caller ends each line with CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "korva/bulletins/tasks.h"

namespace korva::bulletins {

// Descriptions start in column 34; each piece holds at most this many
// characters.
inline constexpr std::size_t kDescriptionColumn = 34;
inline constexpr std::size_t kDescriptionWidth = 48;

// The text that stands in place of size and date for an offline file.
inline constexpr std::string_view kOfflineText = "        <OFFLINE>    ";

// "Master Files Listing For " / "New Files Listing For " + system + " As Of "
// + date, the "Created by" line and the "Sysop: " line, each centred.
[[nodiscard]] std::vector<std::string> listingTitleLines(ListingKind kind, std::string_view systemName,
                                                         std::string_view sysopName,
                                                         std::string_view dateText);

// ╔══╗ / ║ name ║ / ╚══╝ around an area's name.
[[nodiscard]] std::vector<std::string> areaTitleBox(std::string_view areaName);

// The 21 characters of size and date of a file that is not offline: the
// size right-aligned in 9 (cut to 9), then " MM-DD-YYYY ".
[[nodiscard]] std::string sizeAndDate(std::uint32_t size, std::uint32_t fileDateStamp);

// An entry: the name padded (or cut) to 12, the 21 characters of size and
// date (or kOfflineText), and the description wrapped into pieces of at most
// 48 characters, continuation lines indented by 33 blanks.
[[nodiscard]] std::vector<std::string> entryLines(std::string_view fileName, std::string_view sizeAndDateText,
                                                  std::string_view description);

// The description's pieces as they stand in the entry (the first piece
// first; continuation pieces without their 33 blanks).
[[nodiscard]] std::vector<std::string> descriptionPieces(std::string_view description);
// The same as views into the description, into `pieces` (cleared first).
void descriptionPieces(std::string_view description, std::vector<std::string_view>& pieces);

// Appends the lines of entryLines, each followed by CR LF, to `out`;
// `pieces` is scratch storage reused from entry to entry.
void appendEntry(std::string& out, std::string_view fileName, std::string_view sizeAndDateText,
                 std::string_view description, std::vector<std::string_view>& pieces);
// Appends the 21 characters of sizeAndDate to `out`.
void appendSizeAndDate(std::string& out, std::uint32_t size, std::uint32_t fileDateStamp);

// The area summary: "Area #n - name has B bytes in F files" (" new files"
// for a newfiles listing) in a 79-column box.
[[nodiscard]] std::vector<std::string> areaSummaryBox(ListingKind kind, unsigned area,
                                                      std::string_view areaName, std::uint64_t bytes,
                                                      std::uint64_t files);

// The grand total: system + " has B bytes in F files available" (or
// " new files") in the same box.
[[nodiscard]] std::vector<std::string> grandTotalBox(ListingKind kind, std::string_view systemName,
                                                     std::uint64_t bytes, std::uint64_t files);

}  // namespace korva::bulletins
