// korvagen: writes a synthetic RemoteAccess 2.00 board for demos, tests and
// benchmarks.  See docs/fixture-generator.md.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/local_time.h"
#include "tools/board_generator.h"
#include "tools/korva_config_writer.h"

namespace {

using korva::fixture::BoardPlan;

constexpr std::string_view kUsage =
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

bool parseNumber(std::string_view text, std::uint32_t& out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end;
}

bool parseDate(std::string_view text, korva::DateTime& out) {
  std::uint32_t y = 0, m = 0, d = 0;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  if (!parseNumber(text.substr(0, 4), y) || !parseNumber(text.substr(5, 2), m) ||
      !parseNumber(text.substr(8, 2), d))
    return false;
  if (m < 1 || m > 12 || d < 1 || d > 31) return false;
  out = korva::DateTime{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d), 12, 0, 0, 0, 0};
  return true;
}

korva::DateTime currentDate() { return korva::platform::localDateTime(std::time(nullptr)); }

int usageError(const std::string& message) {
  std::cerr << "korvagen: " << message << "\nTry 'korvagen --help'.\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  BoardPlan spec;
  spec.recordEntries = false;
  spec.today = currentDate();
  spec.linuxPrograms = true;
  std::string dir;
  bool quiet = false;
  bool replace = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (a == "--version") {
      std::cout << "korvagen 2.10 (synthetic RemoteAccess 2.00 boards)\n";
      return 0;
    }
    auto value = [&](std::string_view& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    auto number = [&](std::uint32_t& out) {
      std::string_view v;
      return value(v) && parseNumber(v, out);
    };
    auto percent = [&](unsigned& out) {
      std::uint32_t v = 0;
      if (!number(v) || v > 100) return false;
      out = v;
      return true;
    };
    auto areaList = [&](std::vector<std::uint32_t>& list) {
      std::uint32_t v = 0;
      if (!number(v)) return false;
      list.push_back(v);
      return true;
    };
    bool ok = true;
    std::string_view v;
    if (a == "--areas")
      ok = number(spec.areas);
    else if (a == "--files")
      ok = number(spec.filesPerArea);
    else if (a == "--area-files") {
      ok = value(v);
      const std::size_t eq = ok ? v.find('=') : std::string_view::npos;
      std::uint32_t area = 0, files = 0;
      ok = eq != std::string_view::npos && parseNumber(v.substr(0, eq), area) &&
           parseNumber(v.substr(eq + 1), files);
      if (ok) spec.filesInArea[area] = files;
    } else if (a == "--users")
      ok = number(spec.users);
    else if (a == "--log-lines")
      ok = number(spec.logLines);
    else if (a == "--mailer-log-lines")
      ok = number(spec.mailerLogLines);
    else if (a == "--message-areas")
      ok = number(spec.messageAreas);
    else if (a == "--messages")
      ok = number(spec.hudsonMessages);
    else if (a == "--deleted-messages")
      ok = percent(spec.deletedMessagePercent);
    else if (a == "--seed")
      ok = number(spec.seed);
    else if (a == "--today")
      ok = value(v) && parseDate(v, spec.today);
    else if (a == "--max-age") {
      std::uint32_t days = 0;
      ok = number(days);
      spec.maxAgeDays = days;
    } else if (a == "--header-lines") {
      std::uint32_t n = 0;
      ok = number(n);
      spec.headerLines = n;
    } else if (a == "--marked")
      ok = percent(spec.markedPercent);
    else if (a == "--offline")
      ok = percent(spec.offlinePercent);
    else if (a == "--missing")
      ok = percent(spec.missingPercent);
    else if (a == "--multiline")
      ok = percent(spec.multiLinePercent);
    else if (a == "--zip")
      ok = percent(spec.zipPercent);
    else if (a == "--orphans") {
      std::uint32_t n = 0;
      ok = number(n) && n <= 26;
      spec.orphanFilesPerArea = n;
    } else if (a == "--uploads")
      spec.unlistedUploads = true;
    else if (a == "--unnamed")
      ok = areaList(spec.unnamedAreas);
    else if (a == "--without-txt")
      ok = areaList(spec.areasWithoutTxt);
    else if (a == "--cdrom")
      ok = areaList(spec.cdromAreas);
    else if (a == "--no-files")
      spec.createFiles = false;
    else if (a == "--enable") {
      ok = value(v);
      while (ok && !v.empty()) {
        const std::size_t comma = v.find(',');
        std::string word(v.substr(0, comma));
        for (char& c : word)
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!word.empty() && !korva::fixture::canEnableTask(word))
          return usageError("no task flag for keyword " + word);
        if (!word.empty()) spec.enabledTasks.push_back(word);
        v = comma == std::string_view::npos ? std::string_view() : v.substr(comma + 1);
      }
    } else if (a == "--shared-msgbase")
      spec.sharedMessageBase = true;
    else if (a == "--log-style") {
      std::uint32_t n = 0;
      ok = number(n) && n <= 255;
      spec.logStyle = static_cast<std::uint8_t>(n);
    } else if (a == "--no-config")
      spec.writeKorvaConfig = false;
    else if (a == "--dos-programs")
      spec.linuxPrograms = false;
    else if (a == "--scanner") {
      std::string_view v;
      ok = value(v) && !v.empty() && v.size() <= 40;
      if (ok) spec.virusScanner = std::string(v);
    } else if (a == "--no-sysop-files")
      spec.sysopFiles = false;
    else if (a == "--control-files")
      spec.maintenanceFiles = true;
    else if (a == "--quiet")
      quiet = true;
    else if (a == "--replace")
      replace = true;
    else if (!a.empty() && a[0] == '-')
      return usageError("unknown option " + std::string(a));
    else if (dir.empty())
      dir = std::string(a);
    else
      return usageError("more than one directory given");
    if (!ok) return usageError("bad or missing value for " + std::string(a));
  }
  if (dir.empty()) return usageError("no directory given");

  // The board's files replace any of the same names, so a directory that
  // already holds files (a real board, mapped as a drive) is only written
  // when that is asked for.
  {
    std::error_code ec;
    const bool holdsFiles = std::filesystem::is_directory(dir, ec) && !std::filesystem::is_empty(dir, ec);
    if ((holdsFiles || (std::filesystem::exists(dir, ec) && !std::filesystem::is_directory(dir, ec))) &&
        !replace) {
      std::cerr << "korvagen: " << dir
                << " already holds files; give a new or empty directory, or --replace to write over them\n";
      return 2;
    }
  }

  try {
    const korva::fixture::GeneratedBoard board = korva::fixture::generateBoard(dir, spec);
    if (!quiet) {
      std::uint64_t records = 0;
      for (const auto& area : board.areas) records += area.records;
      std::cout << "Board written to " << board.hostRoot.string() << ": " << board.areas.size()
                << " file areas, " << records << " file database records, " << spec.users << " users, "
                << board.raLogLineCount << " RA.LOG lines\n";
      if (board.hudsonMessages > 0)
        std::cout << "Hudson message base: " << board.hudsonMessages << " messages, highest number "
                  << board.highMessage << "\n";
      for (const auto& [name, val] : board.env) std::cout << "export " << name << "='" << val << "'\n";
      if (spec.writeKorvaConfig) std::cout << "korva '" << board.korvaConfig << "'\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "korvagen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
