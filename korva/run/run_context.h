// The run context: the one object that every task of a korva run reaches.
// It is created at start-up and lives until the process ends; nothing else
// is carried from one task to the next.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/configuration.h"
#include "korva/radata/config_ra.h"
#include "korva/run/archiver_table.h"
#include "korva/run/korva_dat.h"
#include "platform/file_system.h"
#include "platform/platform.h"

namespace korva::run {

// Capacities of the run context's texts (they are counted strings in the
// original layout; longer values are cut at these lengths when set).
inline constexpr std::size_t kStartDirectoryCapacity = 50;
inline constexpr std::size_t kRaDirectoryCapacity = 60;
inline constexpr std::size_t kComspecCapacity = 50;
inline constexpr std::size_t kCommandLineCapacity = 255;

// State of the activity log (see activity_log.h).
struct ActivityLogState {
  bool open = false;
  std::string temporaryLogPath;  // startDirectory joined with "logtemp.<n>"
  // Held open (deny-none) for the whole run, so that another copy can see
  // that this run is alive and leaves its temporary files alone.
  std::unique_ptr<platform::File> temporaryLogHold;
  // Held while a line is written and while the log is opened or closed: a
  // run that must end at once finishes the log from another thread.
  std::timed_mutex writing;
  // The line form (CONFIG.RA's logStyle) of the last line written, for the
  // line of an end at once: CONFIG.RA is read while the log is open.
  std::uint8_t lineForm = 0;
};

struct RunContext {
  explicit RunContext(platform::Platform& host) : platform(host) {}
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  platform::Platform& platform;

  // Process exit code at a normal end; 1 after a virus alarm.
  std::uint8_t exitCode = 0;

  std::string startDirectory;       // "C:\RA" (no trailing backslash except "C:\")
  std::string raDirectory;          // RemoteAccess's system directory, ends in "\"
  std::string comspecPath;          // the command processor
  std::string commandLineText;      // every command-line word followed by one blank
  std::string operatingSystemLine;  // "Operating System: ..."

  // The configuration file as loaded, with the start-up replacements of
  // invalid paths (the file itself is never written).
  std::string configurationPath;
  ConfigurationHeader configurationHeader;
  ConfigurationRecord configuration;

  // CONFIG.RA, its message base and file database paths put into capitals
  // with a trailing backslash.
  radata::ConfigRaRecord configRa;

  // Number of FILES.RA records, at most 8 x areaMapBytes.
  std::uint16_t areaCount = 0;
  // systemPath + random name + ".FIL": one line per valid area.
  std::string validAreaListPath;
  // validAreas[n] is true when area n is on the valid-area list (index 0
  // unused).  Covers every record of FILES.RA, also those above areaCount.
  std::vector<bool> validAreas;
  // Held open for the run, so that another copy's clean-up leaves the list
  // alone.
  std::unique_ptr<platform::File> validAreaListHold;

  [[nodiscard]] bool isValidArea(std::size_t area) const {
    return area < validAreas.size() && validAreas[area];
  }

  KorvaDatRecord korvaDat;
  // KORVA.DAT as this run last read or wrote it: the fields where korvaDat
  // differs from it are the ones this run's tasks changed, and only those
  // are written back over what another run may have saved meanwhile.
  KorvaDatRecord korvaDatKnown;
  bool korvaDatLoaded = false;

  run::ArchiverTable archivers;

  ActivityLogState activityLog;

  // The random generator is seeded from the clock once per run, so that two
  // names drawn in the same second still differ.
  bool randomSeeded = false;

  // Convenience accessors of the host services.
  [[nodiscard]] platform::FileSystem& files() const { return platform.files; }
  [[nodiscard]] platform::Console& console() const { return platform.console; }
};

}  // namespace korva::run
