/*
 * Writes the two logs of a board, RA.LOG and the mailer's log, as random but repeatable sessions.
 * Each writer emits a heading and then whole sessions until the planned number of lines is
 * reached, taking times from a LogClock and file names from pickFile, so the areas of the board
 * must be filled in beforehand. Lines pass through LogLines, which counts them and keeps the first
 * two; that count ends the loops and is returned in the LogFacts.
 */
#include "tools/board_logs.h"

#include <cstdio>

#include "tools/buffered_writer.h"

namespace korva::fixture {
namespace {

// A listed file that is on disk, picked at random; empty when none.
struct PickedFile {
  std::string dosPath;  // directory with backslash
  std::string name;
};

// Tries up to eight times, drawing an area and then one of its entries, and passes over areas that
// are not valid or have no entries, and header lines, which have no name. When nothing suits, it
// returns a fixed path, so callers can build their line without testing for an empty name.
PickedFile pickFile(const GeneratedBoard& board, SeededRandom& rng) {
  for (int attempt = 0; attempt < 8 && !board.areas.empty(); ++attempt) {
    const GeneratedArea& a = board.areas[rng.below(board.areas.size())];
    if (!a.valid || a.entries.empty()) continue;
    const GeneratedEntry& e = a.entries[rng.below(a.entries.size())];
    if (e.name.empty()) continue;
    return {a.dosPath, e.name};
  }
  return {"C:\\FILES\\AREA1\\", "PKZ00001.ZIP"};
}

// Spreads the stamps of a log evenly over one day. With 200 lines the step is 86000 / 201 = 427
// seconds, so the first stamp is 00:07:07 and the 200th 23:43:20.
class LogClock {
 public:
  LogClock(DateTime day, std::uint32_t lines) : t_(day), stepSeconds_(lines ? 86000 / (lines + 1) : 60) {
    t_.hour = 0;
    t_.minute = 0;
    t_.second = 0;
    // From 86000 lines on the division gives 0, and time would stand still.
    if (stepSeconds_ == 0) stepSeconds_ = 1;
  }
  // The stamp text of the next line, "15-Jun 08:01:12", moving time on.
  std::string next() {
    seconds_ += stepSeconds_;
    // Logs can run past the planned length, so the time stops at 23:59:59 rather than reaching
    // hour 24. With 60 lines the step is 1409 seconds, and a 62nd stamp would fall at 87358.
    if (seconds_ > 86399) seconds_ = 86399;
    DateTime t = t_;
    t.hour = static_cast<int>(seconds_ / 3600);
    t.minute = static_cast<int>(seconds_ / 60 % 60);
    t.second = static_cast<int>(seconds_ % 60);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d-%s ", t.day, std::string(monthName(t.month)).c_str());
    return buf + timeText(t);
  }

 private:
  DateTime t_;
  std::uint32_t stepSeconds_;
  std::uint32_t seconds_ = 0;
};

// Writes a log as CR LF lines and notes the facts the tests compare with.
class LogLines {
 public:
  explicit LogLines(const std::filesystem::path& path) : out_(path) {}
  // Keeps the first two lines without their CR LF. The second is needed for the mailer log, whose
  // first line is blank.
  void operator()(const std::string& line) {
    out_.write(line);
    out_.write("\r\n");
    if (facts_.lines == 0) facts_.firstLine = line;
    if (facts_.lines == 1) facts_.secondLine = line;
    ++facts_.lines;
  }
  [[nodiscard]] std::uint32_t count() const { return facts_.lines; }
  // Call it once, after the last line: it closes the writer before handing out the facts.
  LogFacts finish() {
    out_.close();
    return facts_;
  }

 private:
  BufferedWriter out_;
  LogFacts facts_;
};

// Offline readers bring messages in under several forms.
std::string offlineUploadLine(SeededRandom& rng, const std::string& area) {
  switch (rng.below(5)) {
    case 0:
      return std::to_string(1 + rng.below(9)) + " messages uploaded";
    case 1:
      return "**UPLOAD** REP packet received";
    case 2:
      return "Msg recv'd in area " + area + " from a REP packet";
    case 3:
      return "QWK Message posted to area " + area;
    default:
      return "NEW message in area " + area + " from a QWK packet";
  }
}

}  // namespace

// Sessions are not cut off in the middle: the on-line line and the closing line are written even
// when the limit is reached in between. The log can therefore end up to two lines over, at most
// 202 for a plan of 200, and a plan of 0 still gets the heading.
LogFacts writeRaLog(const GeneratedBoard& board, const BoardPlan& spec, const std::vector<std::string>& users,
                    SeededRandom& rng) {
  LogLines emit(board.hostPath(board.raLog));
  const DateTime& day = spec.today;
  char first[96];
  std::snprintf(first, sizeof first, "----------  %s %02d %s %02d, RemoteAccess 2.00 (board seed %u)",
                std::string(weekdayName(day)).c_str(), day.day, std::string(monthName(day.month)).c_str(),
                day.year % 100, spec.seed);
  emit(first);
  LogClock clock(day, spec.logLines);
  // A plan without message areas still needs a range of at least one number to draw from.
  const std::uint32_t messageAreas = spec.messageAreas ? spec.messageAreas : 1;
  while (emit.count() < spec.logLines) {
    // Callers other than the sysop (record 0); deleted records have no name.
    std::string user = users.size() > 1 ? users[1 + rng.below(users.size() - 1)] : std::string();
    if (user.empty()) user = "Guest Caller";
    const std::string node = "RA" + std::to_string(1 + rng.below(2));
    // Each call moves the clock by one step, so every line of a session has its own stamp, as in
    // "> 15-Jun 00:07:07 RA1 ...".
    auto line = [&](const std::string& text) { emit("> " + clock.next() + " " + node + " " + text); };
    // Shifting 2400 by 0 to 3 gives 2400, 4800, 9600 or 19200.
    line(user + " on-line at " + std::to_string(2400u << rng.below(4)) + " baud");
    if (rng.percent(10)) line("Completed new-user procedure");
    const unsigned events = 1 + rng.below(6);
    for (unsigned e = 0; e < events && emit.count() < spec.logLines; ++e) {
      const unsigned kind = rng.below(10);
      // Drawn for every event, also for those that name no area, so the draw does not depend on
      // the kind.
      const std::string area = std::to_string(1 + rng.below(messageAreas));
      if (kind < 3) {
        line("Reading messages in area #" + area);
      } else if (kind < 4) {
        line("Message #" + std::to_string(1 + rng.below(5000)) + " posted in area #" + area);
      } else if (kind < 7) {
        const PickedFile f = pickFile(board, rng);
        line("Download [" + std::string(rng.percent(70) ? "Zmodem" : "Ymodem") + "] " + f.dosPath + f.name);
      } else if (kind < 8) {
        const PickedFile f = pickFile(board, rng);
        line("Upload [Zmodem] " + f.dosPath + f.name);
      } else if (kind < 9) {
        // Offline readers report in several forms.
        const std::string count = std::to_string(1 + rng.below(80));
        switch (rng.below(4)) {
          case 0:
            line(count + " messages downloaded");
            break;
          case 1:
            line("**DOWNLOAD** Downloaded " + count + " messages in a QWK packet");
            break;
          case 2:
            line("MkQwk sent " + count + " messages");
            break;
          default:
            line("Requested bundling of " + count + " messages");
        }
      } else {
        line(offlineUploadLine(rng, area));
      }
    }
    // A session ends in one of two ways; after a lost carrier there is no off-line line, and the
    // caller is not named again.
    if (rng.percent(15))
      line("Lost carrier");
    else
      line(user + " off-line. Time " + std::to_string(1 + rng.below(60)) + " min");
  }
  return emit.finish();
}

// The length is tested only between sessions. The longest session has six lines, so a plan of 60
// can give up to 65, and even a plan of 0 gives the blank line and the heading.
LogFacts writeMailerLog(const GeneratedBoard& board, const BoardPlan& spec, SeededRandom& rng) {
  LogLines emit(board.hostPath(board.mailerLog));
  const DateTime& day = spec.today;
  char buf[96];
  emit("");
  std::snprintf(buf, sizeof buf, "----------  %s %02d %s %02d, Mailer 2.20 (board seed %u)",
                std::string(weekdayName(day)).c_str(), day.day, std::string(monthName(day.month)).c_str(),
                day.year % 100, spec.seed);
  emit(buf);
  LogClock clock(day, spec.mailerLogLines);
  while (emit.count() < spec.mailerLogLines) {
    const std::string node =
        "2:" + std::to_string(200 + rng.below(300)) + "/" + std::to_string(1 + rng.below(99));
    auto line = [&](char mark, const std::string& text) {
      emit(std::string(1, mark) + " " + clock.next() + "  " + text);
    };
    line('*', "Session with " + node);
    // A "Sent" line outside a file request (the line before holds neither
    // "FREQ" nor "Sent"): not a requested file.
    if (rng.percent(20)) line(' ', "Sent mail bundle 0000ABCD.MO0; 2048 bytes");
    const unsigned kind = rng.below(4);
    if (kind < 2) {
      const PickedFile f = pickFile(board, rng);
      line('*', "FREQ from " + node + ": " + f.name);
      const unsigned files = 1 + rng.below(2);
      for (unsigned k = 0; k < files; ++k) {
        // The first file sent is the one the FREQ line asked for. A second is a fresh pick, and it
        // still belongs to the request because the line before it holds "Sent".
        const PickedFile g = k == 0 ? f : pickFile(board, rng);
        line(' ', "Sent " + g.dosPath + g.name + "; " + std::to_string(1000 + rng.below(90000)) + " bytes");
      }
    } else if (kind < 3) {
      const PickedFile f = pickFile(board, rng);
      line(' ', "ZAP-SEND: " + f.name + ", " + std::to_string(1000 + rng.below(90000)) + " bytes");
    } else {
      const PickedFile f = pickFile(board, rng);
      line(' ', "Sent-Z " + f.dosPath + f.name);
    }
    line('*', "End of session with " + node);
  }
  return emit.finish();
}

}  // namespace korva::fixture
