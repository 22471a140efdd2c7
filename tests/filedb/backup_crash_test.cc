// BAK stopped at every disk operation in turn: after the next start's
// recovery an area's backup set is wholly the earlier one or wholly the new
// one, never the files of two generations.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "area_fixture.h"
#include "korva/filedb/area_backups.h"
#include "korva/radata/file_database.h"
#include "platform/fault_injecting_file_system.h"
#include "support/board_run.h"

namespace korva::filedb {
namespace {

// Interrupts the backup of one area at chosen disk operations and compares the .BAK files byte for
// byte with two reference sets. Each test runs BAK for the earlier set, then KILLHEAD to change
// the live files before backing up again. The crash test calls backupAreaFiles directly, restores
// the starting state before each try and runs recovery after it, then leaves one more interrupted
// backup for a whole program run to finish. The full-disk test sends a whole BAK run through a
// wrapper that fails one file's writes.
constexpr const char* kFileBase = "C:\\RA\\FDB\\";
// The order is shared: readSet fills a FileSet in it, writeSet reads it back by index, and live[0]
// below means HDR.
const std::vector<std::string> kKinds = {"HDR", "IDX", "TXT"};

using FileSet = std::vector<std::vector<std::uint8_t>>;

// With "HDR" and ".BAK" this gives C:\RA\FDB\HDR\FDB1.BAK. The area number is fixed at 1, so the
// tests set up a single area.
std::string backupPath(const std::string& kind, const std::string& extension) {
  return std::string(kFileBase) + kind + "\\FDB1" + extension;
}

FileSet readSet(const test::Board& board, const std::string& extension) {
  FileSet set;
  for (const auto& kind : kKinds) set.push_back(test::readFileBytes(board.host(backupPath(kind, extension))));
  return set;
}

// The set needs an entry for each kind, because set[k] is not bounds-checked.
void writeSet(const test::Board& board, const std::string& extension, const FileSet& set) {
  for (std::size_t k = 0; k < kKinds.size(); ++k)
    test::writeFileBytes(board.host(backupPath(kKinds[k], extension)), set[k]);
}

TEST(BackupCrash, BackupSetIsWhollyOldOrWhollyNewAfterRecovery) {
  auto s = test::Board::smallPlan();
  s.areas = 1;
  test::Board board(s);
  test::BoardRun run(board, board.plan().today);
  ASSERT_EQ(run.run({"BAK"}), 0);
  const FileSet oldBackup = readSet(board, ".BAK");
  ASSERT_EQ(run.run({"KILLHEAD"}), 0);
  FileSet live;
  for (const auto& kind : kKinds) live.push_back(test::readFileBytes(board.fdbFile(kind, 1)));
  // One differing file makes the two sets unequal; if they were equal, the sweep could not tell
  // old from new.
  ASSERT_NE(live[0], oldBackup[0]);

  int sawNew = 0;
  (void)platform::sweepCrashPoints(
      run.files(), {.prepare =
                        [&] {
                          // An earlier try may have replaced the .BAK files or left work files
                          // behind. The live files are not restored, so they must still match the
                          // bytes captured in `live`.
                          writeSet(board, ".BAK", oldBackup);
                          for (const auto& kind : kKinds)
                            for (const char* leftover : {".BK$", ".BKJ"})
                              std::filesystem::remove(board.host(backupPath(kind, leftover)));
                        },
                    .run =
                        [&](platform::FileSystem& crashing) {
                          // Only the backup goes through the crashing file system; the recovery in
                          // the check uses run.files(), as a fresh start would.
                          const radata::FileDatabaseSite site{crashing, kFileBase, "C:\\RA\\FILES.RA",
                                                              "C:\\KORVA\\KORVA.FIL"};
                          backupAreaFiles(site, 1, [](std::string_view) {});
                        },
                    .check =
                        [&](std::uint64_t crashAt) {
                          SCOPED_TRACE("crash at operation " + std::to_string(crashAt));
                          std::vector<std::string> log;
                          (void)recoverInterruptedBackups(
                              run.files(), kFileBase, [&](std::string_view line) { log.emplace_back(line); });
                          const FileSet now = readSet(board, ".BAK");
                          // Whole sets are compared, so a new HDR beside an old TXT that differs
                          // from the live one equals neither set and fails.
                          if (now == live) {
                            ++sawNew;
                          } else {
                            EXPECT_EQ(now, oldBackup) << "a backup set of two generations";
                          }
                          EXPECT_FALSE(std::filesystem::exists(board.host(backupPath("HDR", ".BKJ"))));
                        },
                    .limit = 199,
                    .crashedWrite = platform::CrashedWrite::kFirstHalfWritten});
  // Without this, a recovery that fell back to the old set every time would pass the sweep.
  EXPECT_GT(sawNew, 1);  // crashes after the mark are rolled forward

  // The start of a korva run does the recovery, with its log line.
  writeSet(board, ".BAK", oldBackup);
  struct DiesAtSecondRename : platform::FileSystemWrapper {
    using FileSystemWrapper::FileSystemWrapper;
    int renames = 0;
    platform::DosStatus rename(std::string_view from, std::string_view to) override {
      // Throws before forwarding, so the first rename has reached the board's disk and the second
      // has not.
      if (++renames == 2) throw platform::SimulatedCrash(renames, "rename " + std::string(from));
      return inner().rename(from, to);
    }
  };
  DiesAtSecondRename dying(run.files());
  const radata::FileDatabaseSite dyingSite{dying, kFileBase, "C:\\RA\\FILES.RA", "C:\\KORVA\\KORVA.FIL"};
  EXPECT_THROW(backupAreaFiles(dyingSite, 1, [](std::string_view) {}), platform::SimulatedCrash);
  // This run uses the plain file system, not `dying`, and finds the half-renamed set on disk.
  ASSERT_EQ(run.run({"NOTHING"}), 0);
  EXPECT_EQ(readSet(board, ".BAK"), live);
  EXPECT_THAT(run.logLinesWith("Area #1"),
              ::testing::Contains(
                  ::testing::HasSubstr("! Area #1: interrupted backup of the file database completed")));
}

// A disk that fills up while the description file is copied.
struct FullDiskForBackups : platform::FileSystemWrapper {
  using FileSystemWrapper::FileSystemWrapper;
  struct FillingFile : platform::FileWrapper {
    using FileWrapper::FileWrapper;
    // Bytes left for this one file. Writes of 30 and then 20 bytes leave 10 after the first; the
    // second stores those 10 and returns kDiskWrite. A write that fits exactly still succeeds.
    std::uint64_t room = 40;
    platform::DosStatus write(std::span<const std::uint8_t> buf) override {
      if (buf.size() > room) {
        (void)FileWrapper::write(buf.first(room));
        // Keeps the disk full, so a later non-empty write fails too.
        room = 0;
        return platform::dos::kDiskWrite;
      }
      room -= buf.size();
      return FileWrapper::write(buf);
    }
  };
  platform::DosResult<std::unique_ptr<platform::File>> create(std::string_view path,
                                                              platform::OpenMode mode) override {
    auto file = inner().create(path, mode);
    // A failed create is passed on before *file is touched. Only the TXT work file gets the limit;
    // other files are returned unwrapped.
    if (!file || !std::string_view(path).ends_with("TXT\\FDB1.BK$")) return file;
    return std::unique_ptr<platform::File>(std::make_unique<FillingFile>(std::move(*file)));
  }
};

TEST(BackupFullDisk, AFailedCopyRemovesItsWorkFilesAndKeepsTheEarlierBackups) {
  auto s = test::Board::smallPlan();
  s.areas = 1;
  test::Board board(s);
  test::BoardRun run(board, board.plan().today);
  ASSERT_EQ(run.run({"BAK"}), 0);
  const FileSet oldBackup = readSet(board, ".BAK");
  ASSERT_EQ(run.run({"KILLHEAD"}), 0);
  FullDiskForBackups full(run.files());
  EXPECT_EQ(run.run({"BAK"}, &full), 3);  // the run-time error report
  for (const auto& kind : kKinds)
    EXPECT_FALSE(std::filesystem::exists(board.host(backupPath(kind, ".BK$")))) << kind;
  // The HDR and IDX copies have no limit, yet their backups must stay old as well.
  EXPECT_EQ(readSet(board, ".BAK"), oldBackup);
  // ElementsAre accepts exactly one matching line, so a second logged error would fail here.
  EXPECT_THAT(run.logLinesWith("! (BAK)"), ::testing::ElementsAre(::testing::HasSubstr("Error code 101")));
  EXPECT_NE(test::readFileText(board.hostRoot() / "KORVA.ERR").find("Error Code     : 101"),
            std::string::npos);
}

}  // namespace
}  // namespace korva::filedb
