/*
 * Puts a counting layer in front of a real file system, so that a test can make a chosen operation
 * fail or end the run there. Calls that change the disk pass through State::enter, which numbers
 * and journals them and lets them go ahead, returns a DOS code or throws SimulatedCrash. Open
 * files share that State with the file system, so one count and one crashed flag hold for both. If
 * the crash is to lose unflushed work, a CrashModel is kept informed. sweepCrashPoints moves the
 * crash point onward until a run completes.
 */
#include "platform/fault_injecting_file_system.h"

#include <array>
#include <stdexcept>

namespace korva::platform {

const char* operationName(Operation op) {
  // Indexed by the enum value, so the order must follow Operation. A missing entry would still
  // compile and leave a null pointer at the end.
  static constexpr std::array<const char*, kOperationKinds> kNames = {
      "create", "open-for-write", "write", "truncate", "flush",          "close",
      "rename", "remove",         "mkdir", "rmdir",    "sync-directory", "set-stamp",
  };
  return kNames[static_cast<std::size_t>(op)];
}

SimulatedCrash::SimulatedCrash(std::uint64_t operation, const std::string& detail)
    : operation_(operation),
      message_("simulated crash at operation " + std::to_string(operation) + ": " + detail) {}

// Shared by the file system and the files it opens, so a file still counts and still sees the
// crash when it outlives the file system object.
struct FaultInjectingFileSystem::State {
  struct Fault {
    std::uint64_t n;
    std::uint16_t code;
    std::optional<Operation> kind;
    bool persistent;
  };
  std::vector<Fault> faults;
  std::uint64_t crashAt = 0;
  bool tearWrites = false;
  bool crashed = false;
  std::uint64_t total = 0;
  std::array<std::uint64_t, kOperationKinds> perKind{};
  std::vector<std::string> journal;
  // Follows flushes and syncs when a crash is to lose what they did not make
  // durable.
  std::unique_ptr<CrashModel> model;
  CrashLoss loss{};
  FileSystem* disk = nullptr;  // told to forget its names after the model changed the disk

  // Counts one mutating operation.  Returns a code to fail with, or 0 to go
  // ahead; throws at the crash point, after `torn` (the part of the
  // operation that reached the disk before the process died), if any.
  std::uint16_t enter(Operation op, std::string_view detail, const std::function<void()>& torn = {}) {
    // After the crash nothing is counted or journalled any more. A code comes back instead of a
    // second exception, so cleanup that runs while SimulatedCrash unwinds just sees failures.
    if (crashed) return dos::kHardwareFailure;
    ++total;
    std::uint64_t ofKind = ++perKind[static_cast<std::size_t>(op)];
    std::string line = std::to_string(total) + " " + operationName(op) + " " + std::string(detail);
    // The crash is tested before the faults, so it wins when both are set for the same operation.
    // The caller has not touched the disk yet, so the operation is not done, save for what torn
    // writes.
    if (crashAt != 0 && total == crashAt) {
      if (model) {
        // The model changes the host directory behind the file system's back, so names cached
        // there may be stale and are dropped afterwards. torn is not run in this case; the loss
        // alone decides what the disk holds.
        model->crash(loss);
        model.reset();
        if (disk) disk->forgetCachedNames();
      } else if (torn) {
        torn();
      }
      crashed = true;
      journal.push_back(line + " (crash)");
      throw SimulatedCrash(total, line);
    }
    for (const auto& f : faults) {
      // Example: the seventh operation is the third write. A fault for kWrite with n 3 compares 3
      // and fires, one without a kind compares 7, and one for kFlush gets 0 and is passed over,
      // since real counts start at 1.
      std::uint64_t number = f.kind ? (*f.kind == op ? ofKind : 0) : total;
      if (number == 0) continue;
      if (number == f.n || (f.persistent && number > f.n)) {
        journal.push_back(line + " (fails " + std::to_string(f.code) + ")");
        return f.code;
      }
    }
    journal.push_back(std::move(line));
    return 0;
  }
};

namespace {

class FaultInjectingFile final : public FileWrapper {
 public:
  FaultInjectingFile(std::unique_ptr<File> inner, std::shared_ptr<FaultInjectingFileSystem::State> state,
                     bool writable, std::string host)
      : FileWrapper(std::move(inner)),
        state_(std::move(state)),
        writable_(writable),
        host_(std::move(host)) {}

  DosResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    if (state_->crashed) return DosStatus(dos::kHardwareFailure);
    return FileWrapper::read(buf);
  }
  DosStatus write(std::span<const std::uint8_t> buf) override {
    // Writes through FileWrapper, not through this write, so the half is not counted again. Seven
    // bytes give three, as the division rounds down.
    const auto firstHalf = [&] {
      if (state_->tearWrites) (void)FileWrapper::write(buf.first(buf.size() / 2));
    };
    if (auto code = state_->enter(Operation::kWrite, dosPath() + " " + std::to_string(buf.size()), firstHalf))
      return DosStatus(code, "writing", dosPath());
    // The position is taken before the write moves it. The model is told whatever the status,
    // since a failed write may have left some bytes in the file.
    const std::uint64_t at = modelPosition();
    DosStatus status = FileWrapper::write(buf);
    if (state_->model) state_->model->wrote(host_, at, buf.size());
    return status;
  }
  // A copy is one write: it can fail or be the crash point, and is then
  // not done at all.
  DosResult<std::uint64_t> copyFrom(File& source, std::uint64_t length) override {
    if (auto code = state_->enter(Operation::kWrite, dosPath() + " copy of " + source.dosPath()))
      return DosStatus(code, "copying into", dosPath());
    const std::uint64_t at = modelPosition();
    auto copied = inner().copyFrom(source, length);
    if (copied && state_->model) state_->model->wrote(host_, at, *copied);
    return copied;
  }
  File* copySource() override { return state_->crashed ? nullptr : inner().copySource(); }
  DosStatus seek(std::uint64_t offset) override {
    if (state_->crashed) return dos::kHardwareFailure;
    return FileWrapper::seek(offset);
  }
  DosResult<std::uint64_t> position() override {
    if (state_->crashed) return DosStatus(dos::kHardwareFailure);
    return FileWrapper::position();
  }
  DosResult<std::uint64_t> size() override {
    if (state_->crashed) return DosStatus(dos::kHardwareFailure);
    return FileWrapper::size();
  }
  DosStatus truncate(std::uint64_t size) override {
    if (auto code = state_->enter(Operation::kTruncate, dosPath() + " " + std::to_string(size)))
      return DosStatus(code, "cutting", dosPath());
    DosStatus status = FileWrapper::truncate(size);
    if (status.ok() && state_->model) state_->model->truncated(host_, size);
    return status;
  }
  DosStatus flush() override {
    if (auto code = state_->enter(Operation::kFlush, dosPath()))
      return DosStatus(code, "flushing", dosPath());
    DosStatus status = FileWrapper::flush();
    // A failed flush proves nothing durable, so the model goes on treating the earlier changes as
    // unflushed.
    if (status.ok() && state_->model) state_->model->flushed(host_);
    return status;
  }
  DosStatus close() override {
    // Closing counts as an operation only for files that are writable, so closing a file opened
    // for reading does not shift the crash points. An injected failure returns before the inner
    // close.
    if (writable_) {
      if (auto code = state_->enter(Operation::kClose, dosPath()))
        return DosStatus(code, "closing", dosPath());
    } else if (state_->crashed) {
      return dos::kHardwareFailure;
    }
    return FileWrapper::close();
  }
  DosStatus lockRegion(std::uint64_t offset, std::uint64_t length) override {
    if (state_->crashed) return dos::kHardwareFailure;
    return FileWrapper::lockRegion(offset, length);
  }
  DosStatus unlockRegion(std::uint64_t offset, std::uint64_t length) override {
    if (state_->crashed) return dos::kHardwareFailure;
    return FileWrapper::unlockRegion(offset, length);
  }

 private:
  std::uint64_t modelPosition() {
    if (!state_->model) return 0;
    auto at = FileWrapper::position();
    return at ? *at : 0;
  }

  std::shared_ptr<FaultInjectingFileSystem::State> state_;
  bool writable_;
  std::string host_;  // for the crash model
};

DosResult<std::unique_ptr<File>> wrapFile(DosResult<std::unique_ptr<File>> opened,
                                          const std::shared_ptr<FaultInjectingFileSystem::State>& state,
                                          bool writable, std::string host) {
  if (!opened) return opened;
  return std::unique_ptr<File>(
      std::make_unique<FaultInjectingFile>(std::move(*opened), state, writable, std::move(host)));
}

}  // namespace

FaultInjectingFileSystem::FaultInjectingFileSystem(FileSystem& inner)
    : FileSystemWrapper(inner), state_(std::make_shared<State>()) {
  state_->disk = &inner;
}

// Faults add up until clearFaults; when several match, the one set first supplies the code. The
// count runs from construction, not from this call: after 10 operations, n = 11 is the next one.
void FaultInjectingFileSystem::failAt(std::uint64_t n, std::uint16_t code, std::optional<Operation> kind,
                                      bool persistent) {
  state_->faults.push_back({n, code, kind, persistent});
}
// n counts from construction too, so a number already passed never fires. Call this before opening
// files: a file opened while there is no model keeps an empty host path for the model.
void FaultInjectingFileSystem::crashAt(std::uint64_t n, CrashedWrite write, CrashLoss loss) {
  state_->crashAt = n;
  state_->tearWrites = write == CrashedWrite::kFirstHalfWritten;
  state_->loss = loss;
  // A process death needs no model, as the disk is then right as it stands. Only without a model
  // does tearing the crashing write have an effect; with one, the loss says what becomes of the
  // data.
  const bool losesSomething = loss.data != UnflushedData::kKept || loss.names != UnsyncedNames::kKept;
  if (losesSomething && n != 0)
    state_->model = std::make_unique<CrashModel>();
  else
    state_->model.reset();
}
void FaultInjectingFileSystem::clearFaults() {
  state_->faults.clear();
  state_->crashAt = 0;
  state_->model.reset();
}

// Goes to the wrapper directly, past this class's hostPath and its crash test. The result is empty
// when there is no model or the path has no host name.
std::string FaultInjectingFileSystem::modelHost(std::string_view path) {
  if (!state_->model) return {};
  auto host = FileSystemWrapper::hostPath(path);
  return host ? *host : std::string();
}

void FaultInjectingFileSystem::watchOutsideProgram(const std::vector<std::string>& directories) {
  if (!state_->model) return;
  std::vector<std::string> hosts;
  for (const auto& directory : directories) {
    // A leading slash marks a host directory, taken as it stands. Anything else is translated as a
    // DOS path, and one that cannot be translated is left out.
    if (!directory.empty() && directory.front() == '/') {
      hosts.push_back(directory);
    } else if (auto host = FileSystemWrapper::hostPath(directory)) {
      hosts.push_back(*host);
    }
  }
  state_->model->watchOutsideProgram(hosts);
}

void FaultInjectingFileSystem::noteOutsideProgram() {
  if (state_->model) state_->model->noteOutsideProgram();
}
std::uint64_t FaultInjectingFileSystem::operationCount() const { return state_->total; }
std::uint64_t FaultInjectingFileSystem::count(Operation kind) const {
  return state_->perKind[static_cast<std::size_t>(kind)];
}
bool FaultInjectingFileSystem::crashed() const { return state_->crashed; }
const std::vector<std::string>& FaultInjectingFileSystem::journal() const { return state_->journal; }

DosResult<std::unique_ptr<File>> FaultInjectingFileSystem::open(std::string_view path, OpenMode mode) {
  bool writable = mode.access != Access::kRead;
  if (writable) {
    if (auto code = state_->enter(Operation::kOpenForWrite, path)) return DosStatus(code, "opening", path);
  } else if (state_->crashed) {
    return DosStatus(dos::kHardwareFailure);
  }
  auto opened = FileSystemWrapper::open(path, mode);
  std::string host = modelHost(path);
  // Done once the open has succeeded but before the handle is given out, so the content is known
  // before a write through it can change the file.
  if (opened && state_->model) state_->model->touch(host);
  return wrapFile(std::move(opened), state_, writable, std::move(host));
}

DosResult<std::unique_ptr<File>> FaultInjectingFileSystem::createFile(std::string_view path, OpenMode mode,
                                                                      bool onlyNew) {
  if (auto code = state_->enter(Operation::kCreate, path)) return DosStatus(code, "creating", path);
  std::string host = modelHost(path);
  // Must be asked before the create, since afterwards the name is there in both cases. It decides
  // between an old file emptied, whose content a loss may bring back, and a new name, which a loss
  // may undo.
  const bool existed = state_->model && FileSystemWrapper::isRegularFile(path);
  if (existed) state_->model->touch(host);
  auto made = onlyNew ? FileSystemWrapper::createNew(path, mode) : FileSystemWrapper::create(path, mode);
  if (made && state_->model) {
    if (existed)
      state_->model->truncated(host, 0);
    else
      state_->model->created(host);
  }
  return wrapFile(std::move(made), state_, true, std::move(host));
}

DosResult<std::unique_ptr<File>> FaultInjectingFileSystem::create(std::string_view path, OpenMode mode) {
  return createFile(path, mode, false);
}

DosResult<std::unique_ptr<File>> FaultInjectingFileSystem::createNew(std::string_view path, OpenMode mode) {
  return createFile(path, mode, true);
}

DosStatus FaultInjectingFileSystem::remove(std::string_view path) {
  if (auto code = state_->enter(Operation::kRemove, path)) return DosStatus(code, "removing", path);
  const std::string host = modelHost(path);
  // The old content has to be recorded while the file is still there; after the removal it could
  // not be given back.
  if (state_->model) state_->model->touch(host);
  DosStatus status = FileSystemWrapper::remove(path);
  if (status.ok() && state_->model) state_->model->removed(host);
  return status;
}

DosStatus FaultInjectingFileSystem::rename(std::string_view from, std::string_view to) {
  if (auto code = state_->enter(Operation::kRename, std::string(from) + " -> " + std::string(to)))
    return DosStatus(code, "renaming", from);
  const std::string source = modelHost(from);
  const std::string target = modelHost(to);
  // The target is touched as well, because a rename may replace an existing file, and undoing it
  // then needs the content of both.
  if (state_->model) {
    state_->model->touch(source);
    state_->model->touch(target);
  }
  DosStatus status = FileSystemWrapper::rename(from, to);
  if (status.ok() && state_->model) state_->model->renamed(source, target);
  return status;
}

DosStatus FaultInjectingFileSystem::makeDirectory(std::string_view path) {
  if (auto code = state_->enter(Operation::kMakeDirectory, path)) return DosStatus(code, "making", path);
  DosStatus status = FileSystemWrapper::makeDirectory(path);
  if (status.ok() && state_->model) state_->model->madeDirectory(modelHost(path));
  return status;
}

DosStatus FaultInjectingFileSystem::removeDirectory(std::string_view path) {
  if (auto code = state_->enter(Operation::kRemoveDirectory, path)) return DosStatus(code, "removing", path);
  const std::string host = modelHost(path);
  DosStatus status = FileSystemWrapper::removeDirectory(path);
  if (status.ok() && state_->model) state_->model->removedDirectory(host);
  return status;
}

DosStatus FaultInjectingFileSystem::syncDirectory(std::string_view path) {
  if (auto code = state_->enter(Operation::kSyncDirectory, path)) return DosStatus(code, "syncing", path);
  DosStatus status = FileSystemWrapper::syncDirectory(path);
  if (status.ok() && state_->model) state_->model->syncedDirectory(modelHost(path));
  return status;
}

DosStatus FaultInjectingFileSystem::setFileStamp(std::string_view path, std::uint32_t stamp) {
  if (auto code = state_->enter(Operation::kSetFileStamp, path)) return DosStatus(code, "stamping", path);
  return FileSystemWrapper::setFileStamp(path, stamp);
}

bool FaultInjectingFileSystem::isRegularFile(std::string_view path) {
  if (state_->crashed) return false;
  return FileSystemWrapper::isRegularFile(path);
}

DosResult<std::string> FaultInjectingFileSystem::makePrivateDirectory(std::string_view parent) {
  // The inner file system picks the name, so the journal shows a pattern and the model learns the
  // real path from the result.
  if (auto code = state_->enter(Operation::kMakeDirectory, std::string(parent) + "\\K*"))
    return DosStatus(code);
  auto made = FileSystemWrapper::makePrivateDirectory(parent);
  if (made && state_->model) state_->model->madeDirectory(modelHost(*made));
  return made;
}

// What an outside program unpacked is a temporary: removing it counts as one
// operation, and nothing of it comes back after a crash.
DosResult<std::size_t> FaultInjectingFileSystem::removeUnsafeEntries(std::string_view directory) {
  if (auto code = state_->enter(Operation::kRemove, std::string(directory) + "\\ (unsafe entries)"))
    return DosStatus(code);
  return FileSystemWrapper::removeUnsafeEntries(directory);
}

// One operation however many files the tree holds, so a crash point falls before the whole removal
// and never inside it.
DosStatus FaultInjectingFileSystem::removeTree(std::string_view directory) {
  if (auto code = state_->enter(Operation::kRemoveDirectory, std::string(directory) + "\\ (tree)"))
    return code;
  const std::string host = modelHost(directory);
  DosStatus status = FileSystemWrapper::removeTree(directory);
  if (status.ok() && state_->model) state_->model->removedTree(host);
  return status;
}

DosResult<std::vector<std::string>> FaultInjectingFileSystem::removeAbandonedPrivateDirectories(
    std::string_view parent) {
  if (auto code = state_->enter(Operation::kRemoveDirectory, std::string(parent) + "\\K* (abandoned)"))
    return DosStatus(code);
  auto removed = FileSystemWrapper::removeAbandonedPrivateDirectories(parent);
  if (removed && state_->model)
    for (const std::string& path : *removed) state_->model->removedTree(modelHost(path));
  return removed;
}

// Like the other reading calls below, this is neither counted nor journalled, so adding one to a
// run does not move its crash points. After the crash it fails.
DosResult<std::vector<std::string>> FaultInjectingFileSystem::expandFiles(std::string_view pattern) {
  if (state_->crashed) return DosStatus(dos::kHardwareFailure);
  return FileSystemWrapper::expandFiles(pattern);
}

DosStatus FaultInjectingFileSystem::changeDirectory(std::string_view path) {
  if (state_->crashed) return dos::kHardwareFailure;
  return FileSystemWrapper::changeDirectory(path);
}

DosResult<std::vector<DirEntry>> FaultInjectingFileSystem::find(std::string_view pattern, std::uint8_t mask) {
  if (state_->crashed) return DosStatus(dos::kHardwareFailure);
  return FileSystemWrapper::find(pattern, mask);
}

DosResult<DirEntry> FaultInjectingFileSystem::stat(std::string_view path) {
  if (state_->crashed) return DosStatus(dos::kHardwareFailure);
  return FileSystemWrapper::stat(path);
}

DosResult<std::vector<HostName>> FaultInjectingFileSystem::listNames(std::string_view directory) {
  if (state_->crashed) return DosStatus(dos::kHardwareFailure);
  return FileSystemWrapper::listNames(directory);
}

DosResult<std::uint64_t> FaultInjectingFileSystem::freeSpace(std::string_view path) {
  if (state_->crashed) return DosStatus(dos::kHardwareFailure);
  return FileSystemWrapper::freeSpace(path);
}

DosResult<std::string> FaultInjectingFileSystem::hostPath(std::string_view path) {
  if (state_->crashed) return DosStatus(dos::kHardwareFailure);
  return FileSystemWrapper::hostPath(path);
}

// The same disk serves every run, so prepare has to bring back the starting state after the
// previous crash. The spelled-out return type matters: without it the lambda would return the file
// system by value.
std::uint64_t sweepCrashPoints(FileSystem& inner, const CrashSweep& sweep) {
  return sweepCrashPoints([&]() -> FileSystem& { return inner; }, sweep);
}

std::string CrashPoint::describe() const {
  if (operation == 0) return "the complete run";
  return "a crash at operation " + std::to_string(operation) + " (" + describeLoss(loss) + ")";
}

// Example: a run of 5 operations with 2 losses crashes 10 times. The first run with n = 6 meets no
// crash point, so it is checked as the complete one and ends the sweep with the result 5. The
// limit must therefore be at least one more than the number of operations, and the run should
// repeat the same operations each time.
std::uint64_t sweepCrashPoints(const std::function<FileSystem&()>& freshDisk, const CrashSweep& sweep) {
  const std::vector<CrashLoss> losses =
      sweep.losses.empty() ? std::vector<CrashLoss>{kProcessDeath} : sweep.losses;
  for (std::uint64_t n = 1; n <= sweep.limit; ++n) {
    for (const CrashLoss& loss : losses) {
      FileSystem& inner = freshDisk();
      if (sweep.prepare) sweep.prepare();
      FaultInjectingFileSystem files(inner);
      files.crashAt(n, sweep.crashedWrite, loss);
      if (sweep.attach) sweep.attach(files);
      try {
        sweep.run(files);
      } catch (const SimulatedCrash&) {
        // The disk is already in the state the loss left. files only returns failures by now, so
        // the check has to look at the disk some other way.
        if (sweep.check) sweep.check(CrashPoint{n, loss});
        continue;
      }
      // Reached when run swallowed SimulatedCrash and returned normally. Taking that for a
      // complete run would end the sweep too early.
      if (files.crashed())
        throw std::runtime_error("the run went on after the simulated crash at operation " +
                                 std::to_string(n));
      if (sweep.check) sweep.check(CrashPoint{0, loss});
      return files.operationCount();
    }
  }
  throw std::runtime_error("no complete run within " + std::to_string(sweep.limit) + " crash points");
}

}  // namespace korva::platform
