// A korva run in-process on a generated board with the real process runner,
// the Linux archiver table and ClamAV with a one-line signature database
// of the tests' own (no downloaded databases): the test file's marker text
// is the signature.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/configuration.h"
#include "external/external_fixture.h"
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

namespace korva::external::testing {

// The standard anti-virus test file, put together here so that this source
// is not itself a test file.
inline std::string eicar() {
  return std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$") + "EICAR-STANDARD-" + "ANTIVIRUS-" + "TEST-FILE!$H+H*";
}

inline std::string hexOf(std::string_view text) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

inline std::string zipOf(const std::vector<fixture::ZipMember>& members) {
  auto bytes = fixture::makeStoredZip(members, 0x21000000);
  return std::string(bytes.begin(), bytes.end());
}

class ScanBoard {
 public:
  ScanBoard() : board_(spec()), files_(driveC(board_.hostRoot())), clock_(board_.plan().today) {
    env_.set("RA", "C:\\RA");
    // The settings hold 40 characters, too few for a temporary directory's
    // path: clamscan is started through a script that names the database.
    const auto database = board_.hostRoot() / "TEST.NDB";
    writeFile(database,
              "KorvaTest.Marker:0:*:" + hexOf(std::string("EICAR-STANDARD-") + "ANTIVIRUS-") + "\n");
    const auto scanner = host("C:\\RA\\CLAMSCAN");
    writeFile(scanner, "#!/bin/sh\nexec clamscan -d '" + database.string() + "' \"$@\"\n");
    std::filesystem::permissions(scanner, std::filesystem::perms::owner_all);
    configure([&](ConfigurationRecord& r) {
      fixture::setLinuxArchivers(r);
      fixture::setClamavScanner(r);
      r.virusScanner.assign("C:\\RA\\CLAMSCAN");
      // The nested archives must be unpacked by korva itself to be found.
      r.virusScannerParameters.assign("--no-summary -i --scan-archive=no");
    });
  }

  static fixture::BoardPlan spec() {
    auto s = test::Board::smallPlan();
    s.areas = 2;
    s.zipPercent = 0;
    s.orphanFilesPerArea = 0;
    return s;
  }

  template <class Change>
  void configure(Change&& change) {
    auto loaded = loadConfiguration(files_, board_.generated().korvaConfig).orThrow("test:config");
    change(loaded.record);
    saveConfiguration(files_, board_.generated().korvaConfig, loaded.header, loaded.record);
  }

  int run(const std::vector<std::string>& keywords) {
    const auto before = std::filesystem::current_path();
    (void)files_.changeDirectory("C:\\");
    std::vector<std::string> words{board_.generated().korvaConfig};
    words.insert(words.end(), keywords.begin(), keywords.end());
    platform::Platform platform{files_, console_, clock_, random_, env_, processes_, stop_};
    const int code = program::runKorva(platform, test::boardRunTasks(), words);
    std::filesystem::current_path(before);
    return code;
  }

  // The korva log's lines that contain `text`, without their date and time.
  [[nodiscard]] std::vector<std::string> logLinesWith(std::string_view text) const {
    std::vector<std::string> out;
    const auto path = board_.host(board_.generated().korvaLog);
    if (!std::filesystem::exists(path)) return out;
    for (const auto& line : test::readLines(path)) {
      if (line.find(text) == std::string::npos) continue;
      auto at = line.find(" KORVA ");
      out.push_back(at == std::string::npos ? line : line.substr(at + 7));
    }
    return out;
  }

  [[nodiscard]] const test::Board& board() const { return board_; }
  [[nodiscard]] std::filesystem::path area(unsigned n) const { return board_.area(n).hostPath; }
  [[nodiscard]] std::string areaDos(unsigned n) const { return board_.area(n).dosPath; }
  [[nodiscard]] std::filesystem::path host(std::string_view dos) const { return board_.host(dos); }
  platform::FixedEnvironment& env() { return env_; }
  platform::FixedClock& clock() { return clock_; }

  // The paths that KORVA.SCN holds, in order.
  [[nodiscard]] std::vector<std::string> scanList() const {
    std::vector<std::string> out;
    const std::string bytes = readFile(host(board_.generated().systemPath + "KORVA.SCN"));
    for (std::size_t at = 0; at + 256 <= bytes.size(); at += 256)
      out.push_back(bytes.substr(at + 1, static_cast<unsigned char>(bytes[at])));
    return out;
  }
  [[nodiscard]] bool workDirectoryEmpty() const {
    return std::filesystem::is_empty(host(board_.generated().workDirectory));
  }

 private:
  test::Board board_;
  platform::HostFileSystem files_;
  platform::MemoryConsole console_;
  platform::FixedClock clock_;
  platform::FixedRandom random_;
  platform::FixedEnvironment env_;
  platform::HostProcessRunner processes_;
  platform::ManualStopSignal stop_;
};

}  // namespace korva::external::testing
