// What a disk holds for certain, and what a crash may take from it.
//
// The kernel keeps every write in memory until the file is flushed, and
// every new name, rename and removal until its directory is synced.  A
// process that is killed loses nothing of that; a power loss may lose all of
// it.  CrashModel follows the files and directories that a test's file
// system (FaultInjectingFileSystem) changes on a real host directory: per
// file, the content as of its last flush and the changes since; per
// directory, the changes of names since its last sync.  At the simulated
// crash it puts the host directory into a state that the loss chosen could
// leave: the unflushed changes of every file dropped, kept or torn, and the
// unsynced changes of names each undone or kept.
//
// What outside programs write is not seen through the file system: the
// model compares the directories they may touch before and after
// (watchOutsideProgram / noteOutsideProgram) and takes what changed as
// written by them and never flushed.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korva::platform {

// What a crash does with the data written to a file since its last flush.
enum class UnflushedData {
  kKept,     // all of it is on the disk (the process died, the kernel lived)
  kDropped,  // none of it: the file holds what it held at its last flush
  kTorn,     // the first half of the changes, the last of them cut in half
};

// What a crash does with the names made, renamed and removed in a directory
// since it was last synced.
enum class UnsyncedNames {
  kKept,               // every change stands
  kUndone,             // every change is undone
  kUndoneButRemovals,  // new names and renames are undone, removals stand
};

struct CrashLoss {
  UnflushedData data = UnflushedData::kKept;
  UnsyncedNames names = UnsyncedNames::kKept;
};

// A process killed: nothing of what it asked the kernel for is lost.
inline constexpr CrashLoss kProcessDeath{UnflushedData::kKept, UnsyncedNames::kKept};
// Power losses: everything since the last flushes and syncs gone; the data
// gone but the names standing (a rename of an unflushed file); the names
// gone but removals standing, with files torn (a copy whose name never
// reached the disk while its original's removal did; a file emptied and
// half written again).
inline constexpr std::array<CrashLoss, 3> kPowerLosses{{
    {UnflushedData::kDropped, UnsyncedNames::kUndone},
    {UnflushedData::kDropped, UnsyncedNames::kKept},
    {UnflushedData::kTorn, UnsyncedNames::kUndoneButRemovals},
}};

// "data dropped, names undone" and the like, for test messages.
[[nodiscard]] std::string describeLoss(const CrashLoss& loss);

class CrashModel {
 public:
  CrashModel();
  ~CrashModel();
  CrashModel(const CrashModel&) = delete;
  CrashModel& operator=(const CrashModel&) = delete;

  // --- Files (host paths) ----------------------------------------------------
  // Call before a file that may exist is changed, emptied, renamed or
  // removed, so that its content so far is known.
  void touch(const std::string& host);
  // After `create` made a new file (a name that was not there).
  void created(const std::string& host);
  // After a change of the file's data (bytes read back at the crash).
  void wrote(const std::string& host, std::uint64_t offset, std::uint64_t length);
  void truncated(const std::string& host, std::uint64_t size);
  void flushed(const std::string& host);

  // --- Names -------------------------------------------------------------------
  // After the host operation succeeded (touch both names before a rename).
  void renamed(const std::string& from, const std::string& to);
  void removed(const std::string& host);
  void madeDirectory(const std::string& host);
  void removedDirectory(const std::string& host);
  // A tree removed whole (a private work directory): it does not come back.
  void removedTree(const std::string& host);
  void syncedDirectory(const std::string& host);

  // --- Outside programs ----------------------------------------------------------
  // Before an outside program runs: the files of these host directories as
  // they are (not their subdirectories).
  void watchOutsideProgram(const std::vector<std::string>& directories);
  // After it: what it made, changed or removed there counts as written and
  // not flushed, its new names and removals as not synced.
  void noteOutsideProgram();

  // --- The crash ---------------------------------------------------------------------
  // Puts the host directories into the state that `loss` leaves.  The model
  // is of no further use afterwards.
  void crash(const CrashLoss& loss);

  struct FileState;
  struct NameChange;

 private:
  std::shared_ptr<FileState> stateAt(const std::string& host);
  void undo(const NameChange& change);

  std::map<std::string, std::shared_ptr<FileState>> files_;  // by the host path they have now
  std::vector<NameChange> pending_;                          // name changes not yet synced, in order
  std::map<std::string, std::map<std::string, std::string>> watched_;  // directory -> name -> content
};

}  // namespace korva::platform
