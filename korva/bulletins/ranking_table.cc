/*
 * Keeps the 100 highest or lowest of any number of name and value pairs without storing the rest.
 * The table fills in order of arrival, and from then on a remembered weakest entry decides whether
 * a new pair gets in. That entry belongs to one ranking and one arrangement, so top and low
 * inserts must not be mixed between resets, and sorting comes after the last insert. Rows are
 * printed in entry order, so sort before asking for the table.
 */
#include "korva/bulletins/ranking_table.h"

#include <algorithm>
#include <string>
#include <utility>

namespace korva::bulletins {

void RankingTable::reset() {
  entries_.fill(RankEntry{});
  inserted_ = 0;
  victim_ = 0;
}

// The strict comparison keeps the first of equal values: among 5, 3, 3 the top ranking picks index
// 1.
void RankingTable::findVictim(Ranking ranking) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < kEntries; ++i) {
    const bool better = ranking == Ranking::kTop ? entries_[i].value < entries_[best].value
                                                 : entries_[i].value > entries_[best].value;
    if (better) best = i;
  }
  victim_ = best;
}

void RankingTable::insertTop(std::string_view name, std::int32_t value) {
  if (inserted_ < kEntries) {
    RankEntry& e = entries_[inserted_];
    e.name.assign(name);
    e.value = value;
    // True once, at the 100th name; before that victim_ means nothing and is not read.
    if (++inserted_ == kEntries) findVictim(Ranking::kTop);
    return;
  }
  ++inserted_;
  if (value > entries_[victim_].value) {
    entries_[victim_].name.assign(name);
    entries_[victim_].value = value;
    findVictim(Ranking::kTop);
  }
}

void RankingTable::insertLow(std::string_view name, std::int32_t value) {
  if (inserted_ < kEntries) {
    RankEntry& e = entries_[inserted_];
    e.name.assign(name);
    e.value = value;
    if (++inserted_ == kEntries) findVictim(Ranking::kLow);
    return;
  }
  ++inserted_;
  if (value < entries_[victim_].value) {
    entries_[victim_].name.assign(name);
    entries_[victim_].value = value;
    findVictim(Ranking::kLow);
  }
}

// Unused entries take part with value 0, so in a part-filled table negative values end up behind
// them; tableLines() skips the gap.
void RankingTable::sortTop() {
  for (std::size_t i = 0; i + 1 < kEntries; ++i)
    for (std::size_t j = i + 1; j < kEntries; ++j)
      if (entries_[j].value > entries_[i].value) std::swap(entries_[i], entries_[j]);
}

void RankingTable::sortLow() {
  for (std::size_t i = 0; i + 1 < kEntries; ++i)
    for (std::size_t j = i + 1; j < kEntries; ++j)
      if (entries_[j].value < entries_[i].value) std::swap(entries_[i], entries_[j]);
}

std::vector<PairLine> RankingTable::tableLines(std::string_view headingWord, std::size_t lines) const {
  const std::size_t wanted = std::min(lines, kEntries);
  const std::string indent(kRankedBox.indent, ' ');
  std::vector<PairLine> out;
  out.push_back(borderLine(kRankedBox, Border::kTop));
  out.push_back(rankedHeadingRow(headingWord));
  out.push_back(borderLine(kRankedBox, Border::kSeparator));
  std::size_t written = 0;
  for (std::size_t i = 0; i < kEntries && written < wanted; ++i) {
    if (entries_[i].name.empty()) continue;
    // Ranks count printed rows, not entry positions, so skipped empty entries leave no holes in
    // the numbering.
    ++written;
    PairLine row = tableRow(std::to_string(written), 10, entries_[i].name.text(), 36,
                            std::to_string(entries_[i].value), 10);
    out.push_back({indent + row.plain, indent + row.colour});
  }
  out.push_back(borderLine(kRankedBox, Border::kBottom));
  return out;
}

void RankingTable::writeTable(BulletinPair& pair, std::string_view headingWord, std::size_t lines) const {
  pair.write(tableLines(headingWord, lines));
}

}  // namespace korva::bulletins
