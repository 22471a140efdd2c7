// ARCLOG and BACKUP dying anywhere, by a kill or a power loss, with the real
// archivers: the next run leaves no unreadable archive of the day, adds the
// day's archive to the monthly one, and does not archive the day again under
// the next digit.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "external/archiving_board.h"
#include "platform/fault_injecting_file_system.h"
#include "support/watched_programs.h"

namespace korva::external::testing {
namespace {

constexpr const char* kRaLog = "C:\\RA\\RA.LOG";
constexpr const char* kRaLogs = "C:\\RA\\RALOGS\\";
constexpr const char* kBackups = "C:\\RA\\BACKUPS\\";
constexpr const char* kSystem = "C:\\RA\\KORVA\\";

std::set<std::string> namesIn(const fs::path& directory) {
  std::set<std::string> out;
  if (!fs::exists(directory)) return out;
  for (const auto& entry : fs::directory_iterator(directory)) out.insert(entry.path().filename().string());
  return out;
}

struct SweepCase {
  const char* keyword;
  std::size_t loss;  // index into kEveryLoss
};

class InterruptedArchives : public ::testing::TestWithParam<SweepCase> {};

TEST_P(InterruptedArchives, TheNextRunAddsTheDayToTheMonthOnceAndLeavesNoUnreadableArchive) {
  const SweepCase c = GetParam();
  const bool arclog = std::string(c.keyword) == "ARCLOG";
  ArchivingBoard b;
  b.run.editConfiguration([](auto&, auto& r) {
    for (std::size_t i = 1; i < r.logfiles.size(); ++i) r.logfiles[i].path.assign("NOT USED");
    r.deleteLogfilesAfterArchive = kYes;
    r.monthlyLogArchive = 1;
    r.deleteDailyLogArchives = kYes;
    r.monthlyUserFileArchive = 1;
    r.deleteDailyUserFileArchives = kYes;
  });
  const std::string log = test::readFileText(b.host(kRaLog));
  const std::string users = test::readFileText(b.host("C:\\RA\\MSGBASE\\USERS.BBS"));
  const fs::path archives = b.host(arclog ? kRaLogs : kBackups);
  const std::string daily = arclog ? "RA010597.ZIP" : "UF010597.ZIP";
  const std::string monthly = arclog ? "RA0197.ZIP" : "UF0197.ZIP";
  const auto forgetDeadRunsLogs = [&] {
    // The crashed runs' temporary logs: their holds stay with this process,
    // where a killed process's would go with it.
    for (const auto& entry : fs::directory_iterator(b.run.board.hostRoot()))
      if (entry.path().filename().string().rfind("logtemp.", 0) == 0) fs::remove(entry.path());
  };
  const auto prepare = [&] {
    forgetDeadRunsLogs();
    fs::remove_all(archives);
    fs::create_directories(archives);
    test::writeFileText(b.host(kRaLog), log);
    // The journals, and what crashed runs left for a later start to clear
    // (temporaries of copies, valid-area lists): each crash point would
    // otherwise fall one operation later in the next attempt too.
    for (const auto& name : namesIn(b.host(kSystem)))
      if (name.rfind("KORVAAL", 0) == 0 || name.rfind("KORVABAK", 0) == 0 || name.rfind("KC", 0) == 0 ||
          name.ends_with(".FIL"))
        fs::remove(b.host(kSystem) / name);
  };
  test::WatchedPrograms archivers({kRaLogs, kBackups, b.run.board.generated().workDirectory});
  platform::HostProcessRunner plain;
  test::TempDir scratch;

  // The operation at which the task begins to change the disk (its journal):
  // a crash before it leaves nothing of the task, which the next run does
  // from the start.
  std::uint64_t taskBegins = 0;
  // And the one at which it has settled its archive (its journal goes): a
  // crash after it leaves the task's work done, with nothing for the next
  // run to settle.
  std::uint64_t taskEnds = 0;
  {
    prepare();
    platform::FaultInjectingFileSystem counting(b.run.files());
    ASSERT_EQ(b.run.runWords({b.run.configPath(), c.keyword}, counting, plain), 0);
    const auto& journal = counting.journal();
    for (std::size_t i = 0; i < journal.size() && taskBegins == 0; ++i)
      if (journal[i].find(arclog ? "KORVAAL1" : "KORVABAK") != std::string::npos) taskBegins = i + 1;
    ASSERT_GT(taskBegins, 0u);
    for (std::size_t i = 0; i < journal.size(); ++i)
      if (journal[i].find(arclog ? "remove C:\\RA\\KORVA\\KORVAAL1.JNL"
                                 : "remove C:\\RA\\KORVA\\KORVABAK.JNL") != std::string::npos)
        taskEnds = i + 2;  // and the sync after it
    ASSERT_GT(taskEnds, taskBegins);
  }

  int crashes = 0;
  (void)platform::sweepCrashPoints(
      b.run.files(),
      {.prepare = prepare,
       .run =
           [&](platform::FileSystem& files) {
             auto& injecting = dynamic_cast<platform::FaultInjectingFileSystem&>(files);
             archivers.watchFor(&injecting);
             (void)b.run.runWords({b.run.configPath(), c.keyword}, files, archivers);
             archivers.watchFor(nullptr);
             if (injecting.crashed()) throw platform::SimulatedCrash(0, "korva ended after the crash");
           },
       .check =
           [&](const platform::CrashPoint& point) {
             SCOPED_TRACE(point.describe());
             archivers.watchFor(nullptr);
             if (point != 0) ++crashes;
             if (point != 0 && point < taskBegins) {
               EXPECT_TRUE(namesIn(archives).empty());
               if (arclog) {
                 EXPECT_EQ(test::readFileText(b.host(kRaLog)), log);
               }
               return;
             }
             // The next run of the task.
             if (point == 0 || point <= taskEnds) {
               forgetDeadRunsLogs();
               b.run.files().forgetCachedNames();
               ASSERT_EQ(b.run.runWords({b.run.configPath(), c.keyword}, b.run.files(), plain), 0)
                   << b.run.korvaLog();
             }
             // One monthly archive, no daily one left (they are deleted once
             // the monthly archive holds them), none under another digit.
             EXPECT_EQ(namesIn(archives), std::set<std::string>{monthly});
             // What the archives hold, at every third point.
             if (point % 3 != 0) return;
             const auto month = openArchive(scratch, archives / monthly, "ZIP");
             ASSERT_FALSE(month.empty()) << monthly << " cannot be read";
             const auto day = memberText(month, daily);
             ASSERT_FALSE(day.empty()) << monthly << " does not hold " << daily;
             test::writeFileText(scratch.path() / "day.zip", day);
             const auto opened = openArchive(scratch, scratch.path() / "day.zip", "ZIP");
             if (arclog) {
               EXPECT_EQ(memberText(opened, "RA.LOG"), log);
               EXPECT_FALSE(fs::exists(b.host(kRaLog))) << "the log was archived and is to go";
             } else {
               EXPECT_EQ(memberText(opened, "USERS.BBS"), users);
             }
             for (const auto& name : namesIn(b.host(kSystem)))
               EXPECT_TRUE(name.rfind("KORVAAL", 0) != 0 && name.rfind("KORVABAK", 0) != 0)
                   << name << " left";
           },
       .limit = 3000,
       .losses = {platform::kEveryLoss[c.loss]}});
  EXPECT_GT(crashes, 20);
}

INSTANTIATE_TEST_SUITE_P(EveryLoss, InterruptedArchives,
                         ::testing::Values(SweepCase{"ARCLOG", 0}, SweepCase{"ARCLOG", 1},
                                           SweepCase{"ARCLOG", 2}, SweepCase{"ARCLOG", 3},
                                           SweepCase{"BACKUP", 0}, SweepCase{"BACKUP", 1},
                                           SweepCase{"BACKUP", 2}, SweepCase{"BACKUP", 3}),
                         [](const auto& info) {
                           return std::string(info.param.keyword) + std::to_string(info.param.loss);
                         });

}  // namespace
}  // namespace korva::external::testing
