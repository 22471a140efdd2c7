/*
 * Reads the words after the program name from left to right into a BoardRequest, or answers with a
 * text to show or a refusal. Each word is tried as a help or version request, then looked up in a
 * table of options, and otherwise taken as the directory. A table entry reads its own value
 * through the shared Words cursor, so the main loop need not know which options have one. The
 * first bad word ends the parse, and the partly filled request is dropped.
 */
#include "tools/generator_command_line.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/korva_config_writer.h"

namespace korva::fixture {

// The defaults and limits quoted here are plain text, not taken from BoardPlan or the option
// table, so a change there has to be repeated here.
const std::string_view kGeneratorUsage =
    "Usage: korvagen DIR [options]\n"
    "Writes a synthetic RemoteAccess 2.00 board into DIR, which stands for drive C:.\n"
    "\n"
    "  --areas N             file areas in FILES.RA (default 4)\n"
    "  --files N             file entries per area (default 12)\n"
    "  --area-files A=N      file entries of area A only (repeatable)\n"
    "  --users N             user records in USERS.BBS (default 20)\n"
    "  --log-lines N         lines of RA.LOG (default 200)\n"
    "  --mailer-log-lines N  lines of the mailer log FD.LOG (default 60)\n"
    "  --message-areas N     records of MESSAGES.RA (default 10)\n"
    "  --messages N          messages in the Hudson base (default 0, at most 32767)\n"
    "  --deleted-messages PCT  gaps in the message numbers (default 20)\n"
    "  --seed N              seed of all content (default 1)\n"
    "  --today YYYY-MM-DD    the board's today (default: the current date)\n"
    "  --max-age DAYS        oldest upload, in days before today (default 120)\n"
    "  --header-lines N      header lines at the top of each listing (default 2)\n"
    "  --marked PCT          entries marked for deletion, files gone (default 8)\n"
    "  --offline PCT         entries marked offline, files gone (default 8)\n"
    "  --missing PCT         entries whose files are gone unmarked (default 8)\n"
    "  --multiline PCT       descriptions with line breaks (default 20)\n"
    "  --zip PCT             files that are ZIP archives (default 60)\n"
    "  --orphans N           unlisted files per area directory (default 1, at most 26)\n"
    "  --uploads             unlisted ZIP, ARJ and LZH uploads (made with zip, arj, jlha),\n"
    "                        plain files, FILES.BBS and listings.ctl in every area\n"
    "  --unnamed A           leave FILES.RA record A empty (repeatable)\n"
    "  --without-txt A       leave out TXT\\FDB<A>.TXT (repeatable)\n"
    "  --cdrom A             mark area A as on CD-ROM (repeatable)\n"
    "  --no-files            write the records without the files themselves\n"
    "  --enable KEYWORDS     enable tasks in the korva configuration (comma list)\n"
    "  --shared-msgbase      declare the message base shared in CONFIG.RA\n"
    "  --log-style N         CONFIG.RA log line form byte (default 0)\n"
    "  --no-config           do not write the korva configuration\n"
    "  --dos-programs        keep the configuration's own archivers and scanner\n"
    "                        (PKZIP.EXE, SCAN.EXE, ...) instead of Debian's\n"
    "  --scanner PROGRAM     the virus scanner setting (default clamscan)\n"
    "  --no-sysop-files      do not write KORVA.HDR, COMMENT.TXT, UPLOADS.TXT, ...\n"
    "  --control-files       write daily/weekly/monthly.ctl, MENSCR.CTL with its\n"
    "                        candidates and the logs of log slots 3 to 5\n"
    "  --replace             write into DIR even when it already holds files\n"
    "  --quiet               print nothing but errors\n"
    "  --help                show this text\n"
    "  --version             show the version\n"
    "\n"
    "Afterwards run korva with the printed environment, for example:\n"
    "  KORVA_DRIVE_C=DIR RA='C:\\RA' korva 'C:\\RA\\KORVA\\KORVA.CFG'\n";

const std::string_view kGeneratorVersion = "korvagen 2.10 (synthetic RemoteAccess 2.00 boards)\n";

namespace {

// The whole text must be an unsigned decimal number that fits 32 bits: "", "-1", "12x" and
// "4294967296" all fail. After a failure such as "12x" the leading 12 may already be in `out`, so
// callers must not use it.
bool parseNumber(std::string_view text, std::uint32_t& out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end;
}

bool parseDate(std::string_view text, DateTime& out) {
  std::uint32_t y = 0, m = 0, d = 0;
  // The fixed width comes first, so the positions cut out below exist; "2024-3-5" is refused for
  // its missing zeros.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  if (!parseNumber(text.substr(0, 4), y) || !parseNumber(text.substr(5, 2), m) ||
      !parseNumber(text.substr(8, 2), d))
    return false;
  if (m < 1 || m > 12 || d < 1 || d > 31) return false;
  // The time is set to noon, which also bounds uploads dated on the board's today. `out` is
  // written only once all checks have passed.
  out = DateTime{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d), 12, 0, 0, 0, 0};
  return true;
}

// The words of the command line, taken one at a time; an option takes its
// value from the word after it.
class Words {
 public:
  explicit Words(std::span<const std::string_view> words) : words_(words) {}

  [[nodiscard]] bool done() const { return at_ >= words_.size(); }
  // Call only while done() is false, as the position is not checked here.
  std::string_view take() { return words_[at_++]; }

  // Takes the next word as it stands, even one that begins with a dash. "--files --quiet"
  // therefore fails with a bad value for --files, instead of reading --quiet as an option.
  bool value(std::string_view& out) {
    if (done()) return false;
    out = take();
    return true;
  }
  bool number(std::uint32_t& out) {
    std::string_view v;
    return value(v) && parseNumber(v, out);
  }
  // `most` itself is allowed. A number above it has already been stored in `out` when this returns
  // false, which does no harm because the parse then gives up the whole request.
  bool number(std::uint32_t& out, std::uint32_t most) { return number(out) && out <= most; }
  bool percent(unsigned& out) {
    // Read into a local first, so the plan's field changes only for a value from 0 to 100.
    std::uint32_t v = 0;
    if (!number(v, 100)) return false;
    out = v;
    return true;
  }
  bool area(std::vector<std::uint32_t>& list) {
    std::uint32_t v = 0;
    if (!number(v)) return false;
    // Every use of the option adds one number, in the order given and with repeats kept.
    list.push_back(v);
    return true;
  }

  // A refusal of the option's own, in place of "bad or missing value".
  bool refuse(std::string message) {
    // Returns false so that a reader can pass the result straight on as its own failure.
    refusal_ = std::move(message);
    return false;
  }
  [[nodiscard]] const std::string& refusal() const { return refusal_; }

 private:
  std::span<const std::string_view> words_;
  std::size_t at_ = 0;
  // Empty while no option has given a message of its own; the parser then words a general one.
  std::string refusal_;
};

// --area-files A=N
bool readAreaFiles(Words& words, BoardPlan& plan) {
  std::string_view v;
  if (!words.value(v)) return false;
  // Split at the first equals sign: "3=50" gives area 3 fifty entries, while "3=5=0" fails because
  // "5=0" is not a number.
  const std::size_t eq = v.find('=');
  std::uint32_t area = 0, files = 0;
  if (eq == std::string_view::npos || !parseNumber(v.substr(0, eq), area) ||
      !parseNumber(v.substr(eq + 1), files))
    return false;
  // Giving the same area again replaces its earlier count.
  plan.filesInArea[area] = files;
  return true;
}

// --enable KEYWORDS: a comma list, in any letter case.
bool readEnabledTasks(Words& words, BoardPlan& plan) {
  std::string_view v;
  if (!words.value(v)) return false;
  // Each round cuts off the word before the next comma. Empty words are skipped, so "a,,b" and
  // "a,b," both give A and B, and an empty list enables nothing.
  while (!v.empty()) {
    const std::size_t comma = v.find(',');
    std::string word(v.substr(0, comma));
    // Upper case is set before the lookup, so both the stored keyword and the one in the refusal
    // are in capitals. Only the letters a to z are changed.
    for (char& c : word)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // An unknown keyword is refused during parsing, before anything is written to the board.
    if (!word.empty() && !canEnableTask(word)) return words.refuse("no task flag for keyword " + word);
    if (!word.empty()) plan.enabledTasks.push_back(word);
    v = comma == std::string_view::npos ? std::string_view() : v.substr(comma + 1);
  }
  return true;
}

bool readScanner(Words& words, BoardPlan& plan) {
  std::string_view v;
  // Accepts 1 to 40 characters; a longer or empty name is refused, not cut.
  if (!words.value(v) || v.empty() || v.size() > 40) return false;
  plan.virusScanner = std::string(v);
  return true;
}

// A number of at most `most` into a field of a narrower type.
template <class Number>
bool readNumber(Words& words, Number& out, std::uint32_t most = UINT32_MAX) {
  // Read at full width, so the limit is tested before the value is narrowed. For --log-style, 256
  // is refused against the limit of 255 and cannot wrap round to 0 in a one-byte field.
  std::uint32_t n = 0;
  const bool ok = words.number(n, most);
  out = static_cast<Number>(n);
  return ok;
}

// One option: its name and the step that reads it (and its value) into the
// request; false when the value is bad or missing.
struct Option {
  std::string_view name;
  // A plain function pointer, which the table's lambdas convert to because they capture nothing.
  bool (*read)(Words&, BoardRequest&);
};

// Names are compared whole, so the order of entries does not matter. Switches leave the Words
// argument unused and so take no following word. --help and --version are absent because the
// parser handles them before the lookup.
constexpr Option kOptions[] = {
    {"--areas", [](Words& w, BoardRequest& r) { return w.number(r.plan.areas); }},
    {"--files", [](Words& w, BoardRequest& r) { return w.number(r.plan.filesPerArea); }},
    {"--area-files", [](Words& w, BoardRequest& r) { return readAreaFiles(w, r.plan); }},
    {"--users", [](Words& w, BoardRequest& r) { return w.number(r.plan.users); }},
    {"--log-lines", [](Words& w, BoardRequest& r) { return w.number(r.plan.logLines); }},
    {"--mailer-log-lines", [](Words& w, BoardRequest& r) { return w.number(r.plan.mailerLogLines); }},
    {"--message-areas", [](Words& w, BoardRequest& r) { return w.number(r.plan.messageAreas); }},
    {"--messages", [](Words& w, BoardRequest& r) { return w.number(r.plan.hudsonMessages); }},
    {"--deleted-messages", [](Words& w, BoardRequest& r) { return w.percent(r.plan.deletedMessagePercent); }},
    {"--seed", [](Words& w, BoardRequest& r) { return w.number(r.plan.seed); }},
    {"--today",
     [](Words& w, BoardRequest& r) {
       std::string_view v;
       // Replaces the date that defaultRequest() put into the plan.
       return w.value(v) && parseDate(v, r.plan.today);
     }},
    {"--max-age", [](Words& w, BoardRequest& r) { return readNumber(w, r.plan.maxAgeDays); }},
    {"--header-lines", [](Words& w, BoardRequest& r) { return readNumber(w, r.plan.headerLines); }},
    {"--marked", [](Words& w, BoardRequest& r) { return w.percent(r.plan.markedPercent); }},
    {"--offline", [](Words& w, BoardRequest& r) { return w.percent(r.plan.offlinePercent); }},
    {"--missing", [](Words& w, BoardRequest& r) { return w.percent(r.plan.missingPercent); }},
    {"--multiline", [](Words& w, BoardRequest& r) { return w.percent(r.plan.multiLinePercent); }},
    {"--zip", [](Words& w, BoardRequest& r) { return w.percent(r.plan.zipPercent); }},
    {"--orphans", [](Words& w, BoardRequest& r) { return readNumber(w, r.plan.orphanFilesPerArea, 26); }},
    {"--uploads",
     [](Words&, BoardRequest& r) {
       r.plan.unlistedUploads = true;
       return true;
     }},
    {"--unnamed", [](Words& w, BoardRequest& r) { return w.area(r.plan.unnamedAreas); }},
    {"--without-txt", [](Words& w, BoardRequest& r) { return w.area(r.plan.areasWithoutTxt); }},
    {"--cdrom", [](Words& w, BoardRequest& r) { return w.area(r.plan.cdromAreas); }},
    {"--no-files",
     [](Words&, BoardRequest& r) {
       // The "no" switches clear a field instead of setting one. Records are still written, with
       // invented sizes and no CRC computed.
       r.plan.createFiles = false;
       return true;
     }},
    {"--enable", [](Words& w, BoardRequest& r) { return readEnabledTasks(w, r.plan); }},
    {"--shared-msgbase",
     [](Words&, BoardRequest& r) {
       r.plan.sharedMessageBase = true;
       return true;
     }},
    {"--log-style", [](Words& w, BoardRequest& r) { return readNumber(w, r.plan.logStyle, 255); }},
    {"--no-config",
     [](Words&, BoardRequest& r) {
       r.plan.writeKorvaConfig = false;
       return true;
     }},
    {"--dos-programs",
     [](Words&, BoardRequest& r) {
       // Undoes the choice made in defaultRequest().
       r.plan.linuxPrograms = false;
       return true;
     }},
    {"--scanner", [](Words& w, BoardRequest& r) { return readScanner(w, r.plan); }},
    {"--no-sysop-files",
     [](Words&, BoardRequest& r) {
       r.plan.sysopFiles = false;
       return true;
     }},
    {"--control-files",
     [](Words&, BoardRequest& r) {
       r.plan.maintenanceFiles = true;
       return true;
     }},
    {"--quiet",
     [](Words&, BoardRequest& r) {
       // Like --replace, this belongs to the request and not to the plan, since it does not change
       // the board's content.
       r.quiet = true;
       return true;
     }},
    {"--replace",
     [](Words&, BoardRequest& r) {
       r.replace = true;
       return true;
     }},
};

// Gives null for a name not in the table. The pointer stays valid for the whole run, as the table
// is static.
const Option* findOption(std::string_view name) {
  for (const Option& option : kOptions)
    if (option.name == name) return &option;
  return nullptr;
}

// The request of a command line without options: the board's today, only
// sample entries kept in the result, Debian's archivers and scanner.
BoardRequest defaultRequest(DateTime today) {
  // These values are in place before any option is read, so options can override them.
  BoardRequest request;
  request.plan.recordEntries = false;
  request.plan.today = today;
  request.plan.linuxPrograms = true;
  return request;
}

GeneratorCommand refused(std::string error) {
  // Starts from a fresh command, so nothing read before the bad word reaches the caller.
  GeneratorCommand command;
  command.action = GeneratorCommand::Action::kRefuse;
  command.error = std::move(error);
  return command;
}

GeneratorCommand shown(GeneratorCommand::Action action) {
  GeneratorCommand command;
  command.action = action;
  return command;
}

}  // namespace

GeneratorCommand parseGeneratorCommand(std::span<const std::string_view> args, DateTime today) {
  GeneratorCommand command;
  command.request = defaultRequest(today);
  // Refers into the command that is returned, so options write directly into the result.
  BoardRequest& request = command.request;
  Words words(args);
  while (!words.done()) {
    const std::string_view word = words.take();
    // Takes effect only when reached: "--bogus --help" is refused for --bogus, and "--files
    // --help" for a bad value, but whatever follows --help is never looked at.
    if (word == "--help" || word == "-h") return shown(GeneratorCommand::Action::kShowUsage);
    if (word == "--version") return shown(GeneratorCommand::Action::kShowVersion);
    if (const Option* option = findOption(word)) {
      // A message left by the reader itself wins over the general wording, which names the option.
      if (!option->read(words, request))
        return refused(words.refusal().empty() ? "bad or missing value for " + std::string(word)
                                               : words.refusal());
      continue;
    }
    // Reached only by words outside the table, so a dash here means an unknown option; a lone "-"
    // is refused too.
    if (!word.empty() && word[0] == '-') return refused("unknown option " + std::string(word));
    // A directory already filled in marks an earlier one, so a second is refused instead of
    // replacing it.
    if (!request.directory.empty()) return refused("more than one directory given");
    request.directory = std::string(word);
  }
  // Tested after the loop, because the directory may stand before, between or after the options.
  if (request.directory.empty()) return refused("no directory given");
  return command;
}

}  // namespace korva::fixture
