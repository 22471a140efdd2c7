#include "korva/program/dry_run_report.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "korva/radata/file_header_record.h"
#include "platform/dos_path.h"

namespace korva::program {

namespace {

using platform::OverlayChange;

struct Entry {
  std::string name;
  std::uint8_t attributes = 0;
};

using radata::FileHeaderRecord;

// The file entries of a header file read in blocks from its start; a final
// piece shorter than a record ends the records.
class EntryStream {
 public:
  // A null file reads as an empty one.
  explicit EntryStream(platform::File* file) : file_(file) {}

  // The next entry that is no header line, or nothing at the end.
  std::optional<Entry> next() {
    for (;;) {
      if (end_ - at_ < FileHeaderRecord::kSize && !refill()) return std::nullopt;
      const FileHeaderRecord::Encoded record(buffer_.data() + at_, FileHeaderRecord::kSize);
      at_ += FileHeaderRecord::kSize;
      if (FileHeaderRecord::isHeaderLineAt(record)) continue;
      return Entry{FileHeaderRecord::nameOf(record).text(), FileHeaderRecord::attributesOf(record)};
    }
  }

  // Back to the first record.
  void restart() {
    if (file_) file_->seek(0).orThrow("program/dry_run_report:seek");
    at_ = end_ = 0;
    atEnd_ = false;
  }

 private:
  bool refill() {
    if (atEnd_ || !file_) return false;
    const std::size_t left = end_ - at_;
    std::memmove(buffer_.data(), buffer_.data() + at_, left);
    at_ = 0;
    end_ = left;
    while (end_ < buffer_.size()) {
      auto got = file_->read(std::span(buffer_).subspan(end_));
      if (!got)
        platform::throwDosError(got.code(), "program/dry_run_report:read", "reading", file_->dosPath());
      if (*got == 0) {
        atEnd_ = true;
        break;
      }
      end_ += *got;
    }
    return end_ >= FileHeaderRecord::kSize;
  }

  platform::File* file_;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(FileHeaderRecord::kSize * 4096);
  std::size_t at_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
};

std::vector<Entry> allEntries(EntryStream& stream) {
  stream.restart();
  std::vector<Entry> entries;
  while (auto entry = stream.next()) entries.push_back(std::move(*entry));
  return entries;
}

// Names compared as the file system compares them (ASCII letters without
// regard to case).
bool sameName(std::string_view a, std::string_view b) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

void describeAttributes(const Entry& was, const Entry& is, std::vector<std::string>& lines) {
  if (!(was.attributes & 0x01) && (is.attributes & 0x01)) lines.push_back("    marked   " + is.name);
  if (!(was.attributes & 0x20) && (is.attributes & 0x20)) lines.push_back("    offline  " + is.name);
}

// The changes when the new file holds the old one's entries in their order
// with some left out (what PACK and KILLHEAD leave): each new entry paired
// with the first old one of its name from where the last pairing stopped.
// Nothing when that does not hold, or when it would pair an entry other
// than by the order of the entries of its name; the caller then compares
// the whole files.
std::optional<std::vector<std::string>> describeKeptInOrder(EntryStream& oldStream, EntryStream& newStream) {
  std::vector<std::string> lines;
  std::vector<std::string> removed;
  std::unordered_set<std::string> removedNames;
  while (auto is = newStream.next()) {
    if (!removedNames.empty() && removedNames.count(platform::dosUpper(is->name))) return std::nullopt;
    for (;;) {
      auto was = oldStream.next();
      if (!was) return std::nullopt;
      if (sameName(was->name, is->name)) {
        describeAttributes(*was, *is, lines);
        break;
      }
      removed.push_back("    removed  " + was->name);
      removedNames.insert(platform::dosUpper(was->name));
    }
  }
  while (auto was = oldStream.next()) removed.push_back("    removed  " + was->name);
  lines.insert(lines.end(), std::make_move_iterator(removed.begin()), std::make_move_iterator(removed.end()));
  return lines;
}

// Positions (into `sequence`) of a longest rising run of values: the records
// that kept their order; every other common record moved.
std::vector<bool> keptOrder(const std::vector<std::size_t>& sequence) {
  std::vector<std::size_t> tails;  // index into sequence of the smallest tail per length
  std::vector<std::ptrdiff_t> previous(sequence.size(), -1);
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    // The values behind tails rise, which makes the binary search valid. For {2, 0, 1}: 0 replaces
    // 2 as the tail of length 1, 1 then extends that run to length 2, and the result is {false,
    // true, true}.
    auto at = std::lower_bound(tails.begin(), tails.end(), sequence[i],
                               [&](std::size_t t, std::size_t v) { return sequence[t] < v; });
    // Links to the current tail of the run one shorter; later replacements in tails leave this
    // link intact.
    if (at != tails.begin()) previous[i] = static_cast<std::ptrdiff_t>(*(at - 1));
    if (at == tails.end()) {
      tails.push_back(i);
    } else {
      *at = i;
    }
  }
  std::vector<bool> kept(sequence.size(), false);
  // The links are walked back from the end of the longest run; for an empty sequence the loop is
  // skipped.
  std::ptrdiff_t i = tails.empty() ? -1 : static_cast<std::ptrdiff_t>(tails.back());
  while (i >= 0) {
    kept[static_cast<std::size_t>(i)] = true;
    i = previous[static_cast<std::size_t>(i)];
  }
  return kept;
}

// The path is put in capitals first, so "fdb1.hdr" passes as well; the file must also lie directly
// in a directory named HDR.
bool isHeaderFile(std::string_view path) {
  const std::string upper = platform::dosUpper(path);
  const std::string name(platform::dosFileName(upper));
  const std::string_view dir = platform::dosDirectoryPart(upper);
  return name.starts_with("FDB") && name.ends_with(".HDR") && dir.ends_with("\\HDR\\");
}

std::string sizeText(std::uint64_t size) { return std::to_string(size) + (size == 1 ? " byte" : " bytes"); }

std::string changeLine(const OverlayChange& c) {
  switch (c.kind) {
    case OverlayChange::Kind::kCreated:
      return "  created   " + c.path + " (" + sizeText(c.newSize) + ")";
    case OverlayChange::Kind::kChanged:
      // Just the new size carries the unit: "(100 -> 1 byte)".
      return "  changed   " + c.path + " (" + std::to_string(c.oldSize) + " -> " + sizeText(c.newSize) + ")";
    case OverlayChange::Kind::kRenamed:
      return "  renamed   " + c.fromPath + " -> " + c.path + " (" + sizeText(c.newSize) + ")";
    case OverlayChange::Kind::kDeleted:
      return "  deleted   " + c.path + " (" + sizeText(c.oldSize) + ")";
    case OverlayChange::Kind::kDirectoryCreated:
      return "  created   " + c.path + "\\";
    case OverlayChange::Kind::kDirectoryRemoved:
      return "  removed   " + c.path + "\\";
  }
  return {};
}

// The bytes the run appended to the log, as lines.
std::vector<std::string> appendedLines(const std::vector<std::uint8_t>& before,
                                       const std::vector<std::uint8_t>& after) {
  std::vector<std::string> lines;
  // A log that merely grew still begins with its old bytes, so reading starts behind them;
  // otherwise the whole new content counts. The size test must come first, as std::equal would
  // read past the end of a shorter `after`. Old "a\r\n" and new "a\r\nb\r\n" give from = 3 and the
  // one line "b".
  std::size_t from = after.size() >= before.size() && std::equal(before.begin(), before.end(), after.begin())
                         ? before.size()
                         : 0;
  std::string line;
  for (std::size_t i = from; i < after.size(); ++i) {
    const char c = static_cast<char>(after[i]);
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  // A last line without its line end still counts.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

std::vector<std::string> describeHeaderChanges(platform::File* before, platform::File* after) {
  EntryStream oldStream(before);
  EntryStream newStream(after);
  if (auto inOrder = describeKeptInOrder(oldStream, newStream)) return std::move(*inOrder);
  const std::vector<Entry> old = allEntries(oldStream);
  const std::vector<Entry> now = allEntries(newStream);
  // Records of the same name are paired in their order.
  std::unordered_map<std::string, std::vector<std::size_t>> oldByName;
  for (std::size_t i = 0; i < old.size(); ++i) oldByName[platform::dosUpper(old[i].name)].push_back(i);
  std::unordered_map<std::string, std::size_t> used;
  std::vector<bool> oldPaired(old.size(), false);
  std::vector<std::size_t> commonOld;  // old positions of common records, in the new order
  std::vector<std::size_t> commonNew;
  std::vector<std::string> lines;
  std::vector<std::string> added;
  for (std::size_t i = 0; i < now.size(); ++i) {
    const std::string key = platform::dosUpper(now[i].name);
    auto it = oldByName.find(key);
    std::size_t& next = used[key];
    if (it == oldByName.end() || next >= it->second.size()) {
      added.push_back("    added    " + now[i].name);
      continue;
    }
    const std::size_t j = it->second[next++];
    oldPaired[j] = true;
    commonOld.push_back(j);
    commonNew.push_back(i);
  }
  const std::vector<bool> kept = keptOrder(commonOld);
  for (std::size_t k = 0; k < commonOld.size(); ++k) {
    const Entry& is = now[commonNew[k]];
    describeAttributes(old[commonOld[k]], is, lines);
    if (!kept[k]) lines.push_back("    moved    " + is.name);
  }
  for (std::size_t j = 0; j < old.size(); ++j)
    if (!oldPaired[j]) lines.push_back("    removed  " + old[j].name);
  lines.insert(lines.end(), added.begin(), added.end());
  return lines;
}

std::vector<std::string> dryRunReport(platform::OverlayFileSystem& overlay,
                                      const std::vector<ListedCommand>& commands,
                                      const std::string& logPath) {
  std::vector<std::string> lines;
  lines.push_back("");
  lines.push_back("Dry run: nothing on disk was changed.  The run would have made these changes:");
  std::vector<OverlayChange> changes = overlay.changes();
  if (changes.empty()) lines.push_back("  (no change)");
  for (const OverlayChange& c : changes) {
    lines.push_back(changeLine(c));
    if (isHeaderFile(c.path) &&
        (c.kind == OverlayChange::Kind::kChanged || c.kind == OverlayChange::Kind::kCreated ||
         c.kind == OverlayChange::Kind::kRenamed)) {
      // A file missing on either side reads as empty.
      auto before = overlay.openOriginal(c.path);
      auto after =
          overlay.open(c.path, platform::OpenMode{platform::Access::kRead, platform::Share::kDenyNone});
      for (std::string& line :
           describeHeaderChanges(before ? before->get() : nullptr, after ? after->get() : nullptr))
        lines.push_back(std::move(line));
    }
  }
  lines.push_back("");
  lines.push_back("Outside programs the run would have started (not started):");
  if (commands.empty()) lines.push_back("  (none)");
  for (const ListedCommand& command : commands) {
    std::string line = "  in " + command.directory + ": " + command.program;
    for (const std::string& a : command.arguments) line += " " + a;
    lines.push_back(line);
  }
  lines.push_back("");
  lines.push_back("Activity log lines the run would have written:");
  if (!logPath.empty()) {
    const auto before = overlay.originalContentOf(logPath).value_or(std::vector<std::uint8_t>{});
    const auto after = overlay.contentOf(logPath).value_or(std::vector<std::uint8_t>{});
    for (std::string& line : appendedLines(before, after)) lines.push_back("  " + line);
  }
  return lines;
}

}  // namespace korva::program
