// TOPUL, TOPDL, TOPPOST, TOPCALL, LOWUL, LOWDL, LOWPOST and LOWCALL: the
// board's users ranked by one counter of their USERS.BBS record.
#include <string>

#include "korva/bulletins/bulletin_screen.h"
#include "korva/bulletins/ranking_table.h"
#include "korva/bulletins/tasks.h"
#include "korva/radata/user_file.h"
#include "korva/run/activity_log.h"
#include "korva/run/run_context.h"
#include "korva/writer/bulletin_writer.h"

namespace korva::bulletins {
namespace {

// Neither member owns its text: the heading word views a string literal, and the path points into
// the run's configuration, so a value must not outlive that configuration.
struct UserBulletinSettings {
  std::string_view headingWord;
  const CountedString<85>* path;
};

// Picks the heading word by the counter and the bulletin path by counter and order together.
// Uploads and downloads share the word "Files", and every word has the five characters the ranking
// table's heading expects.
UserBulletinSettings settingsOf(RunContext& ctx, RankOrder order, UserRankField field) {
  const auto& c = ctx.configuration;
  const bool top = order == RankOrder::kTop;
  switch (field) {
    case UserRankField::kUploads:
      return {"Files", top ? &c.topUploadersBulletin : &c.lowUploadersBulletin};
    case UserRankField::kDownloads:
      return {"Files", top ? &c.topDownloadersBulletin : &c.lowDownloadersBulletin};
    case UserRankField::kMessagesPosted:
      return {"Posts", top ? &c.topPostersBulletin : &c.lowPostersBulletin};
    case UserRankField::kCalls:
      return {"Calls", top ? &c.topCallersBulletin : &c.lowCallersBulletin};
  }
  // Reached only by a value outside the enumeration, as the switch returns for all four
  // enumerators.
  return {"Files", &c.topUploadersBulletin};
}

// The characters of a counted string, without a copy.
template <std::size_t N>
std::string_view textView(const CountedString<N>& s) {
  // The text starts one byte into the raw form, after the length byte. The view stays good only
  // while the string is unchanged.
  return {reinterpret_cast<const char*>(s.raw().data() + 1), s.length()};
}

// Brings the counters to the one signed 32-bit type the ranking table compares.
std::int32_t rankedValue(const radata::UserRecord& user, UserRankField field) {
  switch (field) {
    case UserRankField::kUploads:
      return user.uploads;
    case UserRankField::kDownloads:
      return user.downloads;
    case UserRankField::kMessagesPosted:
      return user.messagesPosted;  // 0 to 65535
    case UserRankField::kCalls:
      return user.calls;
  }
  return 0;
}

}  // namespace

// Ranks the users in one pass over USERS.BBS and writes the best or lowest of them as a bulletin
// pair. The user file is found, read and closed before the pair is created, so when it is missing
// or cannot be opened the task logs that and returns with the bulletins untouched.
void runUserBulletin(RunContext& ctx, RankOrder order, UserRankField field, std::string_view title,
                     std::string_view keyword) {
  const std::string key(keyword);
  const std::string directory = ctx.configRa.messageBasePath.text();
  const std::string usersPath = directory + "USERS.BBS";
  const UserBulletinSettings settings = settingsOf(ctx, order, field);
  const Ranking ranking = order == RankOrder::kTop ? Ranking::kTop : Ranking::kLow;

  // Looking for the file before opening it gives a missing file its own log line; the open below
  // then reports other failures with their error code. A failed search is logged as not found too.
  auto found = ctx.files().find(usersPath, 0);
  if (!found || found->empty()) {
    run::logLine(ctx, "! (" + key + ") File not found - " + usersPath);
    return;
  }
  auto users = radata::UserFile::open(ctx.files(), usersPath);
  if (!users) {
    run::logLine(
        ctx, "! (" + key + ") Error opening " + usersPath + " - Error code " + std::to_string(users.code()));
    return;
  }

  RankingTable table;
  const ScreenMark mark = showGeneratingStep(ctx, title);
  showAtMark(ctx, mark, "  Reading User File");

  const bool useHandles = ctx.configuration.useHandlesInBulletins == 'Y';
  // The sysop is left out by position in the file, not by name: reading begins at record 1 instead
  // of the start.
  if (ctx.configRa.excludeSysopFromRankings != 0) users->seekRecord(1);
  radata::UserRecord user;
  // The name passed on is a view into the one record that each read refills, so it must be
  // inserted before the next read. The table keeps 100 entries however many users there are: in a
  // full top table whose smallest value is 5, a user with 5 is dropped and one with 6 takes that
  // entry's place.
  while (users->readNext(user))
    table.insert(ranking, useHandles ? textView(user.handle) : textView(user.name), rankedValue(user, field));
  users->close();

  // The blanks at the end cover what is left of the longer text shown at the same mark before.
  showAtMark(ctx, mark, "  Sorting Users     ");
  // Insertion leaves the entries in order of arrival and replacement, and writeTable prints them
  // in entry order, so the sort has to come between the two.
  table.sort(ranking);

  const std::string path = settings.path->text();
  auto pair = BulletinPair::create(ctx, key, path, BulletinPair::Order::kColourFirst);
  if (!pair) return;
  showAtMark(ctx, mark, "  Writing " + path + ".A??              ");
  writeHeaderBlock(*pair, runHeaderBlock(ctx, std::string(title) + " Bulletin", false));
  // The configured number of lines is only an upper limit: the table stops at 100 rows and passes
  // over entries without a name.
  table.writeTable(*pair, settings.headingWord, ctx.configuration.topLeastUsers);
  pair->close();
  run::logLine(ctx, "(" + key + ") " + std::string(title) + " bulletin created");
}

}  // namespace korva::bulletins
