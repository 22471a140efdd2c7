// The journal of one dated archive of ARCLOG or BACKUP, a file in the system
// directory (KORVAAL<i>.JNL for log slot i, KORVABAK.JNL for the user files)
// that names the daily archive about to be made.  It is on the disk before
// the archiver runs and is held open while the task works on that archive;
// it goes once the archive is settled: the log deleted when asked, the daily
// archive added to the monthly one.  A journal that no live copy holds is a
// dead run's, and the next run of the task settles its archive before it
// picks a free name:
//
//   - an archive that the archiver cannot read (a kill while it wrote, a
//     power loss before it was on the disk) is removed, so that the day's
//     log is archived under the same name again and not under the next
//     digit;
//   - a readable one is taken as made: the log it holds whole is deleted
//     when that is asked for, and it is added to the monthly archive (and
//     then deleted, when asked) as the dead run would have done.
//
// Only the archive a journal names is ever removed: its name was free when
// the journal was written, so no other program's file is touched.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace korva::run {
struct RunContext;
}

namespace korva::external {

// What the task does with a daily archive once it is made, for the
// recovery to do the same.
struct DailyArchivePlan {
  std::string_view tag;       // "(ARCLOG)" or "(BACKUP)"
  std::string journal;        // the journal's DOS path
  std::string directory;      // where the daily archives of this slot lie
  std::string source;         // the log file ("" for BACKUP)
  bool deleteSource = false;  // deleteLogfilesAfterArchive
  bool monthly = false;       // monthlyLogArchive / monthlyUserFileArchive
  std::string monthlyType;    // the archive type of the daily and the monthly archives
  bool deleteDaily = false;   // deleteDailyLogArchives / deleteDailyUserFileArchives
};

// The journal of a daily archive being made; the caller ends it with
// settled() once the archive's work is done.  A run that dies leaves it.
class DailyArchiveJournal {
 public:
  DailyArchiveJournal(run::RunContext& ctx, const DailyArchivePlan& plan, const std::string& daily);
  DailyArchiveJournal(const DailyArchiveJournal&) = delete;
  DailyArchiveJournal& operator=(const DailyArchiveJournal&) = delete;
  ~DailyArchiveJournal() = default;

  // The log and the daily archive are as they are to stay: what was removed
  // is made durable and the journal goes.
  void settled();

 private:
  run::RunContext& ctx_;
  const DailyArchivePlan& plan_;
  std::string daily_;
  std::unique_ptr<platform::File> hold_;
};

// Adds the daily archive to the monthly one and, when asked and the monthly
// archive took it, deletes the daily archive; logs the "added to" line.
void collectMonthly(run::RunContext& ctx, std::string_view tag, const std::string& daily,
                    std::string_view type, bool deleteDaily);

// Settles the archive of a journal that a dead run left (see above).
void settleInterruptedArchive(run::RunContext& ctx, const DailyArchivePlan& plan);

}  // namespace korva::external
