// A generated board run in-process with the real process runner and the
// Linux archiver table, for the tasks that archive what they write or keep
// (the listings, ARCLOG, BACKUP) and the control-file commands.  Archives
// are opened again with the real programs (openArchive).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "korva/program/run.h"
#include "platform/host_system.h"
#include "support/board_run.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "tools/linux_archivers.h"

namespace korva::external::testing {

namespace fs = std::filesystem;

inline fixture::BoardPlan maintenanceSpec() {
  auto spec = test::Board::smallPlan();
  spec.maintenanceFiles = true;
  return spec;
}

class ArchivingBoard {
 public:
  explicit ArchivingBoard(const fixture::BoardPlan& spec = maintenanceSpec()) : run(spec) {
    run.editConfiguration([](auto&, auto& r) {
      fixture::setLinuxArchivers(r);
      for (auto* type :
           {&r.allfilesArchiveType, &r.newfilesArchiveType, &r.logfileArchiveType, &r.backupArchiveType})
        type->assign("ZIP");
    });
  }

  int korva(std::vector<std::string> keywords) {
    const platform::Platform base = run.platform();
    platform::Platform p{base.files,       base.console, base.clock, base.random,
                         base.environment, processes,    base.stop};
    keywords.insert(keywords.begin(), run.configPath());
    return program::runKorva(p, test::boardRunTasks(), keywords);
  }

  [[nodiscard]] fs::path host(std::string_view dos) const { return run.hostPath(dos); }
  [[nodiscard]] std::vector<std::string> log() const { return run.korvaLogLines(); }
  [[nodiscard]] bool logHas(std::string_view text) const { return test::anyLineHas(log(), text); }

  test::BoardRun run;
  platform::HostProcessRunner processes;
};

// Unpacks the archive with the real program of its type into a fresh
// directory and returns the directory (empty when the program failed).
inline fs::path openArchive(const test::TempDir& scratch, const fs::path& archive, const std::string& type) {
  static int count = 0;
  const fs::path into = scratch.path() / ("open" + std::to_string(++count));
  fs::create_directories(into);
  const std::string a = "'" + archive.string() + "'";
  std::string command = "cd '" + into.string() + "' && ";
  if (type == "ZIP")
    command += "unzip -qq " + a;
  else if (type == "ARJ")
    command += "arj e -y " + a + " >/dev/null";
  else if (type == "LZH")
    command += "lha xqf " + a;
  else
    return {};
  return std::system(command.c_str()) == 0 ? into : fs::path{};
}

// The one file of an unpacked directory whose name matches without regard
// to case, as bytes; empty when there is none.
inline std::string memberText(const fs::path& dir, std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (dir.empty()) return {};
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string n = e.path().filename().string();
    for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (n == name) return test::readFileText(e.path());
  }
  return {};
}

}  // namespace korva::external::testing
