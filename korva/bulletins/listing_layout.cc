#include "korva/bulletins/listing_layout.h"

#include "common/text.h"
#include "encoding/stamp.h"
#include "korva/bulletins/bulletin_writer.h"

namespace korva::bulletins {
namespace {

constexpr std::size_t kBoxInside = 77;  // ═ between the corners of the wide boxes
constexpr std::size_t kContinuationIndent = kDescriptionColumn - 1;

// The position of the last blank among the first `count` characters, or npos.
std::size_t lastBlankWithin(std::string_view text, std::size_t count) {
  const std::string_view head = text.substr(0, count);
  return head.rfind(' ');
}

std::vector<std::string> wideBoxAround(std::string_view text) {
  const std::string rule = repeatChar(box::kHorizontal, kBoxInside);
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
  const std::string rule = repeatChar(box::kHorizontal, areaName.size() + 2);
  return {std::string(1, box::kTopLeft) + rule + box::kTopRight,
          std::string(1, box::kVertical) + " " + std::string(areaName) + " " + box::kVertical,
          std::string(1, box::kBottomLeft) + rule + box::kBottomRight};
}

std::string sizeAndDate(std::uint32_t size, std::uint32_t fileDateStamp) {
  const DateTime d = unpackStamp(fileDateStamp);
  return padLeft(std::to_string(size), ' ', 9) + " " + twoDigits(static_cast<unsigned>(d.month)) + "-" +
         twoDigits(static_cast<unsigned>(d.day)) + "-" + padLeft(std::to_string(d.year), '0', 4) + " ";
}

std::vector<std::string> descriptionPieces(std::string_view description) {
  std::vector<std::string> pieces;
  std::string_view rest;
  if (description.size() <= kDescriptionWidth) {
    pieces.emplace_back(description);
  } else if (const std::size_t blank = lastBlankWithin(description, kDescriptionWidth);
             blank != std::string_view::npos) {
    pieces.emplace_back(description.substr(0, blank));
    rest = description.substr(blank + 1);
  } else {
    pieces.emplace_back(description.substr(0, kDescriptionWidth - 1));
    rest = description.substr(kDescriptionWidth - 1);
  }

  while (!rest.empty()) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    std::string_view piece;
    std::string_view next;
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
      const bool blankAt48 = rest.size() >= kDescriptionWidth && rest[kDescriptionWidth - 1] == ' ';
      next = rest.substr(std::min(rest.size(), blankAt48 ? kDescriptionWidth : kDescriptionWidth - 1));
    }
    pieces.emplace_back(piece);
    rest = next;
    if (rest.size() < kDescriptionWidth) break;
  }
  // What is left after the last continuation line stands as it is, leading
  // blanks and all.
  if (!rest.empty()) pieces.emplace_back(rest);
  return pieces;
}

std::vector<std::string> entryLines(std::string_view fileName, std::string_view sizeAndDateText,
                                    std::string_view description) {
  std::vector<std::string> pieces = descriptionPieces(description);
  std::vector<std::string> lines;
  lines.reserve(pieces.size());
  lines.push_back(padRight(fileName, ' ', 12) + std::string(sizeAndDateText) + pieces.front());
  for (std::size_t i = 1; i < pieces.size(); ++i)
    lines.push_back(std::string(kContinuationIndent, ' ') + pieces[i]);
  return lines;
}

std::vector<std::string> areaSummaryBox(ListingKind kind, unsigned area, std::string_view areaName,
                                        std::uint64_t bytes, std::uint64_t files) {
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
