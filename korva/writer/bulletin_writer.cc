/*
 * Builds bulletin lines in a plain and a coloured form and writes them to two files in step. The
 * line builders are free functions that return a PairLine; BulletinPair owns the files, which
 * carry temporary names until close() renames them. A pair destroyed before that removes its
 * temporaries. The colour text depends on order: some rows begin in the colour the line before
 * left behind, and the bottom border resets it, so a table runs from top border to bottom border.
 */
#include "korva/writer/bulletin_writer.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/text.h"
#include "common/whole_file.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"

namespace korva::bulletins {
namespace {

// Indexed by colour code, in the PC's colour order, where 1 is blue and 4 is red, while ANSI
// numbers them 34 and 31. The leading "0;" of the dark colours switches off the bold that a bright
// one left on.
constexpr std::array<std::string_view, 16> kSuffixes = {
    "0;30m", "0;34m", "0;32m", "0;36m", "0;31m", "0;35m", "0;33m", "0m",
    "1;30m", "1;34m", "1;32m", "1;36m", "1;31m", "1;35m", "1;33m", "1;37m",
};

std::string fitted(std::string_view text, std::size_t width) { return padRight(text, ' ', width); }

}  // namespace

std::string colourSequence(int code) {
  // Tested before the range check, which would turn 16 into an empty string.
  if (code == ansi::kClearScreen) return "\033[2J\033[H";
  if (code < 0 || code > 15) return {};
  return "\033[" + std::string(kSuffixes[static_cast<std::size_t>(code)]);
}

std::string cutToLine(std::string text) {
  if (text.size() > kLineCapacity) text.resize(kLineCapacity);
  return text;
}

// Draws columns indent + 1 to rightEdge, so the plain line is exactly rightEdge characters long.
// For kRankedBox that is 5 blanks and 63 box characters, with the inner pieces at columns 18 and
// 56.
PairLine borderLine(const BoxGeometry& g, Border border) {
  char left = box::kTopLeft, inner = box::kTopTee, right = box::kTopRight;
  if (border == Border::kSeparator) {
    left = box::kLeftTee;
    inner = box::kCross;
    right = box::kRightTee;
  } else if (border == Border::kBottom) {
    left = box::kBottomLeft;
    inner = box::kBottomTee;
    right = box::kBottomRight;
  }
  std::string line(g.indent, ' ');
  for (std::size_t column = g.indent + 1; column <= g.rightEdge; ++column) {
    if (column == g.indent + 1)
      line += left;
    else if (column == g.rightEdge)
      line += right;
    else if (column == g.inner1 || column == g.inner2)
      line += inner;
    else
      line += box::kHorizontal;
  }
  PairLine out{line, colourSequence(ansi::kWhite) + line};
  if (border == Border::kBottom) out.colour += colourSequence(ansi::kReset);
  return out;
}

PairLine headerLine(std::string_view text) {
  // Cut after centring, so that blanks put in front count towards the limit. The colour sequence
  // is added later and is not cut.
  const std::string centred = cutToLine(centreText(text));
  return {centred, colourSequence(ansi::kGreen) + centred};
}

// Headings are not padded here, so they must arrive at full width to meet the borders. For
// wideBox(30, 55) they need 28, 24 and 23 characters, which with four bars make 79. White is set
// again before the bar after each heading, so the row ends in white.
PairLine wideHeadingRow(std::string_view h1, std::string_view h2, std::string_view h3) {
  PairLine out{std::string(1, box::kVertical), std::string(1, box::kVertical)};
  for (std::string_view heading : {h1, h2, h3}) {
    out.plain += std::string(heading) + box::kVertical;
    out.colour += colourSequence(ansi::kLightMagenta) + std::string(heading) + colourSequence(ansi::kWhite) +
                  box::kVertical;
  }
  return out;
}

PairLine rankedHeadingRow(std::string_view headingWord) {
  const std::string indent(kRankedBox.indent, ' ');
  const std::string bar(1, box::kVertical);
  const std::string rank = " Rank      ";
  const std::string name = " Name                                ";
  // A five-letter word fills columns 57 to 67 together with its leading blank and the five blanks
  // after it, which puts the last bar at column 68.
  const std::string word = " " + std::string(headingWord);
  const std::string white = colourSequence(ansi::kWhite);
  const std::string magenta = colourSequence(ansi::kLightMagenta);
  PairLine out;
  out.plain = indent + bar + rank + bar + name + bar + word + "     " + bar;
  out.colour = white + indent + bar + magenta + rank + white + bar + magenta + name + white + bar + magenta +
               word + white + "     " + bar;
  return out;
}

// There is no indent, so the row suits a wideBox when the widths add up to 72: four bars and three
// blanks bring it to 79. For wideBox(30, 55) the widths are 27, 23 and 22.
PairLine tableRow(std::string_view f1, std::size_t w1, std::string_view f2, std::size_t w2,
                  std::string_view f3, std::size_t w3) {
  const std::string bar(1, box::kVertical);
  const std::string white = colourSequence(ansi::kWhite);
  const std::string a = fitted(f1, w1), b = fitted(f2, w2), c = fitted(f3, w3);
  PairLine out;
  out.plain = bar + " " + a + bar + " " + b + bar + " " + c + bar;
  out.colour = white + bar + " " + colourSequence(ansi::kLightBlue) + a + white + bar + " " +
               colourSequence(ansi::kYellow) + b + white + bar + " " + colourSequence(ansi::kYellow) + c +
               white + bar;
  return out;
}

namespace {
// The two names differ because both temporaries are open at the same time in the same directory.
constexpr std::string_view kPlainTemporary = ".$AS";
constexpr std::string_view kColourTemporary = ".$AN";
}  // namespace

BulletinPair::BulletinPair(platform::FileSystem& files, run::TextFile plain, run::TextFile colour,
                           std::string base)
    : files_(&files), plain_(std::move(plain)), colour_(std::move(colour)), base_(std::move(base)) {}

BulletinPair::BulletinPair(BulletinPair&& other) noexcept
    : files_(other.files_),
      plain_(std::move(other.plain_)),
      colour_(std::move(other.colour_)),
      base_(std::move(other.base_)),
      pending_(other.pending_) {
  // The files now belong to the new object. Without this the destructor of the moved-from pair, as
  // when create() returns one, would remove them.
  other.pending_ = false;
}

BulletinPair::~BulletinPair() {
  if (!pending_) return;
  (void)files_->remove(plain_.path());
  (void)files_->remove(colour_.path());
}

std::optional<BulletinPair> BulletinPair::create(RunContext& ctx, std::string_view keyword,
                                                 std::string_view basePath, Order order) {
  const std::string base(basePath);
  const std::string lead = "! (" + std::string(keyword) + ") Error creating " + base;
  // Makes one temporary file, or logs the failure and returns nothing. The final name is checked
  // first, so that a directory in its place is found before any line is written rather than at the
  // rename in close().
  auto start = [&](std::string_view extension, std::string_view temporary,
                   const std::string& message) -> std::optional<run::TextFile> {
    // Nothing can take the place of a directory: refused as creating the
    // file there is.
    if (auto entry = ctx.files().stat(base + std::string(extension));
        entry && (entry->attributes & platform::attr::kDirectory)) {
      run::logLine(ctx, message + " - Error code " + std::to_string(platform::dos::kAccessDenied));
      return std::nullopt;
    }
    auto made = run::createTextLogged(ctx, base + std::string(temporary), message);
    if (!made) return std::nullopt;
    return std::move(*made);
  };
  auto createPlain = [&] { return start(".asc", kPlainTemporary, lead + ".ASC"); };
  auto createColour = [&] { return start(".ans", kColourTemporary, lead + ".ANS"); };

  // The order decides which failure is logged when neither file can be made, as the second is not
  // tried after the first has failed.
  std::optional<run::TextFile> first = order == Order::kPlainFirst ? createPlain() : createColour();
  if (!first) return std::nullopt;
  std::optional<run::TextFile> second = order == Order::kPlainFirst ? createColour() : createPlain();
  if (!second) {
    // No BulletinPair exists yet to clean up, so the first file is closed and removed by hand.
    first->close();
    (void)ctx.files().remove(first->path());
    return std::nullopt;
  }
  // The constructor takes the plain file first whatever the order of creation, so the other case
  // swaps the two.
  if (order == Order::kPlainFirst)
    return BulletinPair(ctx.files(), std::move(*first), std::move(*second), base);
  return BulletinPair(ctx.files(), std::move(*second), std::move(*first), base);
}

void BulletinPair::write(const PairLine& line) {
  plain_.writeLine(line.plain);
  colour_.writeLine(line.colour);
}

void BulletinPair::write(std::span<const PairLine> lines) {
  for (const PairLine& line : lines) write(line);
}

// Produces the same row as tableRow() from views of the caller's text, kBlanks and the local
// colour strings, without joining them into one string. A change to the layout or colours has to
// be made in both.
void BulletinPair::writeTableRow(std::string_view f1, std::size_t w1, std::string_view f2, std::size_t w2,
                                 std::string_view f3, std::size_t w3) {
  static constexpr std::string_view kBlanks =
      "                                                                                ";
  // The padding is sliced from kBlanks, so a wider field takes the slower way.
  if (std::max({w1, w2, w3}) > kBlanks.size()) {
    write(tableRow(f1, w1, f2, w2, f3, w3));
    return;
  }
  const std::string_view bar(&box::kVertical, 1);
  const std::string_view barBlank = "\xBA ";
  static_assert(box::kVertical == '\xBA');
  const std::string white = colourSequence(ansi::kWhite);
  const std::string blue = colourSequence(ansi::kLightBlue);
  const std::string yellow = colourSequence(ansi::kYellow);
  auto cut = [](std::string_view text, std::size_t width) {
    return text.substr(0, std::min(text.size(), width));
  };
  const std::string_view a = cut(f1, w1), b = cut(f2, w2), c = cut(f3, w3);
  // The fields are already cut to their widths, so the subtraction cannot wrap. "ANN" in a width
  // of 5 gets 2 blanks.
  const std::string_view padA = kBlanks.substr(0, w1 - a.size());
  const std::string_view padB = kBlanks.substr(0, w2 - b.size());
  const std::string_view padC = kBlanks.substr(0, w3 - c.size());
  const std::array<std::string_view, 10> plain = {barBlank, a,        padA, barBlank, b,
                                                  padB,     barBlank, c,    padC,     bar};
  plain_.writeLine(plain);
  const std::array<std::string_view, 17> colour = {white,    barBlank, blue, a,     padA,  white,
                                                   barBlank, yellow,   b,    padB,  white, barBlank,
                                                   yellow,   c,        padC, white, bar};
  colour_.writeLine(colour);
}

// Leaves the plain file without a matching line, so the two files need not have equal line counts.
void BulletinPair::writeColourOnly(std::string_view text) { colour_.writeLine(text); }

// Both files are flushed and closed before either rename, so a write failure up to there leaves
// the old bulletins in place.
void BulletinPair::close() {
  plain_.flush();
  colour_.flush();
  plain_.close();
  colour_.close();
  files_->rename(plain_.path(), base_ + ".asc").orThrow("bulletins/bulletin_writer:rename-plain");
  files_->rename(colour_.path(), base_ + ".ans").orThrow("bulletins/bulletin_writer:rename-colour");
  // Cleared only after both renames; if one throws, the destructor still removes the temporary
  // that is left.
  pending_ = false;
  // One sync serves both renames, as the two files share a directory.
  syncDirectoryOf(*files_, base_ + ".asc").orThrow("bulletins/bulletin_writer:sync");
}

void writeHeaderBlock(BulletinPair& pair, const HeaderBlock& header) {
  // Goes first, since clearing the screen later would wipe the header lines already shown.
  if (header.clearScreen) pair.writeColourOnly(colourSequence(ansi::kClearScreen));
  pair.write(headerLine(cutToLine("Sysop: " + header.sysopName + ", " + header.systemName)));
  pair.write(headerLine(cutToLine(header.title)));
  pair.write(headerLine(cutToLine(header.createdLine)));
  for (const std::string& line : header.extraLines) pair.write(headerLine(cutToLine(line)));
}

// extraLines stays empty; a caller that wants some adds them before writeHeaderBlock().
HeaderBlock runHeaderBlock(RunContext& ctx, std::string title, bool clearScreen) {
  HeaderBlock header;
  header.clearScreen = clearScreen;
  header.sysopName = ctx.configRa.sysopName.text();
  header.systemName = ctx.configRa.systemName.text();
  header.title = std::move(title);
  header.createdLine = std::string(kCreatedOn) + run::dateText(ctx);
  return header;
}

}  // namespace korva::bulletins
