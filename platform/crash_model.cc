/*
 * Records file operations and then rewrites the host's files to what a crash could have left of
 * them. files_ holds, for each tracked file, the last flushed content and the changes since;
 * pending_ holds the name changes whose directory has not been synced, oldest first. Flushes and
 * directory syncs take entries out of these records, and crash undoes or tears what remains. An
 * existing file must be passed to touch before its first change, because its content on disk is
 * then taken as the durable one.
 */
#include "platform/crash_model.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

namespace korva::platform {

namespace fs = std::filesystem;

namespace {

// Gives a path one spelling, so that it can serve as a map key: "/a/./b/" becomes "/a/b", while
// "/" stays. It works on the text alone and does not resolve links.
std::string normal(const std::string& host) {
  std::string out = fs::path(host).lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// The trailing slash must go first: the parent_path of "/a/b/" is "/a/b", not "/a".
std::string parentOf(const std::string& host) {
  return normal(fs::path(normal(host)).parent_path().string());
}

// The slash after the prefix is required so that "/a/bc" does not count as under "/a/b". A
// directory is not under itself.
bool under(const std::string& path, const std::string& directory) {
  return path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0 &&
         path[directory.size()] == '/';
}

// Nothing means there is no regular file; an empty file gives an empty string.
std::optional<std::string> readHost(const std::string& host) {
  std::error_code ec;
  if (!fs::is_regular_file(host, ec)) return std::nullopt;
  std::ifstream in(host, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes the parent directories first, because a file being put back may have lost its directory.
void writeHost(const std::string& host, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(fs::path(host).parent_path(), ec);
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// The enumerator values index the tables, so the texts must stand in the order of the enumerators.
std::string describeLoss(const CrashLoss& loss) {
  static constexpr std::array<const char*, 3> kData{"data kept", "data dropped", "data torn"};
  static constexpr std::array<const char*, 3> kNames{"names kept", "names undone",
                                                     "names undone but removals"};
  return std::string(kData[static_cast<std::size_t>(loss.data)]) + ", " +
         kNames[static_cast<std::size_t>(loss.names)];
}

// Shared between files_ and the pending name changes, so the flushed content of a removed or
// overwritten file outlives its entry in files_.
struct CrashModel::FileState {
  struct Change {
    bool truncate = false;
    std::uint64_t offset = 0;  // the new size for a truncation
    std::uint64_t length = 0;
  };
  // The present name, which moves with a rename; undo compares it with a change's path to see
  // whether the file is still there.
  std::string host;
  std::string durable;          // the content as of the last flush (empty for a file never flushed)
  std::vector<Change> changes;  // since the last flush, in order
};

struct CrashModel::NameChange {
  enum class Kind { kCreate, kRename, kRemove, kMakeDirectory, kRemoveDirectory };
  Kind kind;
  std::string path;
  std::string to;         // for a rename
  std::string directory;  // whose sync makes the change durable
  // Null for directories and for files that were not tracked when the change was noted.
  std::shared_ptr<FileState> file;
  std::shared_ptr<FileState> replaced;  // the file a rename went over
};

CrashModel::CrashModel() = default;
CrashModel::~CrashModel() = default;

std::shared_ptr<CrashModel::FileState> CrashModel::stateAt(const std::string& host) {
  auto found = files_.find(normal(host));
  return found == files_.end() ? nullptr : found->second;
}

void CrashModel::touch(const std::string& host) {
  const std::string path = normal(host);
  // A tracked file keeps its state: the disk may by now hold unflushed bytes that must not pass
  // for durable.
  if (files_.count(path) != 0) return;
  auto content = readHost(path);
  if (!content) return;
  files_[path] = std::make_shared<FileState>(FileState{path, std::move(*content), {}});
}

void CrashModel::created(const std::string& host) {
  const std::string path = normal(host);
  // The durable content starts empty, so a crash that keeps the name but drops the data leaves a
  // file of zero bytes.
  auto file = std::make_shared<FileState>(FileState{path, {}, {}});
  files_[path] = file;
  pending_.push_back({NameChange::Kind::kCreate, path, {}, parentOf(path), file, nullptr});
}

// Notes just the range; the bytes are read from the live file if a crash tears it. Untracked files
// are ignored.
void CrashModel::wrote(const std::string& host, std::uint64_t offset, std::uint64_t length) {
  if (auto file = stateAt(host)) file->changes.push_back({false, offset, length});
}

void CrashModel::truncated(const std::string& host, std::uint64_t size) {
  if (auto file = stateAt(host)) file->changes.push_back({true, size, 0});
}

void CrashModel::flushed(const std::string& host) {
  auto file = stateAt(host);
  if (!file) return;
  // Reads the whole file back from the host, so this must be called when the flushed bytes are
  // already there.
  file->durable = readHost(file->host).value_or(std::string());
  file->changes.clear();
}

void CrashModel::renamed(const std::string& from, const std::string& to) {
  const std::string source = normal(from);
  const std::string target = normal(to);
  auto file = stateAt(source);
  // Fetched before files_ changes, since the target's entry is about to be replaced and undo needs
  // it to bring the overwritten file back.
  auto replaced = stateAt(target);
  files_.erase(source);
  if (file) {
    file->host = target;
    files_[target] = file;
  } else {
    // An untracked file now has this name, so the old target's state no longer describes it.
    files_.erase(target);
  }
  pending_.push_back({NameChange::Kind::kRename, source, target, parentOf(target), file, replaced});
}

void CrashModel::removed(const std::string& host) {
  const std::string path = normal(host);
  auto file = stateAt(path);
  files_.erase(path);
  // The pending entry now holds the state, from which undo can write the file again.
  pending_.push_back({NameChange::Kind::kRemove, path, {}, parentOf(path), file, nullptr});
}

void CrashModel::madeDirectory(const std::string& host) {
  const std::string path = normal(host);
  pending_.push_back({NameChange::Kind::kMakeDirectory, path, {}, parentOf(path), nullptr, nullptr});
}

void CrashModel::removedDirectory(const std::string& host) {
  const std::string path = normal(host);
  pending_.push_back({NameChange::Kind::kRemoveDirectory, path, {}, parentOf(path), nullptr, nullptr});
}

// Forgets the tree instead of logging its removal: changes inside it and the making of the tree
// itself are dropped, so a later crash brings none of it back.
void CrashModel::removedTree(const std::string& host) {
  const std::string tree = normal(host);
  std::erase_if(files_, [&](const auto& entry) { return under(entry.first, tree); });
  std::erase_if(pending_, [&](const NameChange& change) {
    return under(change.path, tree) || under(change.to, tree) || change.path == tree;
  });
}

// Covers names directly in this directory; changes in a subdirectory wait for a sync of their own.
void CrashModel::syncedDirectory(const std::string& host) {
  const std::string directory = normal(host);
  std::erase_if(pending_, [&](const NameChange& change) { return change.directory == directory; });
}

// An outside program does not report its file operations, so the contents are saved here for
// noteOutsideProgram to compare. Subdirectories are not entered, and a directory that cannot be
// read gives an empty list.
void CrashModel::watchOutsideProgram(const std::vector<std::string>& directories) {
  watched_.clear();
  for (const auto& given : directories) {
    const std::string directory = normal(given);
    auto& names = watched_[directory];
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(directory, ec)) {
      if (!entry.is_regular_file(ec)) continue;
      if (auto content = readHost(entry.path().string())) names[entry.path().filename().string()] = *content;
    }
  }
}

void CrashModel::noteOutsideProgram() {
  for (const auto& [directory, before] : watched_) {
    std::map<std::string, std::string> after;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(directory, ec)) {
      if (!entry.is_regular_file(ec)) continue;
      if (auto content = readHost(entry.path().string())) after[entry.path().filename().string()] = *content;
    }
    for (const auto& [name, content] : after) {
      const std::string host = directory + "/" + name;
      auto old = before.find(name);
      if (old == before.end()) {
        created(host);
        wrote(host, 0, content.size());
      } else if (old->second != content) {
        // touch would not do here: it would take the program's new content as durable, when the
        // earlier one is needed.
        if (!stateAt(host)) files_[host] = std::make_shared<FileState>(FileState{host, old->second, {}});
        // Which bytes the program wrote is unknown, so the change is logged as a full rewrite.
        truncated(host, 0);
        wrote(host, 0, content.size());
      }
    }
    for (const auto& [name, content] : before) {
      if (after.count(name) != 0) continue;
      const std::string host = directory + "/" + name;
      // The file is already gone from the disk, so its state is built from the saved content.
      if (!stateAt(host)) files_[host] = std::make_shared<FileState>(FileState{host, content, {}});
      removed(host);
    }
  }
  watched_.clear();
}

// Takes back one change on the disk and in files_. It relies on later changes having been undone
// already, so that names stand as they did just after this one.
void CrashModel::undo(const NameChange& change) {
  std::error_code ec;
  switch (change.kind) {
    case NameChange::Kind::kCreate:
      // A file renamed on under a synced name keeps the name it has now.
      if (change.file && change.file->host == change.path) {
        fs::remove(change.path, ec);
        files_.erase(change.path);
      }
      break;
    case NameChange::Kind::kRename:
      if (change.file && change.file->host == change.to) {
        fs::rename(change.to, change.path, ec);
        files_.erase(change.to);
        change.file->host = change.path;
        files_[change.path] = change.file;
      }
      // Comes after the renamed file has moved back, or writing here would overwrite it. The
      // replaced file's live bytes are gone, so it returns with its flushed content and no open
      // changes.
      if (change.replaced) {
        writeHost(change.to, change.replaced->durable);
        change.replaced->host = change.to;
        change.replaced->changes.clear();
        files_[change.to] = change.replaced;
      }
      break;
    case NameChange::Kind::kRemove:
      if (change.file) {
        writeHost(change.path, change.file->durable);
        change.file->host = change.path;
        change.file->changes.clear();
        files_[change.path] = change.file;
      }
      break;
    case NameChange::Kind::kMakeDirectory:
      // Takes everything inside along, even files whose own names were synced.
      fs::remove_all(change.path, ec);
      std::erase_if(files_, [&](const auto& entry) { return under(entry.first, change.path); });
      break;
    case NameChange::Kind::kRemoveDirectory:
      // Comes back empty; files removed from it earlier return as their own removals are undone
      // after this.
      fs::create_directories(change.path, ec);
      break;
  }
}

void CrashModel::crash(const CrashLoss& loss) {
  if (loss.names != UnsyncedNames::kKept) {
    // Newest first matters: for "create T, rename T to F", undoing the rename brings T back and
    // undoing the create then removes it. In the other order the create would find the file under
    // F and leave it, and T would remain.
    for (auto change = pending_.rbegin(); change != pending_.rend(); ++change) {
      const bool removal =
          change->kind == NameChange::Kind::kRemove || change->kind == NameChange::Kind::kRemoveDirectory;
      if (removal && loss.names == UnsyncedNames::kUndoneButRemovals) continue;
      undo(*change);
    }
  }
  pending_.clear();
  if (loss.data == UnflushedData::kKept) return;
  // Names are settled by now, so the keys of files_ are the paths to rewrite.
  for (const auto& [host, file] : files_) {
    if (file->changes.empty()) continue;
    if (loss.data == UnflushedData::kDropped) {
      writeHost(host, file->durable);
      continue;
    }
    // Torn: the first half of the changes reached the disk, the last of them
    // only in part, with the bytes the file holds now.
    const std::string live = readHost(host).value_or(std::string());
    std::string torn = file->durable;
    // Rounded up, so a single change is torn too: 1 gives 1, 3 gives 2, 4 gives 2.
    const std::size_t reached = (file->changes.size() + 1) / 2;
    for (std::size_t i = 0; i < reached; ++i) {
      const auto& change = file->changes[i];
      if (change.truncate) {
        // A truncation takes effect whole even as the last change reached; a larger size fills up
        // with zero bytes.
        torn.resize(change.offset);
        continue;
      }
      // With one write of 10 bytes at offset 0 to a new file, `reached` is 1 and `length` 5, so
      // the first five bytes survive.
      const std::uint64_t length = i + 1 == reached ? change.length / 2 : change.length;
      if (torn.size() < change.offset + length) torn.resize(change.offset + length);
      // The live file may have been shortened after this write; positions past its end get zero.
      for (std::uint64_t k = 0; k < length; ++k)
        torn[change.offset + k] = change.offset + k < live.size() ? live[change.offset + k] : '\0';
    }
    writeHost(host, torn);
  }
  // The next touch then takes what the crash left on the disk as durable.
  files_.clear();
}

}  // namespace korva::platform
