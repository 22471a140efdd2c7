// The archivers: adding files to an archive and extracting an archive, each
// with the programs and parameters of the archiver table (built at
// start-up, held in the run context), through the external program runner.
//
// Command words: the program, its parameters split at blanks, the archive
// as a host path, then the files (add) or the members (extract).  No shell
// is involved.  The Linux settings of the table (README) are, by type:
//
//   ZIP  add "zip" "-q -j"          extract "unzip" "-o -qq -j -C"
//   ARJ  add "arj" "a -y -e"        extract "arj"   "e -y"
//   LZH  add "jlha" "aq"            extract "lhasa" "eqfi"
//        (jlha keeps an updated archive's old copy as <name>.bak, which
//        addToArchive removes once the archive is there)
//   ARC  add "arc" "a"              extract "arc"   "xo"
//   PAK, ZOO, SQZ: no programs on Linux; a call fails with the runner's
//   "could not be started" line.
//
// Extracted contents are untrusted: they always land in a fresh private
// directory under workDirectory (mode 0700), everything in it that is not a
// plain file (symbolic links, directories, devices, pipes) is removed
// before the caller sees it, files are read with noFollow, and the
// directory is removed with all it holds when the ExtractedArchive goes,
// also when the archiver failed.  Exit codes are not trusted alone: an
// archiver may return 0 and create nothing, so callers look for the files
// (ExtractedArchive::files, AddResult::archiveExists).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korva/outside/runner.h"
#include "korva/run/archiver_table.h"
#include "platform/file_system.h"

namespace korva::run {
struct RunContext;
}

namespace korva::external {

// True when the extension (with its dot) is one of ".ARC", ".ARJ", ".LZH",
// ".PAK", ".ZIP", ".ZOO", ".SQZ", without regard to letter case.
using run::isArchiveName;

// The extension of a file name or path (".ZIP"), or "" when it has none.
[[nodiscard]] std::string extensionOf(std::string_view path);
// isArchiveName of the name's extension ("GAME.ZIP" and "game.zip" yes).
[[nodiscard]] bool isArchiveFileName(std::string_view path);
// The name an archiver keeps an updated archive's old copy under: the
// archive's path with the extension ".BAK"; "" for a name without an
// extension or one that is a .BAK itself.
[[nodiscard]] std::string backupNameOf(std::string_view archive);

// Who calls an archiver and what the call means.  The caller's keyword
// alone ("(REARC)") is the common case and converts to one.
struct ArchiverUse {
  ArchiverUse(std::string_view keywordTag) : tag(keywordTag) {}
  ArchiverUse(const char* keywordTag) : tag(keywordTag) {}
  ArchiverUse(const std::string& keywordTag) : tag(keywordTag) {}
  ArchiverUse(std::string_view keywordTag, std::string_view archiveType)
      : tag(keywordTag), type(archiveType) {}

  // The caller's keyword in parentheses, for the log lines.
  std::string tag;
  // The archive type the archive is handled as ("ZIP"), whatever its own
  // extension: the dated archives of ARCLOG and BACKUP, whose names may end
  // in a digit (".ZI0").  Empty: the archive's extension decides.
  std::string type;
  // What an errorlevel of the archiver is to the caller (runner.h).
  Errorlevels errorlevels = Errorlevels::kFailure;
};

// The table entry that an archive is handled with: that of "." + the
// use's type (cut to 4 characters) when it has one, otherwise that of the
// archive's extension, in any letter case.  Nothing when no entry matches.
[[nodiscard]] const run::ArchiverTableEntry* archiverFor(run::RunContext& ctx, std::string_view archive,
                                                         const ArchiverUse& use);

// Changes an archive that is there through an outside program, on a copy
// beside it ("KA" + six digits + the archive's extension): `change` gets the
// copy's DOS and host path and says whether the program succeeded.  The copy
// takes the archive's place only then, flushed and with its directory
// synced; otherwise it is removed and the archive stays as it was.  Returns
// 0, the DOS error code of a step that failed (logged with `tag`), or 1 when
// `change` failed.
[[nodiscard]] std::uint16_t changeOnCopy(
    run::RunContext& ctx, std::string_view archive, std::string_view tag,
    const std::function<bool(const std::string& copy, const std::string& copyHost)>& change);

struct AddResult {
  bool ran = false;                  // false: no entry matched, or no file to add
  ExternalOutcome outcome;           // what the runner reported
  bool archiveExists = false;        // the archive is there after the call
  std::vector<std::string> missing;  // items of `files` that named no file
  // Why the archiver did not run: 127 (no archiver configured for the
  // type), 18 (nothing to add) or the DOS code of the copy that failed; 0
  // when no entry matched.
  std::uint16_t notRunCode = 0;
  // The archiver ran to its end with 0 and the archive is there.
  [[nodiscard]] bool succeeded() const { return ran && outcome.succeeded() && archiveExists; }
  // The errorlevel of the archiver when it ran (or the DOS code of putting
  // the updated archive in place), otherwise notRunCode.
  [[nodiscard]] std::uint16_t code() const { return ran ? outcome.errorLevel : notRunCode; }
};

// Adds files to the archive (a DOS path; created when missing).  `files` is
// a name, a DOS pattern or a blank-separated list of them, as the callers
// write it; patterns are expanded by DOS's rules ("*.*" is every file), and
// the archiver starts in the directory of the first item, so the archive
// stores bare names.  Items that name no file are left out; when none
// remains the archiver does not run, "! " + tag + " Nothing to add to " +
// archive is logged and the code is 18.  When no table entry matches,
// nothing happens at all (no line; the code is 0).
//
// The command line stays well inside the system's limit on one: when the
// names would take more than kArgumentBudget bytes, zip reads them from a
// list on its standard input ("-@"), arj is given the pattern "*" for a
// whole directory, and any other archiver is called once for each share of
// the names that fits (the result is that of the last call; a failed call
// ends the adding).
AddResult addToArchive(run::RunContext& ctx, std::string_view archive, std::string_view files,
                       const ArchiverUse& use);
inline constexpr std::size_t kArgumentBudget = 64 * 1024;

// The most that the unpacking of one archive may write, the archives
// unpacked beside it included, in MB: KORVA_UNPACK_LIMIT_MB when it is set
// to a whole number above 0, otherwise kDefaultUnpackLimitMb.  No file the
// archiver writes may pass it (the child's file size limit), the whole
// directory is measured while the archiver runs (it is stopped when the
// total passes the limit) and again after it.
inline constexpr std::uint64_t kDefaultUnpackLimitMb = 300;
[[nodiscard]] std::uint64_t unpackLimitMb(run::RunContext& ctx);

// The contents of one archive, unpacked into a private directory that is
// removed (with all it holds) when the object goes.  Move-only.
class ExtractedArchive {
 public:
  ExtractedArchive(ExtractedArchive&& other) noexcept;
  ExtractedArchive& operator=(ExtractedArchive&&) = delete;
  ExtractedArchive(const ExtractedArchive&) = delete;
  ExtractedArchive& operator=(const ExtractedArchive&) = delete;
  ~ExtractedArchive();

  // DOS path of the private directory (no trailing backslash).
  [[nodiscard]] const std::string& directory() const { return directory_; }
  // What the runner reported for the (last) archiver call.
  [[nodiscard]] const ExternalOutcome& outcome() const { return outcome_; }
  // The names of the plain files now in the directory, in name order (host
  // names, long ones included).  Join them to directory() to open them;
  // open them with OpenMode::noFollow.
  [[nodiscard]] std::vector<std::string> files() const;
  // DOS path of a file in the directory, found without regard to letter
  // case, or nothing.
  [[nodiscard]] std::optional<std::string> find(std::string_view name) const;
  // Opens a file of the directory for reading (deny-none) without following
  // a symbolic link, as every file from an archive is to be read.
  [[nodiscard]] platform::DosResult<std::unique_ptr<platform::File>> openFile(std::string_view name) const;
  // The archiver ran to its end with 0, at least one file is there and
  // the unpacking limit was kept.
  [[nodiscard]] bool succeeded() const;
  // The same, but the archiver ended with errorlevel 1, the archivers'
  // warning (a member name it changed, a path it left out): the files were
  // unpacked all the same.
  [[nodiscard]] bool succeededWithWarning() const;
  // The unpacking wrote more than unpackLimitMb (all calls so far).
  [[nodiscard]] bool overLimit() const { return overLimit_; }
  [[nodiscard]] std::uint64_t limitMb() const { return limitMb_; }
  // Entries that were not plain files and were removed (all calls).
  [[nodiscard]] std::size_t removedEntries() const { return removed_; }

  // Unpacks another archive into the same directory (the nested archives
  // of a virus scan), with the same care; the outcome becomes that call's.
  // False when no table entry matches its extension (nothing runs).
  bool extractAlso(std::string_view archive, const ArchiverUse& use);

 private:
  friend std::optional<ExtractedArchive> extractFromArchive(run::RunContext&, std::string_view,
                                                            std::string_view, const ArchiverUse&);
  ExtractedArchive(run::RunContext& ctx, std::string directory);
  void unpack(const run::ArchiverTableEntry& entry, std::string_view archive, std::string_view members,
              const ArchiverUse& use);
  void runArchiver(const run::ArchiverTableEntry& entry, std::string_view archive,
                   const std::vector<std::string>& names, const ArchiverUse& use);

  run::RunContext* ctx_;
  std::string directory_;
  ExternalOutcome outcome_;
  std::size_t removed_ = 0;
  std::uint64_t limitMb_ = kDefaultUnpackLimitMb;
  bool overLimit_ = false;
};

// Extracts members of the archive (a DOS path) into a fresh private
// directory under workDirectory.  `members` is "*.*" (every member) or
// names / DOS patterns separated by blanks: names are passed to the
// archiver (when none of them comes out that way, as archivers differ in
// how they compare member names, every member is unpacked; not so where
// the archiver compares without regard to case, unzip given -C, and only
// names were asked for: its one run found what there is, and it is given
// each name in one spelling), and afterwards
// only the files that match one of them (DOS's rules, without regard to
// case) are kept.  Nothing when no table entry
// matches the archive's extension (nothing runs, no line).  When the
// private directory cannot be made, "! " + tag + " Error creating work
// directory in " + workDirectory + " - Error code " + code is logged and
// nothing is returned.
[[nodiscard]] std::optional<ExtractedArchive> extractFromArchive(run::RunContext& ctx,
                                                                 std::string_view archive,
                                                                 std::string_view members,
                                                                 const ArchiverUse& use);

// Checks a freshly written archive before anything is deleted in its
// favour: it is extracted (as above) and must give back exactly the plain
// files of `directory` - the same names without regard to case and the
// same sizes.  False when it cannot be extracted or differs.
[[nodiscard]] bool archiveHolds(run::RunContext& ctx, std::string_view archive, const ArchiverUse& use,
                                std::string_view directory);

}  // namespace korva::external
