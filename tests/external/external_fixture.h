// A run context on a small tree of its own, with the real host file system
// (drive C: on a temporary directory), the real process runner, a memory
// console and the activity log open, for the runner, archiver and scan
// tests.  Layout: C:\RA\ system directory, C:\WORK\ work directory,
// C:\FILES\ a file area's directory; the Linux archiver table.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/configuration.h"
#include "korva/run/activity_log.h"
#include "korva/run/archiver_table.h"
#include "korva/run/run_context.h"
#include "platform/fixed_system.h"
#include "platform/host_file_system.h"
#include "platform/host_system.h"
#include "platform/memory_console.h"
#include "platform/platform.h"
#include "support/temp_dir.h"
#include "tools/linux_archivers.h"

namespace korva::external::testing {

namespace fs = std::filesystem;

inline platform::DriveMap driveC(const fs::path& root) {
  platform::DriveMap drives;
  drives.map('C', root.string());
  return drives;
}

class ExternalFixture {
 public:
  ExternalFixture()
      : before_(fs::current_path()),
        root_(dir_.path() / "c"),
        made_(makeTree(root_)),
        files_(driveC(root_)),
        platform_{files_, console_, clock_, random_, env_, processes_, stop_},
        ctx_(std::make_unique<run::RunContext>(platform_)) {
    (void)files_.changeDirectory("C:\\");
    run::RunContext& c = *ctx_;
    c.startDirectory = "C:\\";
    c.configuration = defaultConfiguration();
    c.configuration.systemPath.assign("C:\\RA\\");
    c.configuration.workDirectory.assign("C:\\WORK\\");
    c.configuration.postArea = 1;
    fixture::setLinuxArchivers(c.configuration);
    c.archivers = run::buildArchiverTable(c.configuration);
    c.configRa.sysopName.assign("Sysop Name");
    run::openActivityLog(c);
  }
  ~ExternalFixture() {
    std::error_code ec;
    fs::current_path(before_, ec);
  }
  ExternalFixture(const ExternalFixture&) = delete;
  ExternalFixture& operator=(const ExternalFixture&) = delete;

  run::RunContext& ctx() { return *ctx_; }
  platform::MemoryConsole& console() { return console_; }
  platform::FixedEnvironment& env() { return env_; }
  // Rebuilds the archiver table after a change of the configuration.
  void rebuildTable() { ctx_->archivers = run::buildArchiverTable(ctx_->configuration); }

  [[nodiscard]] const fs::path& root() const { return root_; }
  [[nodiscard]] fs::path host(std::string_view dos) const {
    std::string rest(dos.substr(3));
    for (char& ch : rest)
      if (ch == '\\') ch = '/';
    return root_ / rest;
  }
  // The temporary activity log's lines (without their date and time).
  [[nodiscard]] std::vector<std::string> log() const {
    std::vector<std::string> lines;
    std::ifstream in(host(ctx_->activityLog.temporaryLogPath));
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("> ", 0) != 0) continue;
      auto korva = line.find(" KORVA ");
      lines.push_back(korva == std::string::npos ? line : line.substr(korva + 7));
    }
    return lines;
  }
  [[nodiscard]] bool logHas(std::string_view text) const {
    for (const auto& l : log())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // Entries of the work directory (private directories left behind).
  [[nodiscard]] std::vector<std::string> workEntries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root_ / "WORK"))
      names.push_back(e.path().filename().string());
    return names;
  }

 private:
  static bool makeTree(const fs::path& root) {
    for (const char* d : {"RA", "WORK", "FILES"}) fs::create_directories(root / d);
    return true;
  }

  fs::path before_;
  test::TempDir dir_{"korvaext"};
  fs::path root_;
  bool made_;
  platform::HostFileSystem files_;
  platform::MemoryConsole console_;
  platform::FixedClock clock_;
  platform::FixedRandom random_;
  platform::FixedEnvironment env_;
  platform::HostProcessRunner processes_;
  platform::ManualStopSignal stop_;
  platform::Platform platform_;
  std::unique_ptr<run::RunContext> ctx_;
};

inline void writeFile(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs a shell line for setting up a test (building hostile archives); the
// test fails when it does not return 0.
inline int shell(const std::string& line) { return std::system(line.c_str()); }

}  // namespace korva::external::testing
