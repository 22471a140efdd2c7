// TOPFILE and LOWFILE: the files of the selected areas ranked by their
// download counters.
#include <string>

#include "korva/bulletins/area_scan.h"
#include "korva/bulletins/bulletin_screen.h"
#include "korva/bulletins/ranking_table.h"
#include "korva/bulletins/tasks.h"
#include "korva/run/activity_log.h"
#include "korva/run/run_context.h"
#include "korva/writer/bulletin_writer.h"

namespace korva::bulletins {

void runFileBulletin(RunContext& ctx, RankOrder order, int areaMap, std::string_view title,
                     std::string_view name) {
  const std::string key(name);
  // The table has its own enum for the order; insert and sort must both be given the same value.
  const Ranking ranking = order == RankOrder::kTop ? Ranking::kTop : Ranking::kLow;
  const ScreenMark mark = showGeneratingStep(ctx, title);
  showAtMark(ctx, mark, "  Reading File Listings ");

  RankingTable table;
  const auto site = databaseOf(ctx);
  const auto map = areaMapOf(ctx, static_cast<std::size_t>(areaMap));
  for (unsigned n = 1; n <= ctx.areaCount; ++n) {
    // An area counts only if the task's map selects it and the run holds it valid. Areas are
    // numbered from 1, so the loop includes areaCount itself.
    if (!mapIncludes(ctx, map, n) || !ctx.isValidArea(n)) continue;
    showCountAt(ctx, mark, n);
    // One table takes the records of all areas, so files are ranked across the whole board and not
    // area by area.
    forEachHeaderRecord(site, n, [&](const radata::FileHeaderRecord& r) {
      table.insert(ranking, r.name.text(), r.timesDownloaded);  // 0 to 65535
    });
  }

  // The blanks at the end wipe what the earlier text and the area counter left on the same line.
  showAtMark(ctx, mark, "  Sorting File Listings                    ");
  table.sort(ranking);

  const std::string path = order == RankOrder::kTop ? ctx.configuration.mostPopularFilesBulletin.text()
                                                    : ctx.configuration.leastPopularFilesBulletin.text();
  // The bulletins are created only after the scan. A header file that can't be opened throws
  // before this point, with the bulletins not yet begun.
  auto pair = BulletinPair::create(ctx, key, path, BulletinPair::Order::kColourFirst);
  if (!pair) return;
  showAtMark(ctx, mark, "  Writing " + path + ".A??");
  writeHeaderBlock(*pair, runHeaderBlock(ctx, std::string(title) + " Bulletin", false));
  table.writeTable(*pair, "D/L's", ctx.configuration.topLeastFiles);
  pair->close();
  run::logLine(ctx, "(" + key + ") " + std::string(title) + " bulletin created");
}

}  // namespace korva::bulletins
