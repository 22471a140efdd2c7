// The bulletin pair: every ranked bulletin and usage report is written twice,
// as plain text (path + ".asc") and with ANSI colour sequences (path +
// ".ans").  This file holds what those writers share: creating the pair, the
// colour sequences, the header block and the double-line box tables.
//
// All text is CP437 bytes; the pieces below build one line at a time as a
// PairLine (the plain and the colour text of the same line), and
// BulletinPair writes it to both files with CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "korva/run/text_file.h"

namespace korva::run {
struct RunContext;
}

namespace korva::bulletins {

using run::RunContext;

// Colour codes of the bulletins (0 to 15 are "\033[" + suffix; 16 clears the
// screen and homes the cursor).
namespace ansi {
inline constexpr int kGreen = 2;
inline constexpr int kReset = 7;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;
inline constexpr int kClearScreen = 16;
}  // namespace ansi

// The escape sequence of colour code 0 to 16; empty for any other code.
[[nodiscard]] std::string colourSequence(int code);

// Box characters of code page 437.
namespace box {
inline constexpr char kHorizontal = '\xCD';   // 205
inline constexpr char kVertical = '\xBA';     // 186
inline constexpr char kTopLeft = '\xC9';      // 201
inline constexpr char kTopRight = '\xBB';     // 187
inline constexpr char kBottomLeft = '\xC8';   // 200
inline constexpr char kBottomRight = '\xBC';  // 188
inline constexpr char kLeftTee = '\xCC';      // 204
inline constexpr char kRightTee = '\xB9';     // 185
inline constexpr char kTopTee = '\xCB';       // 203
inline constexpr char kBottomTee = '\xCA';    // 202
inline constexpr char kCross = '\xCE';        // 206
}  // namespace box

// Texts of the bulletins are counted strings of at most 255 characters.
inline constexpr std::size_t kLineCapacity = 255;
[[nodiscard]] std::string cutToLine(std::string text);

// One line of a bulletin, as it goes to each file (without CR LF).
struct PairLine {
  std::string plain;
  std::string colour;
  friend bool operator==(const PairLine&, const PairLine&) = default;
};

// Where a box table's borders stand.  Columns count from 1 and include the
// indent.
struct BoxGeometry {
  std::size_t indent;     // blanks in front of the left border
  std::size_t rightEdge;  // column of the right border
  std::size_t inner1;     // columns of the two inner borders
  std::size_t inner2;
};
// The ranked bulletins' box: 5 blanks, borders at 6, 18, 56 and 68.
inline constexpr BoxGeometry kRankedBox{5, 68, 18, 56};
// A wide box (no indent, borders at 1 and 79) with the caller's inner
// columns.
[[nodiscard]] constexpr BoxGeometry wideBox(std::size_t inner1, std::size_t inner2) {
  return {0, 79, inner1, inner2};
}

enum class Border {
  kTop,        // ╔ ╦ ╗
  kSeparator,  // ╠ ╬ ╣ (under the headings, above a totals row)
  kBottom,     // ╚ ╩ ╝, followed by the reset sequence in the colour file
};

// A border line: white in the colour file; the bottom line ends with the
// reset sequence, which closes every colour bulletin.
[[nodiscard]] PairLine borderLine(const BoxGeometry& geometry, Border border);

// A header line: the centred text; green in the colour file.
[[nodiscard]] PairLine headerLine(std::string_view text);

// The heading row of a wide table: ║ h1 ║ h2 ║ h3 ║, each heading light
// magenta in the colour file (the row starts white from the border above).
[[nodiscard]] PairLine wideHeadingRow(std::string_view h1, std::string_view h2, std::string_view h3);

// The heading row of the ranked table for a heading word of five characters.
[[nodiscard]] PairLine rankedHeadingRow(std::string_view headingWord);

// A table row of three fields, each padded or cut to its width:
// ║ f1 ║ f2 ║ f3 ║ with a blank before each field; w1 + w2 + w3 + 7
// characters wide.  Colours: borders white, field 1 light blue, fields 2
// and 3 yellow.
[[nodiscard]] PairLine tableRow(std::string_view f1, std::size_t w1, std::string_view f2, std::size_t w2,
                                std::string_view f3, std::size_t w3);

// The two files of a bulletin.
class BulletinPair {
 public:
  enum class Order { kColourFirst, kPlainFirst };

  // Starts path + ".asc" and path + ".ans" in the given order, each as a
  // new file beside it (".$AS", ".$AN") that close() puts in its place, so
  // that callers never see a cut bulletin and a power loss leaves the old
  // one or the new.  Created through createTextLogged: a failure is logged
  // as "! (" + keyword + ") Error creating " + path + ".ASC" (or ".ANS") +
  // " - Error code " + code.  When the second file fails, the first is
  // removed again.  Nothing is returned on failure.
  [[nodiscard]] static std::optional<BulletinPair> create(RunContext& ctx, std::string_view keyword,
                                                          std::string_view basePath, Order order);

  // Writes the line and CR LF to each file.  A failing write ends the run.
  void write(const PairLine& line);
  void write(std::span<const PairLine> lines);
  // write(tableRow(...)) with each file's row put straight into its buffer.
  void writeTableRow(std::string_view f1, std::size_t w1, std::string_view f2, std::size_t w2,
                     std::string_view f3, std::size_t w3);
  // A line (and CR LF) for the colour file alone.
  void writeColourOnly(std::string_view text);

  // Flushes both files and renames them into place; a failure ends the run.
  void close();

  BulletinPair(BulletinPair&& other) noexcept;
  BulletinPair& operator=(BulletinPair&&) = delete;
  BulletinPair(const BulletinPair&) = delete;
  BulletinPair& operator=(const BulletinPair&) = delete;
  // A pair never closed leaves the old bulletin: its new files are removed.
  ~BulletinPair();

 private:
  BulletinPair(platform::FileSystem& files, run::TextFile plain, run::TextFile colour, std::string base);
  platform::FileSystem* files_;
  run::TextFile plain_;
  run::TextFile colour_;
  std::string base_;
  bool pending_ = true;  // its new files are not yet in place
};

// The lines of a header block.
struct HeaderBlock {
  bool clearScreen = false;  // the usage reports start the colour file with code 16
  std::string sysopName;
  std::string systemName;
  std::string title;
  std::string createdLine;  // "Created By Korva Toolkit 2.10 On " + date
  std::vector<std::string> extraLines;
};

inline constexpr std::string_view kCreatedOn = "Created By Korva Toolkit 2.10 On ";
inline constexpr std::string_view kCreatedFor = "Created By Korva Toolkit 2.10 For ";

// The header block as lines: the optional clear-screen line (colour file
// only; its plain side is not written), "Sysop: " + sysop + ", " + system,
// the title, the created line and the extra lines, each centred.
void writeHeaderBlock(BulletinPair& pair, const HeaderBlock& header);

// A header block from the run: names from CONFIG.RA, created line with
// today's date.
[[nodiscard]] HeaderBlock runHeaderBlock(RunContext& ctx, std::string title, bool clearScreen);

}  // namespace korva::bulletins
