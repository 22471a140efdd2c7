/*
 * Keeps a run's changes to files and directories in memory over another file system, whose files
 * are opened for reading only. An operation turns its path into a key with locate, and a node
 * under that key overrides whatever stands below; without a node the answer comes from below.
 * Handles opened on the same node share its content, so a write through one shows through the
 * others. Changed bytes are held in blocks, filled from below as the run writes into them.
 * changes() compares the nodes with the state below and reports what differs.
 */
#include "platform/overlay_file_system.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "platform/dos_name.h"
#include "platform/dos_path.h"

namespace korva::platform {

namespace {

// What a file of the overlay holds once the run changed it: the file below
// (the node's source) with the run's writes over it.  Only the blocks the
// run wrote are kept in memory; every other byte is the source's (below
// sourceKept) or zero (a file extended by truncate, or created anew).
// Bytes of a block past the file's size are always zero.
struct Content {
  static constexpr std::uint64_t kBlock = 1 << 16;
  std::uint64_t size = 0;
  // Length of the leading part still taken from the source where no block exists. It is set at the
  // first change and from then on can only shrink: cut a 100-byte file to 40 and extend it to 80,
  // and bytes 40 to 79 must read as zero, not as the source's old bytes.
  std::uint64_t sourceKept = 0;
  std::map<std::uint64_t, std::unique_ptr<std::uint8_t[]>> blocks;  // kBlock bytes each, by offset / kBlock
};

}  // namespace

// What the run made of one name. A node in state kAbsent hides whatever stands below under its
// key, so it has to stay in the map after a removal. The directory and name together rebuild the
// map key and must change whenever the node moves to another one.
struct OverlayFileSystem::Node {
  enum class State { kAbsent, kFile, kDirectory };
  State state = State::kAbsent;
  std::string dosPath;    // the name the run gave it last
  std::string directory;  // key of its directory
  std::string name;       // last component as written
  // What the run changed, or null while it is still the file below at
  // sourcePath (read in place until the first change).
  std::shared_ptr<Content> data;
  // Where the unchanged bytes are found below, and the key they had there. A rename leaves both
  // alone, since the file below keeps its old name; changes() takes a sourceKey that differs from
  // the node's own key as the sign of a rename.
  std::string sourcePath;
  std::string sourceKey;
  // While empty, stat gives the source's stamp for an unchanged file and 0 for a changed one or a
  // directory.
  std::optional<std::uint32_t> stamp;
};

namespace {

using Node = OverlayFileSystem::Node;

// Moves the handle's position: it rewinds first and reads to the end. A short read is not taken as
// the end, only a read of zero bytes is.
DosResult<std::vector<std::uint8_t>> readWhole(File& file) {
  if (DosStatus s = file.seek(0); !s) return s;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> chunk(1 << 20);
  for (;;) {
    auto got = file.read(chunk);
    if (!got) return DosStatus(got.code());
    if (*got == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*got));
  }
  return bytes;
}

// An open file of the overlay.  It reads the file below through its own
// handle until the first change, then works on the node's memory copy.
class OverlayFile final : public File {
 public:
  // A null `below` goes only with a node that already has data and a sourceKept of 0, so that no
  // byte is asked of it.
  OverlayFile(std::shared_ptr<Node> node, std::unique_ptr<File> below, std::string dosPath, bool writable)
      : node_(std::move(node)), below_(std::move(below)), dosPath_(std::move(dosPath)), writable_(writable) {}

  DosResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    if (!node_->data) {
      if (!below_) return std::size_t{0};
      // position_ is the one that counts. seek only stores it, so the handle below has to be
      // placed before the read.
      if (DosStatus s = below_->seek(position_); !s) return s;
      auto got = below_->read(buf);
      if (got) position_ += *got;
      return got;
    }
    const Content& data = *node_->data;
    // A seek, or a truncate through another handle, can leave the position past the end. The check
    // also keeps the subtraction below from wrapping around.
    if (position_ >= data.size) return std::size_t{0};
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), data.size - position_));
    if (DosStatus s = readContent(position_, buf.first(n)); !s) return s;
    position_ += n;
    return n;
  }
  DosStatus write(std::span<const std::uint8_t> buf) override {
    if (!writable_) return DosStatus(dos::kAccessDenied);
    if (DosStatus s = materialise(); !s) return s;
    Content& data = *node_->data;
    // A write may straddle blocks: 10 bytes at 65530 put 6 at the end of block 0 and 4 at the
    // start of block 1.
    for (std::size_t done = 0; done < buf.size();) {
      const std::uint64_t at = position_ + done;
      const std::size_t offset = static_cast<std::size_t>(at % Content::kBlock);
      const std::size_t n = std::min<std::size_t>(buf.size() - done, Content::kBlock - offset);
      auto block = ownBlock(at / Content::kBlock, offset, n);
      if (!block) return DosStatus(block.code());
      std::memcpy(*block + offset, buf.data() + done, n);
      done += n;
    }
    position_ += buf.size();
    // After a seek past the end, the gap becomes part of the file. It reads as zero, since it lies
    // beyond sourceKept and a block's bytes past the old size are zero.
    data.size = std::max(data.size, position_);
    return {};
  }
  DosStatus seek(std::uint64_t offset) override {
    position_ = offset;
    return {};
  }
  DosResult<std::uint64_t> position() override { return position_; }
  DosResult<std::uint64_t> size() override {
    if (node_->data) return node_->data->size;
    if (!below_) return std::uint64_t{0};
    return below_->size();
  }
  DosStatus truncate(std::uint64_t size) override {
    if (!writable_) return DosStatus(dos::kAccessDenied);
    if (DosStatus s = materialise(); !s) return s;
    Content& data = *node_->data;
    if (size < data.size) {
      data.sourceKept = std::min(data.sourceKept, size);
      // The division rounds up so that a block the new end cuts through stays: for 70000 the first
      // block erased is 2, and block 1 is kept and zeroed from byte 4464. For 65536 block 1 is
      // erased and nothing is left to clear.
      data.blocks.erase(data.blocks.lower_bound((size + Content::kBlock - 1) / Content::kBlock),
                        data.blocks.end());
      // What lies past the new end reads as zero if the file grows again.
      if (auto last = data.blocks.find(size / Content::kBlock); last != data.blocks.end())
        std::fill(last->second.get() + size % Content::kBlock, last->second.get() + Content::kBlock,
                  std::uint8_t{0});
    }
    data.size = size;
    return {};
  }
  DosStatus flush() override { return {}; }
  // Ends only this handle's hold on the file below; what was written stays in the node for later
  // opens.
  DosStatus close() override {
    if (below_) return below_->close();
    return {};
  }
  // Passed to the handle below when there is one. A file wholly in memory has none, and the call
  // then succeeds without locking anything.
  DosStatus lockRegion(std::uint64_t offset, std::uint64_t length) override {
    return below_ ? below_->lockRegion(offset, length) : DosStatus();
  }
  DosStatus unlockRegion(std::uint64_t offset, std::uint64_t length) override {
    return below_ ? below_->unlockRegion(offset, length) : DosStatus();
  }
  [[nodiscard]] const std::string& dosPath() const override { return dosPath_; }

 private:
  // From the first change on, the node keeps what the run changed over
  // the file below.
  DosStatus materialise() {
    // The content starts with the source's size and no blocks, so the first change to a large file
    // copies none of it here. Other handles on the node switch over at their next call, because
    // they test node_->data too. If the size cannot be had, the node stays unchanged.
    if (node_->data) return {};
    auto content = std::make_shared<Content>();
    if (below_) {
      auto size = below_->size();
      if (!size) return DosStatus(size.code());
      content->size = content->sourceKept = *size;
    }
    node_->data = std::move(content);
    return {};
  }

  // The block of the given index in memory, made from what it showed but
  // for [skipFrom, skipFrom + skipLength), which the caller fills.
  DosResult<std::uint8_t*> ownBlock(std::uint64_t index, std::size_t skipFrom, std::size_t skipLength) {
    Content& data = *node_->data;
    auto it = data.blocks.find(index);
    // A block in memory holds the current bytes throughout; filling it from the source again would
    // undo earlier writes.
    if (it != data.blocks.end()) return it->second.get();
    auto block = std::make_unique_for_overwrite<std::uint8_t[]>(Content::kBlock);
    const std::uint64_t start = index * Content::kBlock;
    // How much of the block the source still supplies: with sourceKept 70000, block 0 takes 65536
    // bytes, block 1 takes 4464 and block 2 none.
    const std::size_t fromSource =
        start < data.sourceKept
            ? static_cast<std::size_t>(std::min<std::uint64_t>(Content::kBlock, data.sourceKept - start))
            : 0;
    // If the source cannot be read, the block is dropped before it reaches the map, so a
    // half-filled one is not found later.
    if (fromSource > 0) {
      if (DosStatus s = readSource(start, std::span(block.get(), fromSource)); !s) return s;
    }
    // Zero wherever neither the source nor the caller puts bytes.
    const std::size_t skipEnd = skipFrom + skipLength;
    // The memory came uninitialised, so the gaps must be cleared. With a 100-byte source and 10
    // bytes written at 200, bytes 0 to 99 come from the source, 100 to 199 are zeroed here, 200 to
    // 209 are left to the caller and the rest is zeroed below. Where the source reaches into the
    // caller's range, this fill is skipped and the second starts at whichever of the two ends
    // later.
    if (fromSource < skipFrom) std::fill(block.get() + fromSource, block.get() + skipFrom, std::uint8_t{0});
    const std::size_t tail = std::max(fromSource, skipEnd);
    std::fill(block.get() + tail, block.get() + Content::kBlock, std::uint8_t{0});
    return data.blocks.emplace(index, std::move(block)).first->second.get();
  }

  // Bytes [at, at + buf.size()) of the changed content, all within its size.
  DosStatus readContent(std::uint64_t at, std::span<std::uint8_t> buf) {
    const Content& data = *node_->data;
    for (std::size_t done = 0; done < buf.size();) {
      const std::uint64_t pos = at + done;
      const std::size_t offset = static_cast<std::size_t>(pos % Content::kBlock);
      std::size_t n = std::min<std::size_t>(buf.size() - done, Content::kBlock - offset);
      const auto out = buf.subspan(done, n);
      if (auto it = data.blocks.find(pos / Content::kBlock); it != data.blocks.end()) {
        std::memcpy(out.data(), it->second.get() + offset, n);
      } else if (pos < data.sourceKept) {
        // Stops at sourceKept and leaves the rest to the next round. With sourceKept 100 and a
        // 300-byte file without blocks, a read of it all takes 100 bytes from the source, then 200
        // zeros.
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, data.sourceKept - pos));
        if (DosStatus s = readSource(pos, out.first(n)); !s) return s;
      } else {
        std::fill(out.begin(), out.end(), std::uint8_t{0});
      }
      done += n;
    }
    return {};
  }

  DosStatus readSource(std::uint64_t at, std::span<std::uint8_t> buf) {
    if (!below_) return DosStatus(dos::kDiskRead);
    if (DosStatus s = below_->seek(at); !s) return s;
    for (std::size_t have = 0; have < buf.size();) {
      auto got = below_->read(buf.subspan(have));
      if (!got) return DosStatus(got.code());
      // The bytes up to sourceKept were counted at the first change, so an early end means the
      // file below has become shorter since. That is an error, as the caller expects a full
      // buffer.
      if (*got == 0) return DosStatus(dos::kDiskRead);
      have += *got;
    }
    return {};
  }

  std::shared_ptr<Node> node_;
  std::unique_ptr<File> below_;
  std::string dosPath_;
  bool writable_;
  std::uint64_t position_ = 0;
};

std::string parentOfHost(const std::string& host) {
  const std::size_t at = host.find_last_of('/');
  return at == std::string::npos ? std::string() : host.substr(0, at);
}

// Leaves a separator that is the whole path, and the one in "C:\", since "C:" alone would mean the
// current directory of that drive.
std::string withoutTrailingSeparator(std::string_view path) {
  std::string out(path);
  while (out.size() > 1 && isDosSeparator(out.back()) && !(out.size() == 3 && out[1] == ':')) out.pop_back();
  return out;
}

}  // namespace

OverlayFileSystem::OverlayFileSystem(FileSystem& below) : below_(below) {}
OverlayFileSystem::~OverlayFileSystem() = default;

// Turns a written path into the key of nodes_: the directory, a slash and the upper-case name, so
// that "Data.txt" and "DATA.TXT" meet in one node. It does not check that the name itself exists.
DosResult<OverlayFileSystem::Location> OverlayFileSystem::locate(std::string_view written) {
  // "C:\RA\WORK\" names the directory "C:\RA\WORK".
  const std::string trimmed = withoutTrailingSeparator(written);
  const std::string_view path = trimmed;
  const std::string name(dosFileName(path));
  if (name.empty()) return DosStatus(dos::kPathNotFound);
  auto host = below_.hostPath(path);
  if (host) {
    Location where;
    where.directory = parentOfHost(*host);
    where.name = name;
    where.key = where.directory + "/" + dosUpper(name);
    return where;
  }
  // The directory may be one this run made.
  const std::string directory = withoutTrailingSeparator(dosDirectoryPart(path));
  // Ends the recursion when no shorter directory is left to try, and hands back the error from
  // below.
  if (directory.empty() || directory == path) return DosStatus(host.code());
  // Climbs until a directory resolves below, then builds the key downwards. If the run made
  // C:\RA\NEW and below cannot resolve C:\RA\NEW\A.TXT, the key is that of NEW followed by
  // "/A.TXT".
  auto parent = locate(directory);
  if (!parent) return DosStatus(host.code());
  Node* dir = nodeAt(parent->key);
  if (!dir || dir->state != Node::State::kDirectory) return DosStatus(dos::kPathNotFound);
  Location where;
  where.directory = parent->key;
  where.name = name;
  where.key = where.directory + "/" + dosUpper(name);
  return where;
}

Node* OverlayFileSystem::nodeAt(const std::string& key) {
  auto it = nodes_.find(key);
  return it == nodes_.end() ? nullptr : it->second.get();
}

// Gives the node of a file, making one on first use that points at the file below and has no data.
// Null means there is no file here. A removed name or a directory of the run has a node already,
// so the file below is not consulted for it. The pointer is good while the node stays in nodes_.
Node* OverlayFileSystem::fileNode(const Location& where, std::string_view path) {
  if (Node* node = nodeAt(where.key)) return node->state == Node::State::kFile ? node : nullptr;
  auto below = below_.stat(path);
  if (!below || (below->attributes & attr::kDirectory)) return nullptr;
  auto node = std::make_shared<Node>();
  node->state = Node::State::kFile;
  node->dosPath = std::string(path);
  node->directory = where.directory;
  node->name = where.name;
  node->sourcePath = std::string(path);
  node->sourceKey = where.key;
  nodes_[where.key] = node;
  return node.get();
}

// The node must be in nodes_ under the key its directory and name give: the handle needs shared
// ownership, which is taken from the map, and at() throws if the key is not there. Write access is
// a matter of the overlay handle alone; the file below is opened for reading either way.
DosResult<std::unique_ptr<File>> OverlayFileSystem::openNode(Node& node, OpenMode mode) {
  std::unique_ptr<File> below;
  if (!node.data) {
    // Read the file below in place, under the sharing mode asked for, so that
    // another program's hold on it is seen.
    auto opened = below_.open(node.sourcePath, OpenMode{Access::kRead, mode.share});
    if (!opened) return DosStatus(opened.code());
    below = std::move(*opened);
  } else if (node.data->sourceKept > 0) {
    // The bytes the run has not changed are still read from below.
    auto opened = below_.open(node.sourcePath, OpenMode{Access::kRead, Share::kDenyNone});
    if (!opened) return DosStatus(opened.code());
    below = std::move(*opened);
  }
  const std::string key = node.directory + "/" + dosUpper(node.name);
  return std::unique_ptr<File>(std::make_unique<OverlayFile>(nodes_.at(key), std::move(below), node.dosPath,
                                                             mode.access != Access::kRead));
}

DosResult<std::unique_ptr<File>> OverlayFileSystem::open(std::string_view path, OpenMode mode) {
  auto where = locate(path);
  if (!where) return DosStatus(where.code());
  Node* node = fileNode(*where, path);
  if (!node) {
    Node* other = nodeAt(where->key);
    if (other && other->state == Node::State::kDirectory) return DosStatus(dos::kAccessDenied);
    return DosStatus(dos::kFileNotFound);
  }
  return openNode(*node, mode);
}

DosResult<std::unique_ptr<File>> OverlayFileSystem::create(std::string_view path, OpenMode mode) {
  auto where = locate(path);
  if (!where) return DosStatus(where.code());
  if (Node* node = nodeAt(where->key); node && node->state == Node::State::kDirectory)
    return DosStatus(dos::kAccessDenied);
  // Below is asked only while no node exists. A directory the run removed has a node, so a file
  // may take its name.
  if (!nodeAt(where->key)) {
    auto below = below_.stat(path);
    if (below && (below->attributes & attr::kDirectory)) return DosStatus(dos::kAccessDenied);
  }
  // A fresh node even over an existing file: handles already open keep the old node and its bytes.
  // Its data is set at once, though empty, so that nothing is read from below and changes() treats
  // it as written by the run.
  auto node = std::make_shared<Node>();
  node->state = Node::State::kFile;
  node->dosPath = std::string(path);
  node->directory = where->directory;
  node->name = where->name;
  node->data = std::make_shared<Content>();
  nodes_[where->key] = node;
  return std::unique_ptr<File>(
      std::make_unique<OverlayFile>(node, nullptr, node->dosPath, mode.access != Access::kRead));
}

DosResult<std::unique_ptr<File>> OverlayFileSystem::createNew(std::string_view path, OpenMode mode) {
  // This asks the overlay's own stat, so a name the run removed is free again although its file
  // still stands below.
  if (stat(path)) return DosStatus(dos::kFileExists);
  return create(path, mode);
}

DosStatus OverlayFileSystem::remove(std::string_view path) {
  auto where = locate(path);
  if (!where) return DosStatus(where.code());
  if (!fileNode(*where, path)) return DosStatus(dos::kFileNotFound);
  // The new node's default state, kAbsent, marks the removal, and handles still open keep the old
  // node. Erasing the entry instead would let the file below show again.
  auto gone = std::make_shared<Node>();
  gone->dosPath = std::string(path);
  gone->directory = where->directory;
  gone->name = where->name;
  nodes_[where->key] = gone;
  return {};
}

DosStatus OverlayFileSystem::rename(std::string_view from, std::string_view to) {
  auto source = locate(from);
  if (!source) return DosStatus(source.code());
  auto target = locate(to);
  if (!target) return DosStatus(target.code());
  // Besides checking, this call puts a node for the source into nodes_, which the at() further
  // down relies on. A directory has no file node, so a rename of one ends here.
  if (!fileNode(*source, from)) return DosStatus(dos::kFileNotFound);
  // Names that differ only in letter case share a key. Going on would put the absent node over the
  // file just moved.
  if (source->key == target->key) return {};
  if (Node* existing = nodeAt(target->key); existing && existing->state == Node::State::kDirectory)
    return DosStatus(dos::kAccessDenied);
  // The same node moves, so open handles, changed bytes, stamp and source go with it.
  std::shared_ptr<Node> moved = nodes_.at(source->key);
  moved->dosPath = std::string(to);
  moved->directory = target->directory;
  moved->name = target->name;
  nodes_[target->key] = moved;
  auto gone = std::make_shared<Node>();
  gone->dosPath = std::string(from);
  gone->directory = source->directory;
  gone->name = source->name;
  nodes_[source->key] = gone;
  return {};
}

bool OverlayFileSystem::directoryExists(const std::string& dosDirectory) {
  auto where = locate(dosDirectory);
  if (!where) return false;
  if (Node* node = nodeAt(where->key)) return node->state == Node::State::kDirectory;
  auto below = below_.stat(dosDirectory);
  return below && (below->attributes & attr::kDirectory);
}

DosStatus OverlayFileSystem::makeDirectory(std::string_view path) {
  const std::string name = withoutTrailingSeparator(path);
  auto where = locate(name);
  if (!where) return DosStatus(where.code());
  if (stat(name)) return DosStatus(dos::kAccessDenied);
  auto node = std::make_shared<Node>();
  node->state = Node::State::kDirectory;
  node->dosPath = name;
  node->directory = where->directory;
  node->name = where->name;
  nodes_[where->key] = node;
  return {};
}

DosStatus OverlayFileSystem::removeDirectory(std::string_view path) {
  const std::string name = withoutTrailingSeparator(path);
  auto where = locate(name);
  if (!where) return DosStatus(where.code());
  if (!directoryExists(name)) return DosStatus(dos::kPathNotFound);
  // Searches through the overlay, so files the run removed do not keep the directory in place, and
  // files it made do. An empty directory can give kNoMoreFiles instead of a list, so there may be
  // nothing to go through.
  auto inside = find(joinDosPath(name, "*.*"), attr::kAny);
  if (inside) {
    for (const DirEntry& e : *inside)
      if (e.name != "." && e.name != "..") return DosStatus(dos::kAccessDenied);
  }
  auto gone = std::make_shared<Node>();
  gone->dosPath = name;
  gone->directory = where->directory;
  gone->name = where->name;
  nodes_[where->key] = gone;
  return {};
}

DosStatus OverlayFileSystem::syncDirectory(std::string_view) { return {}; }

DosStatus OverlayFileSystem::changeDirectory(std::string_view path) { return below_.changeDirectory(path); }

std::string OverlayFileSystem::currentDirectory() { return below_.currentDirectory(); }

DosResult<std::vector<DirEntry>> OverlayFileSystem::find(std::string_view pattern,
                                                         std::uint8_t attributeMask) {
  const std::string filePattern(dosFileName(pattern));
  // Only the directory of this location is used; its name and key still hold the wildcards.
  auto where = locate(pattern);
  auto below = below_.find(pattern, attributeMask);
  if (!where) return below;
  std::vector<DirEntry> entries;
  std::set<std::string> seen;
  if (below) {
    for (DirEntry& e : *below) {
      const std::string key = where->directory + "/" + dosUpper(e.name);
      // Noted even for entries that are then left out or shown with new values, so that the second
      // pass adds only names this list lacks.
      seen.insert(key);
      Node* node = nodeAt(key);
      if (!node || e.name == "." || e.name == "..") {
        entries.push_back(std::move(e));
        continue;
      }
      if (node->state == Node::State::kAbsent) continue;
      // The entry keeps its place and the spelling from below, but its size, stamp and attributes
      // are those the run sees.
      auto now = stat(node->dosPath);
      if (now) entries.push_back(DirEntry{e.name, now->attributes, now->size, now->stamp});
    }
  }
  std::vector<DirEntry> added;
  for (const auto& [key, node] : nodes_) {
    if (node->directory != where->directory || node->state == Node::State::kAbsent || seen.count(key))
      continue;
    if (!matchesDosPattern(node->name, filePattern)) continue;
    if (node->state == Node::State::kDirectory && !(attributeMask & attr::kDirectory)) continue;
    auto now = stat(node->dosPath);
    if (now) added.push_back(DirEntry{node->name, now->attributes, now->size, now->stamp});
  }
  // Entries from below keep their order; the run's additions follow, sorted by name.
  std::sort(added.begin(), added.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  entries.insert(entries.end(), added.begin(), added.end());
  if (entries.empty()) {
    // The error from below stands only if the overlay has no such directory either. A directory
    // the run made may be unknown below, and an empty one has to give kNoMoreFiles instead of a
    // path error.
    if (!below && below.code() != dos::kNoMoreFiles &&
        !directoryExists(withoutTrailingSeparator(dosDirectoryPart(pattern))))
      return below;
    return DosStatus(dos::kNoMoreFiles);
  }
  return entries;
}

DosResult<DirEntry> OverlayFileSystem::stat(std::string_view path) {
  auto where = locate(path);
  if (!where) return below_.stat(path);
  Node* node = nodeAt(where->key);
  if (!node) return below_.stat(path);
  switch (node->state) {
    case Node::State::kAbsent:
      return DosStatus(dos::kFileNotFound);
    case Node::State::kDirectory:
      return DirEntry{node->name, attr::kDirectory, 0, node->stamp.value_or(0)};
    case Node::State::kFile:
      break;
  }
  // These values hold for a changed file. An unchanged one takes size, attributes and, unless the
  // run set one, the stamp from the file below, looked up by its source path because it may have
  // been renamed.
  DirEntry entry{node->name, attr::kArchive, 0, node->stamp.value_or(0)};
  if (node->data) {
    entry.size = node->data->size;
  } else {
    auto source = below_.stat(node->sourcePath);
    if (!source) return source;
    entry.size = source->size;
    entry.attributes = source->attributes;
    if (!node->stamp) entry.stamp = source->stamp;
  }
  return entry;
}

DosStatus OverlayFileSystem::setFileStamp(std::string_view path, std::uint32_t stamp) {
  auto where = locate(path);
  if (!where) return DosStatus(where.code());
  Node* node = fileNode(*where, path);
  if (!node) return DosStatus(dos::kFileNotFound);
  node->stamp = stamp;
  return {};
}

// The figure from below as it is; what the run holds in memory is not taken off.
DosResult<std::uint64_t> OverlayFileSystem::freeSpace(std::string_view path) {
  return below_.freeSpace(path);
}

// Leads to the file below, so whoever opens the host path gets the bytes there without the run's
// changes.
DosResult<std::string> OverlayFileSystem::hostPath(std::string_view path) { return below_.hostPath(path); }

DosResult<std::string> OverlayFileSystem::dosPathOf(std::string_view hostPath) {
  return below_.dosPathOf(hostPath);
}

std::optional<std::vector<std::uint8_t>> OverlayFileSystem::contentOf(std::string_view path) {
  auto where = locate(path);
  if (!where) return std::nullopt;
  Node* node = nodeAt(where->key);
  if (!node) return originalContentOf(path);
  if (node->state != Node::State::kFile) return std::nullopt;
  // Read by sourcePath, because after a rename the new name does not lead to these bytes below.
  if (!node->data) return originalContentOf(node->sourcePath);
  auto file = openNode(*node, OpenMode{Access::kRead, Share::kDenyNone});
  if (!file) return std::nullopt;
  auto bytes = readWhole(**file);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

// Goes past the nodes, so it gives the bytes below even for a name the run changed or removed.
std::optional<std::vector<std::uint8_t>> OverlayFileSystem::originalContentOf(std::string_view path) {
  auto file = below_.open(path, OpenMode{Access::kRead, Share::kDenyNone});
  if (!file) return std::nullopt;
  auto bytes = readWhole(**file);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

DosResult<std::unique_ptr<File>> OverlayFileSystem::openOriginal(std::string_view path) {
  return below_.open(path, OpenMode{Access::kRead, Share::kDenyNone});
}

namespace {

// Whether two files hold the same bytes, read in blocks from their start.
bool sameBytes(File& a, File& b) {
  // A failed seek or read counts as a difference, so files that cannot be compared are reported as
  // changed.
  if (!a.seek(0) || !b.seek(0)) return false;
  std::vector<std::uint8_t> left(1 << 20);
  std::vector<std::uint8_t> right(1 << 20);
  for (;;) {
    auto got = a.read(left);
    if (!got) return false;
    std::size_t have = 0;
    while (have < *got) {
      // The second file may give fewer bytes per read, so it is read until it has as many as the
      // first; an end before that means it is shorter.
      auto more = b.read(std::span(right).subspan(have, *got - have));
      if (!more || *more == 0) return false;
      have += *more;
    }
    if (*got == 0) {
      // The first file has ended, and a single further byte from the second makes it the longer
      // one.
      auto rest = b.read(std::span(right).first(1));
      return rest && *rest == 0;
    }
    if (std::memcmp(left.data(), right.data(), *got) != 0) return false;
  }
}

}  // namespace

bool OverlayFileSystem::sameAsBelow(Node& node) {
  auto now = openNode(node, OpenMode{Access::kRead, Share::kDenyNone});
  // Compared with what stands below under the node's present name, not under its source.
  auto was = below_.open(node.dosPath, OpenMode{Access::kRead, Share::kDenyNone});
  return now && was && sameBytes(**now, **was);
}

std::vector<OverlayChange> OverlayFileSystem::changes() {
  std::vector<OverlayChange> out;
  // Files below whose bytes now stand, unchanged, under another name.
  std::set<std::string> movedSources;
  // Keeps a rename from also showing as a deletion: A.TXT renamed to B.TXT gives one kRenamed
  // entry. Once B.TXT is written to, it has data and is no longer collected here, and the result
  // is A.TXT deleted and B.TXT created.
  for (const auto& [key, node] : nodes_)
    if (node->state == Node::State::kFile && !node->data && node->sourceKey != key)
      movedSources.insert(node->sourceKey);
  for (const auto& [key, node] : nodes_) {
    auto below = below_.stat(node->dosPath);
    const bool fileBelow = below.ok() && !(below->attributes & attr::kDirectory);
    const bool directoryBelow = below.ok() && (below->attributes & attr::kDirectory);
    OverlayChange change;
    change.path = node->dosPath;
    change.oldSize = fileBelow ? below->size : 0;
    switch (node->state) {
      case Node::State::kAbsent:
        // A name absent here and below as well was made and removed within the run, and gives no
        // entry.
        if (directoryBelow) {
          change.kind = OverlayChange::Kind::kDirectoryRemoved;
          out.push_back(change);
        } else if (fileBelow && !movedSources.count(key)) {
          change.kind = OverlayChange::Kind::kDeleted;
          out.push_back(change);
        }
        break;
      case Node::State::kDirectory:
        if (!directoryBelow) {
          change.kind = OverlayChange::Kind::kDirectoryCreated;
          out.push_back(change);
        }
        break;
      case Node::State::kFile:
        if (!node->data) {
          // The file was only looked at, or was renamed and then moved back.
          if (node->sourceKey == key) break;
          change.kind = OverlayChange::Kind::kRenamed;
          change.fromPath = node->sourcePath;
          auto source = below_.stat(node->sourcePath);
          change.newSize = source ? source->size : 0;
          out.push_back(change);
          break;
        }
        // Sizes are compared first, so the bytes are read only when they match. A file rewritten
        // with the bytes it had before gives no entry.
        change.newSize = node->data->size;
        if (!fileBelow) {
          change.kind = OverlayChange::Kind::kCreated;
          out.push_back(change);
        } else if (below->size != node->data->size || !sameAsBelow(*node)) {
          change.kind = OverlayChange::Kind::kChanged;
          out.push_back(change);
        }
        break;
    }
  }
  return out;
}

}  // namespace korva::platform
