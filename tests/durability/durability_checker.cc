/*
 * Replays a list of traced system calls against a model of the files below one root directory and
 * derives from it where data could be lost in a crash. The calls pass through step() in order; it
 * keeps descriptors and working directories per process, maps names to nodes, and stamps writes,
 * flushes and directory syncs with the index of the call. Comparing two such indexes tells whether
 * a flush came after a write. R4 is reported during the replay, while R1, R2 and R3 wait for
 * finish(), because only the end shows which files were kept. collect() then sorts and merges the
 * findings.
 */
#include "durability/durability_checker.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <tuple>

#include "durability/known_violations.h"

namespace korva::durability {

namespace {

// Call indexes start at 0, so -1 sorts before each of them and "lastWrite > lastFlush" needs no
// special case for a file that was written but not flushed.
constexpr long kNever = -1;

// One file (an inode) as the run sees it.
struct Node {
  bool preExisting = false;
  int links = 0;            // names it has on the board
  long lastWrite = kNever;  // index of the call
  long lastFlush = kNever;
  std::size_t writeLine = 0;
  std::string writeProgram;
  long cutAt = kNever;  // a file that was there before, cut to zero
  bool rewriteReported = false;
  std::set<int> sources;  // files its bytes were copied or archived from
};

// Copied by value when a descriptor is duplicated or inherited; what the copies have in common is
// the node index, so an fsync through one covers writes made through another.
struct Descriptor {
  std::string path;  // as opened (absolute)
  int node = -1;     // a file on the board, else -1
  bool directory = false;
  bool cloexec = false;
  bool sync = false;  // O_SYNC or O_DSYNC: every write is flushed
};

using DescriptorTable = std::map<int, Descriptor>;

// The table and the working directory sit behind shared pointers because clone can make two
// processes use the same ones; a change by one must then show in the other.
struct Process {
  std::shared_ptr<DescriptorTable> fds;
  std::shared_ptr<std::string> cwd;
  std::string program;
  int lastRead = -1;
  std::set<int> readNodes;
};

struct Entry {  // a name the run gave to a file or directory
  long at = 0;
  std::size_t line = 0;
  std::string call;
  std::string program;
  int pid = 0;
};

// A removal, cut or replacement of a file that was there before the run: the
// moment by which what the run wrote must be safe.
struct Trigger {
  long at = 0;
  // Points into the vector of calls given to the checker, which therefore has to stay in place
  // until finish() has read it.
  const Syscall* call = nullptr;
  std::string program;
  std::string what;  // "removes X" / "renames Y over X" / "cuts X to nothing"
  int node = -1;     // the file removed or cut
  bool cut = false;
  struct Unflushed {
    int node;
    std::size_t writeLine;  // its last write so far
    std::string writeProgram;
    // Holds bytes of the file removed: counts even when removed later.
    std::optional<std::string> copyPath;
  };
  // A snapshot taken at the moment of the trigger. A later fsync must not clear it, since the old
  // file was already gone by then.
  std::vector<Unflushed> unflushed;
  struct Copy {
    std::string path;  // of a copy whose name is not yet synced
    int node;
    std::size_t madeLine;
  };
  std::vector<Copy> unsyncedCopies;
};

// Works on the text alone: "/a/./b/../c//" becomes "/a/c", a ".." at the top stays at the top, and
// nothing left gives "/". Paths are map keys throughout, so each spelling of a name has to end up
// the same.
std::string normalize(const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream in(path);
  std::string part;
  while (std::getline(in, part, '/')) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// "/a/b" gives "/a", and "/a" gives "/".
std::string parentOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Only the start of the text has to be a number: "7" and "7 and more" both give 7. Base 0 also
// accepts hexadecimal and octal, so "0x10" is 16 and "010" is 8. A symbolic argument such as
// AT_FDCWD gives nullopt.
std::optional<int> number(const std::string& arg) {
  if (arg.empty()) return std::nullopt;
  char* end = nullptr;
  const long v = std::strtol(arg.c_str(), &end, 0);
  if (end == arg.c_str()) return std::nullopt;
  return static_cast<int>(v);
}

class Checker {
 public:
  Checker(const std::vector<Syscall>& calls, const RunSetting& s) : calls_(calls), s_(s) {
    root_ = normalize(s.root.string());
    // Files that were there before get a node and a name but no entry in entries_, so the run is
    // not asked to sync a directory for a name it did not make.
    for (const auto& f : s.existingFiles) {
      const int n = newNode(true);
      nodes_[n].links = 1;
      nodeAt_[root_ + "/" + f] = n;
    }
    dirs_.insert(root_);
    for (const auto& d : s.existingDirectories) dirs_.insert(root_ + "/" + d);
    for (const auto& c : calls) {
      if (!c.ok) continue;
      if (c.name == "clone" || c.name == "clone3" || c.name == "fork" || c.name == "vfork") {
        // A child shows in the trace as soon as it runs, often before the
        // line on which its parent's clone returns.
        parentOf_[static_cast<int>(c.result)] = {c.pid, hasFlag(c.text, "CLONE_FILES"),
                                                 hasFlag(c.text, "CLONE_FS")};
      }
    }
  }

  std::vector<Violation> run() {
    for (std::size_t i = 0; i < calls_.size(); ++i) {
      at_ = static_cast<long>(i);
      step(calls_[i]);
    }
    finish();
    return collect();
  }

 private:
  // Whether a child shares its parent's descriptor table (files) and working directory (fs), or
  // starts with copies of them.
  struct CloneInfo {
    int parent;
    bool files;
    bool fs;
  };

  // Both are references: the calls and the setting must outlive the checker.
  const std::vector<Syscall>& calls_;
  const RunSetting& s_;
  std::string root_;
  long at_ = 0;
  // Nodes are addressed by index and are not removed, even when their last name goes. Descriptors,
  // sources and triggers hold these indexes, and an index stays valid when the vector grows, which
  // a reference or pointer would not.
  std::vector<Node> nodes_;
  std::map<std::string, int> nodeAt_;  // absolute path -> node
  std::set<std::string> dirs_;
  std::map<std::string, long> dirSynced_;  // directory -> call of its last sync
  // An entry is an open demand: the parent directory needs a sync with a later index than the
  // entry. Removing the name drops the demand.
  std::map<std::string, Entry> entries_;   // file path -> when the run gave it its node
  std::map<std::string, Entry> dirEntries_;
  // Callers keep a Process& while others are added, as link() may do through proc(); std::map
  // leaves references to its elements valid on insertion.
  std::map<int, Process> procs_;
  std::map<int, CloneInfo> parentOf_;
  std::vector<Trigger> triggers_;
  std::vector<Violation> found_;
  std::map<int, std::string> finalPaths_;
  // Renames of unflushed files: a violation when the file is kept.
  std::vector<std::pair<int, Violation>> unflushedRenames_;

  int newNode(bool pre) {
    nodes_.push_back(Node{});
    nodes_.back().preExisting = pre;
    return static_cast<int>(nodes_.size()) - 1;
  }

  // The added slash keeps siblings apart: with root "/r", "/r/x" is inside and "/r2/x" is not.
  bool inRoot(const std::string& p) const { return p == root_ || p.starts_with(root_ + "/"); }
  std::string rel(const std::string& p) const { return p == root_ ? "." : p.substr(root_.size() + 1); }
  // Own programs are held to R1 and get a narrower guess at where their written bytes come from;
  // see rename() and wrote().
  bool own(const Process& p) const { return s_.ownPrograms.count(p.program) != 0; }

  // Creates a process on first sight, from its parent's state at that moment. If the clone is
  // unknown or the parent has not appeared yet, it starts with no descriptors in the run's start
  // directory.
  Process& proc(int pid) {
    auto it = procs_.find(pid);
    if (it != procs_.end()) return it->second;
    Process p;
    const auto parent = parentOf_.find(pid);
    if (parent != parentOf_.end() && procs_.count(parent->second.parent)) {
      const Process& from = procs_[parent->second.parent];
      // With CLONE_FILES the pointer is shared, so a close in the child also closes in the parent;
      // without it the child gets its own copy of the table.
      p.fds = parent->second.files ? from.fds : std::make_shared<DescriptorTable>(*from.fds);
      p.cwd = parent->second.fs ? from.cwd : std::make_shared<std::string>(*from.cwd);
      p.program = from.program;
    } else {
      p.fds = std::make_shared<DescriptorTable>();
      p.cwd = std::make_shared<std::string>(normalize(s_.startDirectory.string()));
    }
    return procs_[pid] = std::move(p);
  }

  Descriptor* fd(Process& p, const std::string& arg) {
    const auto n = number(arg);
    if (!n) return nullptr;
    auto it = p.fds->find(*n);
    return it == p.fds->end() ? nullptr : &it->second;
  }

  // The absolute path of a path argument, relative ones against the
  // directory descriptor (or the current directory for AT_FDCWD).
  std::optional<std::string> resolve(Process& p, const std::string& dirArg, const std::string& pathArg) {
    // An absolute path ignores the directory argument. For a relative one, "../b" with current
    // directory "/r/a" gives "/r/b". If the text cannot be decoded or the descriptor is unknown
    // the result is nullopt, and callers skip the call.
    const auto path = decodeString(pathArg);
    if (!path) return std::nullopt;
    if (!path->empty() && (*path)[0] == '/') return normalize(*path);
    std::string base;
    if (dirArg.empty() || dirArg == "AT_FDCWD") {
      base = *p.cwd;
    } else {
      const Descriptor* d = fd(p, dirArg);
      if (!d) return std::nullopt;
      base = d->path;
    }
    return normalize(base + "/" + *path);
  }

  // The name a node has at the end of the run (one of them), if any.
  std::optional<std::string> finalPath(int node) const {
    const auto it = finalPaths_.find(node);
    if (it == finalPaths_.end()) return std::nullopt;
    return it->second;
  }

  // Patterns are matched against the path relative to the root. Only the R2 check in finish() asks
  // for this.
  bool exempt(const std::string& path) const {
    const std::string r = rel(path);
    return std::any_of(s_.exemptFromFlush.begin(), s_.exemptFromFlush.end(),
                       [&](const std::string& pattern) { return globMatch(pattern, r); });
  }

  Entry entryHere(const Syscall& c, const Process& p) const {
    return Entry{at_, c.line, c.text, p.program, c.pid};
  }

  void report(const std::string& rule, const Syscall& c, const Process& p, const std::string& path,
              const std::string& detail) {
    found_.push_back(Violation{rule, p.program, c.pid, rel(path), detail, c.line, c.text});
  }

  // --- events -------------------------------------------------------------

  void wrote(Process& p, const Syscall& c, Descriptor& d) {
    // A node of -1 is a directory or a file outside the root, which is not tracked.
    if (d.node < 0) return;
    Node& n = nodes_[d.node];
    // Reported once per node, at the first write after the cut; further writes to the same file
    // would only repeat it.
    if (n.cutAt != kNever && !n.rewriteReported) {
      n.rewriteReported = true;
      report("R4", c, p, d.path,
             "was there before the run, was cut to zero (line " + std::to_string(calls_[n.cutAt].line) +
                 ") and is written again in place");
    }
    n.lastWrite = at_;
    n.writeLine = c.line;
    n.writeProgram = p.program;
    // With O_SYNC or O_DSYNC both indexes become equal, say 12 and 12, so "lastWrite > lastFlush"
    // is false and the file counts as flushed.
    if (d.sync) n.lastFlush = at_;
    // The trace does not say where written bytes come from, so this is inferred from earlier
    // reads. If a program read A and then B and now writes C, an own program gives C the source B,
    // while another program, which may be packing many files into one, gives it both A and B.
    if (own(p)) {
      if (p.lastRead >= 0 && p.lastRead != d.node) n.sources.insert(p.lastRead);
    } else {
      for (int r : p.readNodes)
        if (r != d.node) n.sources.insert(r);
    }
  }

  void read(Process& p, Descriptor& d) {
    if (d.node < 0) return;
    p.lastRead = d.node;
    p.readNodes.insert(d.node);
  }

  // Which files (transitively) a node's bytes came from.
  std::set<int> origins(int node) const {
    std::set<int> seen;
    std::vector<int> todo{node};
    while (!todo.empty()) {
      const int n = todo.back();
      todo.pop_back();
      for (int s : nodes_[n].sources)
        if (seen.insert(s).second) todo.push_back(s);
    }
    return seen;
  }

  // `renamed`: the file renamed over `node`, whose flush R1 judges.
  void trigger(const Syscall& c, const Process& p, int node, const std::string& what, bool cut,
               int renamed = -1) {
    Trigger t{at_, &c, p.program, what, node, cut, {}, {}};
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      const Node& n = nodes_[i];
      const int k = static_cast<int>(i);
      // The file being removed or cut is skipped, as its own unflushed data is not what replaces
      // it. A write at index 12 with a flush at 15 passes; one at 12 with a flush at 9 is
      // recorded.
      if (k != node && k != renamed && n.lastWrite != kNever && n.lastWrite > n.lastFlush) {
        // A copy already removed again holds nothing that could be lost.
        std::optional<std::string> copyPath;
        // Remembers a name only for files holding bytes of the removed file. finish() uses it if
        // the copy itself is removed later, since at this moment the copy may have been all that
        // was left.
        if (renamed < 0 && nodes_[node].preExisting && origins(k).count(node)) {
          for (const auto& [path, at] : nodeAt_)
            if (at == k) copyPath = path;
        }
        t.unflushed.push_back({k, n.writeLine, n.writeProgram, copyPath});
      }
    }
    if (nodes_[node].preExisting && renamed < 0) {
      // Looks for copies of the removed file whose name could vanish in a crash because their
      // directory was not synced after the name was made. Another name of the removed file itself
      // is no copy and is passed over.
      for (const auto& [path, entry] : entries_) {
        const auto it = nodeAt_.find(path);
        if (it == nodeAt_.end() || it->second == node) continue;
        const auto synced = dirSynced_.find(parentOf(path));
        if (synced != dirSynced_.end() && synced->second > entry.at) continue;
        if (origins(it->second).count(node)) t.unsyncedCopies.push_back({path, it->second, entry.line});
      }
    }
    triggers_.push_back(std::move(t));
  }

  // Cutting a file the run made itself destroys nothing from before and is ignored. cutAt keeps
  // the first cut, which wrote() cites for R4, while each cut records its own trigger.
  void cut(Process& p, const Syscall& c, int node, const std::string& path) {
    Node& n = nodes_[node];
    if (!n.preExisting) return;
    if (n.cutAt == kNever) n.cutAt = at_;
    trigger(c, p, node, "cuts " + rel(path) + " to nothing", true);
  }

  void unbind(const std::string& path) {
    const auto it = nodeAt_.find(path);
    if (it == nodeAt_.end()) return;
    nodes_[it->second].links--;
    nodeAt_.erase(it);
    entries_.erase(path);
  }

  // Taking the old name away first lets a file replaced by rename lose its name, and its entry,
  // before the new one takes the place.
  void bind(const std::string& path, int node, const Entry& e) {
    unbind(path);
    nodeAt_[path] = node;
    nodes_[node].links++;
    entries_[path] = e;
  }

  void open(Process& p, const Syscall& c, const std::string& dirArg, const std::string& pathArg,
            const std::string& flags) {
    const auto path = resolve(p, dirArg, pathArg);
    if (!path) return;
    Descriptor d;
    d.path = *path;
    d.cloexec = hasFlag(flags, "O_CLOEXEC");
    d.sync = hasFlag(flags, "O_SYNC") || hasFlag(flags, "O_DSYNC");
    const int result = static_cast<int>(c.result);
    // Must come before the directory test, because the path given with O_TMPFILE is a directory.
    // The node has no name until link() gives it one.
    if (hasFlag(flags, "O_TMPFILE")) {
      if (inRoot(*path)) d.node = newNode(false);
      (*p.fds)[result] = d;
      return;
    }
    if (hasFlag(flags, "O_DIRECTORY") || dirs_.count(*path)) {
      d.directory = true;
      (*p.fds)[result] = d;
      return;
    }
    if (inRoot(*path)) {
      const auto it = nodeAt_.find(*path);
      if (it != nodeAt_.end()) {
        d.node = it->second;
        if (hasFlag(flags, "O_TRUNC")) cut(p, c, d.node, *path);
      } else {
        // New, or made by something this trace does not show: the run's own.
        d.node = newNode(false);
        if (hasFlag(flags, "O_CREAT")) {
          bind(*path, d.node, entryHere(c, p));
        } else {
          // Without O_CREAT the open did not make the name, so no entry is recorded and no
          // directory sync is asked for.
          nodeAt_[*path] = d.node;
          nodes_[d.node].links = 1;
        }
      }
    }
    (*p.fds)[result] = d;
  }

  void rename(Process& p, const Syscall& c, const std::string& from, const std::string& to, bool exchange) {
    if (!inRoot(from) && !inRoot(to)) return;
    if (dirs_.count(from)) {
      renameDirectory(from, to, entryHere(c, p));
      return;
    }
    auto it = nodeAt_.find(from);
    // The source is inside the root but was not seen before. It gets a node with no write history,
    // so the rename itself can still be tracked.
    if (it == nodeAt_.end()) {
      if (!inRoot(from)) return;
      const int n = newNode(false);
      nodes_[n].links = 1;
      it = nodeAt_.emplace(from, n).first;
    }
    const int node = it->second;
    const auto target = nodeAt_.find(to);
    const int over = target == nodeAt_.end() ? -1 : target->second;
    // Both names already lead to the same file. POSIX makes such a rename do nothing and leaves
    // both names in place.
    if (over == node) return;
    // Whether the unflushed file matters depends on its being kept, so the R1 finding is stored
    // and finish() decides.
    if (own(p)) {
      const Node& n = nodes_[node];
      if (n.lastWrite != kNever && n.lastWrite > n.lastFlush)
        unflushedRenames_.push_back({node, Violation{"R1", p.program, c.pid, rel(to),
                                                     "renamed into place unflushed: last written at line " +
                                                         std::to_string(n.writeLine) + " by " +
                                                         n.writeProgram + ", no fsync/fdatasync after it",
                                                     c.line, c.text}});
      // An exchange leaves both files with a name, so it is no trigger. Passing node as the
      // renamed file keeps R2 from reporting the same missing flush again.
      if (over >= 0 && !exchange)
        trigger(c, p, over, "renames " + rel(from) + " over " + rel(to), false, node);
    }
    const Entry e = entryHere(c, p);
    if (exchange && over >= 0) {
      // The nodes are swapped directly, since bind() would first drop the other file's name. Both
      // names are new to their files, so both get an entry.
      nodeAt_[from] = over;
      nodeAt_[to] = node;
      entries_[from] = e;
      entries_[to] = e;
      return;
    }
    unbind(from);
    if (inRoot(to)) bind(to, node, e);
  }

  void renameDirectory(const std::string& from, const std::string& to, const Entry& e) {
    // Moving "/r/a" to "/r/b" turns "/r/a/x" into "/r/b/x" and leaves "/r/ab" alone, thanks to the
    // slash in the prefix.
    const auto moved = [&](const std::string& path) -> std::optional<std::string> {
      if (path == from) return to;
      if (path.starts_with(from + "/")) return to + path.substr(from.size());
      return std::nullopt;
    };
    const auto move = [&](auto& map) {
      std::remove_reference_t<decltype(map)> out;
      for (auto& [k, v] : map) out[moved(k).value_or(k)] = v;
      map = std::move(out);
    };
    move(nodeAt_);
    move(entries_);
    // Earlier syncs move along with the directory: the names inside it did not change, so they
    // need no new sync.
    move(dirSynced_);
    move(dirEntries_);
    std::set<std::string> dirs;
    for (const auto& d : dirs_) dirs.insert(moved(d).value_or(d));
    dirs_ = std::move(dirs);
    // Only the directory's own new name is a new demand, on the directory that now contains it.
    dirEntries_[to] = e;
  }

  void remove(Process& p, const Syscall& c, const std::string& path, bool directory) {
    if (!inRoot(path)) return;
    if (directory || dirs_.count(path)) {
      dirs_.erase(path);
      dirEntries_.erase(path);
      return;
    }
    const auto it = nodeAt_.find(path);
    if (it == nodeAt_.end()) return;
    const int node = it->second;
    // A file the run made itself can go without a trigger; only the loss of one from before asks
    // whether its replacement was flushed.
    if (nodes_[node].preExisting) trigger(c, p, node, "removes " + rel(path), false);
    unbind(path);
  }

  void link(Process& p, const Syscall& c) {
    // linkat(olddirfd, oldpath, newdirfd, newpath, flags) or link(oldpath, newpath)
    const bool at = c.name == "linkat";
    if (at && c.args.size() < 5) return;
    if (!at && c.args.size() < 2) return;
    const auto to = at ? resolve(p, c.args[2], c.args[3]) : resolve(p, "AT_FDCWD", c.args[1]);
    if (!to || !inRoot(*to)) return;
    int node = -1;
    const auto oldText = decodeString(at ? c.args[1] : c.args[0]);
    // With AT_EMPTY_PATH and an empty old path, the first argument is itself the file to link.
    // This is one way to name an O_TMPFILE file; the /proc form below is another.
    if (at && oldText && oldText->empty() && hasFlag(c.args[4], "AT_EMPTY_PATH")) {
      if (const Descriptor* d = fd(p, c.args[0])) node = d->node;
    } else if (oldText && oldText->starts_with("/proc/")) {
      // /proc/self/fd/N or /proc/PID/fd/N
      const std::string rest = oldText->substr(6);
      const auto slash = rest.find("/fd/");
      // For "/proc/self/fd/7", rest is "self/fd/7" and slash is 4, so who is "self" and the text
      // from position 8 is the descriptor, "7".
      if (slash != std::string::npos) {
        const std::string who = rest.substr(0, slash);
        const int pid = who == "self" ? c.pid : std::atoi(who.c_str());
        if (const Descriptor* d = fd(proc(pid), rest.substr(slash + 4))) node = d->node;
      }
    } else {
      const auto from = at ? resolve(p, c.args[0], c.args[1]) : resolve(p, "AT_FDCWD", c.args[0]);
      if (from) {
        const auto it = nodeAt_.find(*from);
        if (it != nodeAt_.end()) node = it->second;
      }
    }
    if (node >= 0) bind(*to, node, entryHere(c, p));
  }

  void step(const Syscall& c) {
    // Done before the test for failure: even a failed call shows that the process exists, so it
    // takes its copy of the parent's table now and not after the parent has changed it.
    Process& p = proc(c.pid);
    const auto& a = c.args;
    const std::string& n = c.name;
    if (!c.ok) return;
    if (n == "execve" || n == "execveat") {
      const auto path = decodeString(a.empty() ? std::string()
                                               : (n == "execve"  ? a[0]
                                                  : a.size() > 1 ? a[1]
                                                                 : ""));
      if (path) p.program = std::filesystem::path(*path).filename().string();
      // A new table rather than erasing in place, because the old one may be shared with a process
      // that goes on using it. Close-on-exec descriptors are left out, and the reading history
      // starts afresh for the new program.
      auto fresh = std::make_shared<DescriptorTable>();
      for (const auto& [k, d] : *p.fds)
        if (!d.cloexec) (*fresh)[k] = d;
      p.fds = fresh;
      p.cwd = std::make_shared<std::string>(*p.cwd);
      p.lastRead = -1;
      p.readNodes.clear();
    } else if (n == "open" && a.size() >= 2) {
      open(p, c, "AT_FDCWD", a[0], a[1]);
    } else if (n == "openat" && a.size() >= 3) {
      open(p, c, a[0], a[1], a[2]);
    } else if (n == "openat2" && a.size() >= 3) {
      open(p, c, a[0], a[1], a[2]);
    } else if (n == "creat" && !a.empty()) {
      open(p, c, "AT_FDCWD", a[0], "O_WRONLY|O_CREAT|O_TRUNC");
    } else if ((n == "write" || n == "pwrite64" || n == "writev" || n == "pwritev" || n == "pwritev2") &&
               !a.empty()) {
      // A result of 0 moved no bytes and so neither dirties the file nor counts as a read.
      if (c.result > 0)
        if (Descriptor* d = fd(p, a[0])) wrote(p, c, *d);
    } else if ((n == "read" || n == "pread64" || n == "readv" || n == "preadv" || n == "preadv2") &&
               !a.empty()) {
      if (c.result > 0)
        if (Descriptor* d = fd(p, a[0])) read(p, *d);
    } else if ((n == "copy_file_range" && a.size() >= 3) || (n == "sendfile" && a.size() >= 2)) {
      Descriptor* in = fd(p, n == "sendfile" ? a[1] : a[0]);
      Descriptor* out = fd(p, n == "sendfile" ? a[0] : a[2]);
      if (c.result > 0 && out) {
        if (in) read(p, *in);
        wrote(p, c, *out);
        if (in && in->node >= 0 && out->node >= 0 && in->node != out->node)
          nodes_[out->node].sources.insert(in->node);
      }
    } else if (n == "ftruncate" && a.size() >= 2) {
      if (Descriptor* d = fd(p, a[0])) {
        // A length that is not a number compares unequal to 0 and is handled like any other new
        // length: as a write, because the changed size also needs a flush.
        if (d->node >= 0 && number(a[1]) == 0)
          cut(p, c, d->node, d->path);
        else
          wrote(p, c, *d);
      }
    } else if (n == "truncate" && a.size() >= 2) {
      const auto path = resolve(p, "AT_FDCWD", a[0]);
      if (path && nodeAt_.count(*path)) {
        if (number(a[1]) == 0) {
          cut(p, c, nodeAt_[*path], *path);
        } else {
          // truncate has no descriptor, so a temporary one carries the path and node into wrote().
          Descriptor d{*path, nodeAt_[*path], false, false, false};
          wrote(p, c, d);
        }
      }
    } else if ((n == "fsync" || n == "fdatasync") && !a.empty()) {
      if (Descriptor* d = fd(p, a[0])) {
        // Syncing a directory secures the names in it, syncing a file its contents; the model
        // keeps the two apart, and neither stands in for the other.
        if (d->directory)
          dirSynced_[d->path] = at_;
        else if (d->node >= 0)
          nodes_[d->node].lastFlush = at_;
      }
    } else if (n == "sync" || n == "syncfs") {
      for (auto& node : nodes_) node.lastFlush = at_;
      for (const auto& d : dirs_) dirSynced_[d] = at_;
    } else if (n == "close" && !a.empty()) {
      // Only the number is forgotten. The node keeps its indexes, since closing a file does not
      // flush it.
      if (const auto k = number(a[0])) p.fds->erase(*k);
    } else if (n == "close_range" && a.size() >= 2) {
      const int first = number(a[0]).value_or(INT_MAX);
      const int last = a[1].find_first_not_of("0123456789") == std::string::npos
                           ? number(a[1]).value_or(INT_MAX)
                           : INT_MAX;
      // With this flag the descriptors stay open and are only marked; they go at the next execve.
      if (hasFlag(a.size() > 2 ? a[2] : "", "CLOSE_RANGE_CLOEXEC")) {
        for (auto& [k, d] : *p.fds)
          if (k >= first && k <= last) d.cloexec = true;
      } else {
        std::erase_if(*p.fds, [&](const auto& kv) { return kv.first >= first && kv.first <= last; });
      }
    } else if ((n == "dup" || n == "dup2" || n == "dup3") && !a.empty()) {
      if (Descriptor* d = fd(p, a[0])) {
        Descriptor copy = *d;
        // Close-on-exec belongs to the single descriptor, not to the open file, so the copy does
        // not take it over; of these three calls only dup3 can set it.
        copy.cloexec = n == "dup3" && a.size() >= 3 && hasFlag(a[2], "O_CLOEXEC");
        (*p.fds)[static_cast<int>(c.result)] = copy;
      }
    } else if (n == "fcntl" && a.size() >= 2) {
      Descriptor* d = fd(p, a[0]);
      if (!d) return;
      if (a[1] == "F_DUPFD" || a[1] == "F_DUPFD_CLOEXEC") {
        Descriptor copy = *d;
        copy.cloexec = a[1] == "F_DUPFD_CLOEXEC";
        (*p.fds)[static_cast<int>(c.result)] = copy;
      } else if (a[1] == "F_SETFD" && a.size() >= 3) {
        d->cloexec = hasFlag(a[2], "FD_CLOEXEC") || number(a[2]).value_or(0) != 0;
      }
    } else if ((n == "rename" && a.size() >= 2) || ((n == "renameat" || n == "renameat2") && a.size() >= 4)) {
      const bool at = n != "rename";
      const auto from = at ? resolve(p, a[0], a[1]) : resolve(p, "AT_FDCWD", a[0]);
      const auto to = at ? resolve(p, a[2], a[3]) : resolve(p, "AT_FDCWD", a[1]);
      if (from && to)
        rename(p, c, *from, *to, n == "renameat2" && a.size() >= 5 && hasFlag(a[4], "RENAME_EXCHANGE"));
    } else if ((n == "unlink" || n == "rmdir") && !a.empty()) {
      if (const auto path = resolve(p, "AT_FDCWD", a[0])) remove(p, c, *path, n == "rmdir");
    } else if (n == "unlinkat" && a.size() >= 2) {
      if (const auto path = resolve(p, a[0], a[1]))
        remove(p, c, *path, a.size() >= 3 && hasFlag(a[2], "AT_REMOVEDIR"));
    } else if ((n == "mkdir" && !a.empty()) || (n == "mkdirat" && a.size() >= 2)) {
      const auto path = n == "mkdir" ? resolve(p, "AT_FDCWD", a[0]) : resolve(p, a[0], a[1]);
      if (path && inRoot(*path)) {
        dirs_.insert(*path);
        dirEntries_[*path] = entryHere(c, p);
      }
    } else if (n == "link" || n == "linkat") {
      link(p, c);
    } else if (n == "chdir" && !a.empty()) {
      // Written through the shared pointer, so processes cloned with CLONE_FS move along.
      if (const auto path = resolve(p, "AT_FDCWD", a[0])) *p.cwd = *path;
    } else if (n == "fchdir" && !a.empty()) {
      if (const Descriptor* d = fd(p, a[0])) *p.cwd = d->path;
    }
  }

  // --- the end of the run ---------------------------------------------------

  void finish() {
    // Has to come first, because finalPath() reads this map. emplace keeps the first name in path
    // order for a file with several.
    for (const auto& [path, node] : nodeAt_) finalPaths_.emplace(node, path);
    for (auto& [node, v] : unflushedRenames_)
      if (finalPath(node)) found_.push_back(std::move(v));
    for (const auto& t : triggers_) {
      const Syscall& c = *t.call;
      if (t.cut && nodes_[t.node].lastWrite > t.at) continue;  // rewritten in place: that is R4's
      for (const auto& u : t.unflushed) {
        // A file still there at the end is judged under its final name, which may differ from the
        // one at the trigger. One removed later counts only if it held bytes of the lost file;
        // without either name it is dropped.
        auto path = finalPath(u.node);
        const bool kept = path.has_value();
        if (!kept) path = u.copyPath;
        if (!path || exempt(*path)) continue;
        found_.push_back(Violation{"R2", t.program, c.pid, rel(*path),
                                   "unflushed (last written at line " + std::to_string(u.writeLine) + " by " +
                                       u.writeProgram + ") when " + t.program + " " + t.what +
                                       (u.copyPath ? std::string(", whose bytes it holds") : std::string()) +
                                       (kept ? std::string() : std::string(" (removed later)")),
                                   c.line, c.text});
      }
      for (const auto& copy : t.unsyncedCopies) {
        found_.push_back(Violation{"R3", t.program, c.pid, rel(parentOf(copy.path)),
                                   "not synced after " + rel(copy.path) + " was made in it (line " +
                                       std::to_string(copy.madeLine) + ") before " + t.program + " " +
                                       t.what + ", which it was copied from",
                                   c.line, c.text});
      }
    }
    // Shared by files and directories, with kept telling whether the name still exists. A name
    // made at call 20 needs a sync of its directory at 21 or later; one at 18 does not cover it.
    const auto check = [&](const std::map<std::string, Entry>& entries, auto&& kept) {
      for (const auto& [path, e] : entries) {
        if (!kept(path)) continue;
        const std::string dir = parentOf(path);
        // Applies to the root itself when the run made it: its parent lies outside and is not
        // tracked.
        if (!inRoot(dir)) continue;
        const auto synced = dirSynced_.find(dir);
        if (synced != dirSynced_.end() && synced->second > e.at) continue;
        found_.push_back(Violation{"R3", e.program, e.pid, rel(dir),
                                   "never synced after " + rel(path) + " was made or renamed into it", e.line,
                                   e.call});
      }
    };
    check(entries_, [&](const std::string& p) { return nodeAt_.count(p) != 0; });
    check(dirEntries_, [&](const std::string& p) { return dirs_.count(p) != 0; });
  }

  std::vector<Violation> collect() {
    std::stable_sort(found_.begin(), found_.end(),
                     [](const Violation& x, const Violation& y) { return x.line < y.line; });
    std::vector<Violation> out;
    std::map<std::tuple<std::string, std::string, bool>, std::size_t> seen;
    for (auto& v : found_) {
      // R3 at the end and R3 before a removal are told apart.
      const auto key = std::make_tuple(v.rule, v.path, v.detail.starts_with("never"));
      const auto it = seen.find(key);
      if (it != seen.end()) {
        out[it->second].occurrences++;
        continue;
      }
      seen[key] = out.size();
      out.push_back(std::move(v));
    }
    return out;
  }
};

}  // namespace

// The checker gathers state as it replays, so each trace gets a fresh one. It lives only within
// this statement, while both arguments are still there.
std::vector<Violation> checkTrace(const std::vector<Syscall>& calls, const RunSetting& setting) {
  return Checker(calls, setting).run();
}

// Gives two lines without a final newline: the finding, with a count if it was merged from
// several, and below it the call that the first of them points to.
std::string describe(const Violation& v) {
  std::string s = v.rule + " " + v.program + "[" + std::to_string(v.pid) + "] " + v.path + ": " + v.detail;
  if (v.occurrences > 1) s += " (" + std::to_string(v.occurrences) + " times)";
  s += "\n    line " + std::to_string(v.line) + ": " + v.call;
  return s;
}

}  // namespace korva::durability
