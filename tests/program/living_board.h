// A generated board run night after night in-process: the whole task
// table, the host's process runner (so the real zip, unzip, arj and lha
// run), a clock that the test moves from night to night, and a virus
// scanner of the tests' own (a script that finds a marker text in any file
// it is given, with errorlevel 1), so that alarms come without a virus
// database.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/configuration.h"
#include "korva/program/run.h"
#include "platform/fixed_system.h"
#include "platform/host_file_system.h"
#include "platform/host_system.h"
#include "platform/memory_console.h"
#include "support/board.h"
#include "support/board_run.h"
#include "support/file_bytes.h"
#include "tools/linux_archivers.h"
#include "tools/stored_zip.h"

namespace korva::test {

// The text the tests' scanner takes for a virus.
inline std::string virusMarker() { return std::string("KORVA-TEST-") + "VIRUS-MARKER"; }

inline std::string storedZip(const std::vector<fixture::ZipMember>& members) {
  auto bytes = fixture::makeStoredZip(members, 0x21000000);
  return std::string(bytes.begin(), bytes.end());
}

inline platform::DriveMap driveC(const std::filesystem::path& root) {
  platform::DriveMap drives;
  drives.map('C', root.string());
  return drives;
}

class LivingBoard {
 public:
  explicit LivingBoard(const fixture::BoardPlan& plan)
      : board_(plan), files_(driveC(board_.hostRoot())), clock_(plan.today) {
    env_.set("RA", "C:\\RA");
    env_.set("COMSPEC", "/bin/sh");
    const auto scanner = host("C:\\RA\\MARKSCAN");
    writeFileText(scanner,
                  "#!/bin/sh\n"
                  "for f in \"$@\"; do\n"
                  "  case \"$f\" in -*) continue;; esac\n"
                  "  if grep -rq '" +
                      virusMarker() +
                      "' \"$f\" 2>/dev/null; then exit 1; fi\n"
                      "done\n"
                      "exit 0\n");
    std::filesystem::permissions(scanner, std::filesystem::perms::owner_all);
    configure([](ConfigurationRecord& r) {
      fixture::setLinuxArchivers(r);
      r.virusScanner.assign("C:\\RA\\MARKSCAN");
      r.virusScannerParameters.assign("");
      r.rearchiveType.assign("ARJ");
      r.importDescriptionFiles = kYes;
    });
  }

  template <class Change>
  void configure(Change&& change) {
    auto loaded = loadConfiguration(files_, board_.generated().korvaConfig).orThrow("test:config");
    change(loaded.record);
    saveConfiguration(files_, board_.generated().korvaConfig, loaded.header, loaded.record);
  }

  // One run at the clock's time, with these keywords (none: configured mode).
  int run(const std::vector<std::string>& keywords = {}) {
    const auto before = std::filesystem::current_path();
    (void)files_.changeDirectory("C:\\");
    std::vector<std::string> words{board_.generated().korvaConfig};
    words.insert(words.end(), keywords.begin(), keywords.end());
    platform::Platform platform{files_, console_, clock_, random_, env_, processes_, stop_};
    const int code = program::runKorva(platform, boardRunTasks(), words);
    std::filesystem::current_path(before);
    return code;
  }

  // The korva log's lines that contain `text`, without their date and time.
  [[nodiscard]] std::vector<std::string> logLinesWith(std::string_view text) const {
    std::vector<std::string> out;
    const auto path = host(board_.generated().korvaLog);
    if (!std::filesystem::exists(path)) return out;
    for (const auto& line : readLines(path)) {
      if (line.find(text) == std::string::npos) continue;
      auto at = line.find(" KORVA ");
      out.push_back(at == std::string::npos ? line : line.substr(at + 7));
    }
    return out;
  }
  // Forgets the log so far (each night's lines are then the log's).
  void clearLog() const { std::filesystem::remove(host(board_.generated().korvaLog)); }

  // The paths a state file of 256-byte counted strings holds, in order.
  [[nodiscard]] std::vector<std::string> pathList(std::string_view name) const {
    std::vector<std::string> out;
    const auto path = host(board_.generated().systemPath + std::string(name));
    if (!std::filesystem::exists(path)) return out;
    const std::string bytes = readFileText(path);
    for (std::size_t at = 0; at + 256 <= bytes.size(); at += 256)
      out.push_back(bytes.substr(at + 1, static_cast<unsigned char>(bytes[at])));
    return out;
  }

  [[nodiscard]] const Board& board() const { return board_; }
  [[nodiscard]] std::filesystem::path area(unsigned n) const { return board_.area(n).hostPath; }
  [[nodiscard]] std::string areaDos(unsigned n) const { return board_.area(n).dosPath; }
  [[nodiscard]] std::filesystem::path host(std::string_view dos) const { return board_.host(dos); }
  platform::FixedClock& clock() { return clock_; }
  void nextNight() { clock_.advanceSeconds(24 * 3600); }

 private:
  Board board_;
  platform::HostFileSystem files_;
  platform::MemoryConsole console_;
  platform::FixedClock clock_;
  platform::FixedRandom random_;
  platform::FixedEnvironment env_;
  platform::HostProcessRunner processes_;
  platform::ManualStopSignal stop_;
};

}  // namespace korva::test
