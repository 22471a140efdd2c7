/*
 * Builds the text of the listings and does no input or output of its own. An entry is put together
 * by appendEntry, which wraps the description, pads the name and joins both with a ready-made size
 * and date text. The functions that append to a caller's string or fill a caller's vector let a
 * long listing reuse its storage, and the variants that return strings are built on them. Titles
 * and summaries are cut to the line before they are centred or boxed.
 */
#include "korva/bulletins/listing_layout.h"

#include <algorithm>

#include "common/text.h"
#include "encoding/stamp.h"
#include "korva/writer/bulletin_writer.h"

namespace korva::bulletins {
namespace {

// With the two corners a box line is 79 characters wide.
constexpr std::size_t kBoxInside = 77;  // ═ between the corners of the wide boxes
// Equals 12 for the name plus 21 for size and date, so continuation lines start right under the
// description.
constexpr std::size_t kContinuationIndent = kDescriptionColumn - 1;

// The position of the last blank among the first `count` characters, or npos.
std::size_t lastBlankWithin(std::string_view text, std::size_t count) {
  const std::string_view head = text.substr(0, count);
  return head.rfind(' ');
}

std::vector<std::string> wideBoxAround(std::string_view text) {
  const std::string rule = repeatChar(box::kHorizontal, kBoxInside);
  // The left bar and 77 places make 78, and the right bar is added as the 79th. padRight only
  // fills up, so callers cut their text first.
  std::string middle = padRight(std::string(1, box::kVertical) + centreText(text), ' ', kBoxInside + 1);
  middle += box::kVertical;
  return {std::string(1, box::kTopLeft) + rule + box::kTopRight, middle,
          std::string(1, box::kBottomLeft) + rule + box::kBottomRight};
}

}  // namespace

std::vector<std::string> listingTitleLines(ListingKind kind, std::string_view systemName,
                                           std::string_view sysopName, std::string_view dateText) {
  const std::string first =
      std::string(kind == ListingKind::kAll ? "Master Files Listing For " : "New Files Listing For ") +
      std::string(systemName) + " As Of " + std::string(dateText);
  return {centreText(cutToLine(first)), centreText("Created by Korva Toolkit 2.10"),
          centreText(cutToLine("Sysop: " + std::string(sysopName)))};
}

std::vector<std::string> areaTitleBox(std::string_view areaName) {
  // One blank on each side of the name: a name of 10 characters gets a rule of 12.
  const std::string rule = repeatChar(box::kHorizontal, areaName.size() + 2);
  return {std::string(1, box::kTopLeft) + rule + box::kTopRight,
          std::string(1, box::kVertical) + " " + std::string(areaName) + " " + box::kVertical,
          std::string(1, box::kBottomLeft) + rule + box::kBottomRight};
}

void appendSizeAndDate(std::string& out, std::uint32_t size, std::uint32_t fileDateStamp) {
  // The size right-aligned in 9; a longer one keeps its first 9 digits.
  char digits[10];
  // Digits are collected lowest first. The loop runs at least once, so size 0 gives "0", and the
  // largest value, 4294967295, just fills the 10 places.
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + size % 10);
    size /= 10;
  } while (size != 0);
  // 9 for the size, 10 for the date and one blank before and after it make exactly 21.
  char text[21];
  char* at = text;
  for (int i = n; i < 9; ++i) *at++ = ' ';
  // Writes from the highest digit down and stops after nine. 1234 gets five blanks in front;
  // 4294967295 becomes 429496729.
  for (int i = n - 1; i >= std::max(0, n - 9); --i) *at++ = digits[i];
  const DateTime d = unpackStamp(fileDateStamp);
  const auto two = [&at](int v) {
    *at++ = static_cast<char>('0' + v / 10 % 10);
    *at++ = static_cast<char>('0' + v % 10);
  };
  *at++ = ' ';
  two(d.month);
  *at++ = '-';
  two(d.day);
  *at++ = '-';
  // The year goes out as two pairs, so 1998 is written as 19 and then 98.
  two(d.year / 100);
  two(d.year % 100);
  *at++ = ' ';
  out.append(text, static_cast<std::size_t>(at - text));
}

std::string sizeAndDate(std::uint32_t size, std::uint32_t fileDateStamp) {
  std::string text;
  appendSizeAndDate(text, size, fileDateStamp);
  return text;
}

// Puts at least one piece into the vector, even for an empty description, and appendEntry relies
// on that. The pieces are views, valid only while the description's storage is unchanged. A text
// of 100 characters without a blank gives pieces of 47, 47 and 6.
void descriptionPieces(std::string_view description, std::vector<std::string_view>& pieces) {
  pieces.clear();
  std::string_view rest;
  if (description.size() <= kDescriptionWidth) {
    pieces.push_back(description);
  } else if (const std::size_t blank = lastBlankWithin(description, kDescriptionWidth);
             blank != std::string_view::npos) {
    // The blank at the break is dropped, as the line end takes its place.
    pieces.push_back(description.substr(0, blank));
    rest = description.substr(blank + 1);
  } else {
    // With no blank to break at, the word is split after 47 characters and nothing is lost.
    pieces.push_back(description.substr(0, kDescriptionWidth - 1));
    rest = description.substr(kDescriptionWidth - 1);
  }

  while (!rest.empty()) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    std::string_view piece;
    std::string_view next;
    // Here the text goes on past 48 characters and the 48th is not a blank, so a cut at 47 could
    // split a word. The last blank before it is looked for instead. Leading blanks are already
    // gone, so the piece is never empty and the loop always advances.
    if (rest.size() > kDescriptionWidth && rest[kDescriptionWidth - 1] != ' ') {
      if (const std::size_t blank = lastBlankWithin(rest, kDescriptionWidth - 1);
          blank != std::string_view::npos) {
        piece = rest.substr(0, blank);
        next = rest.substr(blank + 1);
      } else {
        piece = rest.substr(0, kDescriptionWidth - 1);
        next = rest.substr(kDescriptionWidth - 1);
      }
    } else {
      piece = rest.substr(0, kDescriptionWidth - 1);
      // A blank in 48th place is skipped with the cut. If the rest is exactly 48 long and ends in
      // another character, that one character is left for a line of its own.
      const bool blankAt48 = rest.size() >= kDescriptionWidth && rest[kDescriptionWidth - 1] == ' ';
      next = rest.substr(std::min(rest.size(), blankAt48 ? kDescriptionWidth : kDescriptionWidth - 1));
    }
    pieces.push_back(piece);
    rest = next;
    // A remainder of 48 or more goes round again; a shorter one is added below without being
    // stripped.
    if (rest.size() < kDescriptionWidth) break;
  }
  // What is left after the last continuation line stands as it is, leading
  // blanks and all.
  if (!rest.empty()) pieces.push_back(rest);
}

std::vector<std::string> descriptionPieces(std::string_view description) {
  std::vector<std::string_view> views;
  descriptionPieces(description, views);
  return {views.begin(), views.end()};
}

void appendEntry(std::string& out, std::string_view fileName, std::string_view sizeAndDateText,
                 std::string_view description, std::vector<std::string_view>& pieces) {
  // Overwrites the pieces of the entry before, and the new ones point into description.
  descriptionPieces(description, pieces);
  const std::string_view name = fileName.substr(0, 12);
  out.append(name);
  // The name was cut to 12 above, so this unsigned subtraction can't wrap round.
  out.append(12 - name.size(), ' ');
  out.append(sizeAndDateText);
  out.append(pieces.front());
  out.append("\r\n");
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    out.append(kContinuationIndent, ' ');
    out.append(pieces[i]);
    out.append("\r\n");
  }
}

std::vector<std::string> entryLines(std::string_view fileName, std::string_view sizeAndDateText,
                                    std::string_view description) {
  std::vector<std::string_view> pieces;
  std::string text;
  appendEntry(text, fileName, sizeAndDateText, description, pieces);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    // appendEntry ends every line with CR LF, so the search always finds one and start moves past
    // it.
    const std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> areaSummaryBox(ListingKind kind, unsigned area, std::string_view areaName,
                                        std::uint64_t bytes, std::uint64_t files) {
  // Cutting comes before the box is drawn, so a very long area name costs the end of the sentence
  // and leaves the frame whole.
  return wideBoxAround(cutToLine("Area #" + std::to_string(area) + " - " + std::string(areaName) + " has " +
                                 std::to_string(bytes) + " bytes in " + std::to_string(files) +
                                 (kind == ListingKind::kAll ? " files" : " new files")));
}

std::vector<std::string> grandTotalBox(ListingKind kind, std::string_view systemName, std::uint64_t bytes,
                                       std::uint64_t files) {
  return wideBoxAround(cutToLine(std::string(systemName) + " has " + std::to_string(bytes) + " bytes in " +
                                 std::to_string(files) +
                                 (kind == ListingKind::kAll ? " files available" : " new files")));
}

}  // namespace korva::bulletins
