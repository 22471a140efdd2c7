// The ranking store behind the top and low bulletins: exactly 100 entries
// of a name (counted string of 35) and a signed 32-bit value, and the
// number of names inserted so far.  An entry whose name is empty is an
// empty entry and is never printed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "encoding/counted_string.h"
#include "korva/writer/bulletin_writer.h"

namespace korva::bulletins {

struct RankEntry {
  CountedString<35> name;
  std::int32_t value = 0;
};

enum class Ranking { kTop, kLow };

class RankingTable {
 public:
  static constexpr std::size_t kEntries = 100;

  RankingTable() { reset(); }

  // All entries empty (empty name, value 0), count 0.
  void reset();

  // Top: while fewer than 100 names are held the pair goes into the next
  // entry; after that it replaces the first entry of the smallest value
  // when its value is greater, and is dropped otherwise.  Low: the same
  // with the first entry of the greatest value, replaced by a smaller
  // value.  The count goes up in every case.  The name is cut to 35.
  void insertTop(std::string_view name, std::int32_t value);
  void insertLow(std::string_view name, std::int32_t value);
  void insert(Ranking ranking, std::string_view name, std::int32_t value) {
    ranking == Ranking::kTop ? insertTop(name, value) : insertLow(name, value);
  }

  // The exchange sort over all 100 entries, filled or not: for i < j,
  // entries i and j swap when j's value is strictly greater (top) or
  // strictly smaller (low).  Ties end in the order this procedure leaves
  // them.
  void sortTop();
  void sortLow();
  void sort(Ranking ranking) { ranking == Ranking::kTop ? sortTop() : sortLow(); }

  // The ranked table: top border, heading row with the five-character
  // heading word, separator, up to `lines` rows (at most 100) of the
  // entries with a name in entry order, numbered from 1, and the bottom
  // border.
  void writeTable(BulletinPair& pair, std::string_view headingWord, std::size_t lines) const;
  [[nodiscard]] std::vector<PairLine> tableLines(std::string_view headingWord, std::size_t lines) const;

  [[nodiscard]] const RankEntry& entry(std::size_t i) const { return entries_[i]; }  // 0-based
  [[nodiscard]] std::uint64_t insertedCount() const { return inserted_; }

 private:
  // Index of the first entry of the smallest (top) or greatest (low) value,
  // kept up to date so that a dropped pair costs one comparison; it is
  // found again only when an entry is replaced.
  void findVictim(Ranking ranking);

  std::array<RankEntry, kEntries> entries_{};
  std::uint64_t inserted_ = 0;
  std::size_t victim_ = 0;
};

}  // namespace korva::bulletins
