/*
 * Runs the external archivers of the run's table to add files, to unpack archives and to compare
 * an archive with a directory. Each operation gets its table entry from archiverFor, builds a
 * command line and hands it to runExternal. Unpacking goes into a private directory owned by an
 * ExtractedArchive, whose destructor removes it, so unpacked files must be used while that object
 * lives. archiveHolds builds on the same unpacking to compare names and sizes.
 */
#include "korva/external/archivers.h"

#include <algorithm>
#include <map>

#include "korva/external/command_words.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "platform/dos_error.h"
#include "platform/dos_name.h"
#include "platform/dos_path.h"

namespace korva::external {
namespace {

constexpr std::uint16_t kNoMoreFiles = 18;

// An empty member list means the whole archive, just as *.* and * do.
bool isEveryMember(std::string_view members) {
  auto words = splitWords(members);
  return words.empty() || (words.size() == 1 && (words[0] == "*.*" || words[0] == "*"));
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string comes back.
std::string hostNameOf(const std::string& hostPath) { return hostPath.substr(hostPath.rfind('/') + 1); }

}  // namespace

// The dot is searched for in the file name only: C:\A.B\FILE has no extension, although its
// directory has a dot. The result keeps the dot.
std::string extensionOf(std::string_view path) {
  std::string_view name = platform::dosFileName(path);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return std::string(name.substr(dot));
}

bool isArchiveFileName(std::string_view path) { return isArchiveName(extensionOf(path)); }

// D:\ARC\LOGS.LZH gives D:\ARC\LOGS.BAK. An archive that itself ends in .BAK gives an empty name;
// otherwise archive and backup would be the same file, and the cleanup in addToArchive could
// delete the archive.
std::string backupNameOf(std::string_view archive) {
  const std::string extension = extensionOf(archive);
  if (extension.empty() || platform::dosUpper(extension) == ".BAK") return {};
  return std::string(archive.substr(0, archive.size() - extension.size())) + ".BAK";
}

// For the tags (ARCLOG) and (BACKUP) the configured archive type selects the archiver, and the
// extension of the file does not count. The cut to four characters keeps the dot and three
// letters, so ZIP becomes .ZIP. Callers must be ready for a null pointer.
const run::ArchiverTableEntry* archiverFor(run::RunContext& ctx, std::string_view archive,
                                           std::string_view tag) {
  std::string extension = extensionOf(archive);
  if (tag == "(ARCLOG)")
    extension = ("." + std::string(ctx.configuration.logfileArchiveType.text())).substr(0, 4);
  if (tag == "(BACKUP)")
    extension = ("." + std::string(ctx.configuration.backupArchiveType.text())).substr(0, 4);
  return ctx.archivers.find(extension);
}

AddResult addToArchive(run::RunContext& ctx, std::string_view archive, std::string_view files,
                       std::string_view tag) {
  AddResult result;
  const run::ArchiverTableEntry* entry = archiverFor(ctx, archive, tag);
  if (entry == nullptr) return result;
  FileOperands operands = expandFileOperands(ctx, files);
  result.missing = operands.missing;
  auto archiveHost = hostOperand(ctx, archive);
  // Without this stop the archiver would be started with no files named, and what it does then is
  // its own affair.
  if (operands.words.empty() || !archiveHost) {
    ctx.lastErrorCode = kNoMoreFiles;
    run::logLine(ctx, "! " + std::string(tag) + " Nothing to add to " + std::string(archive));
    result.archiveExists = ctx.files().exists(archive);
    return result;
  }
  ExternalCommand command;
  command.program = entry->addProgram;
  command.arguments = splitWords(entry->addParameters);
  // The order on the command line is the configured parameters, the archive, then the files.
  command.arguments.push_back(*archiveHost);
  command.arguments.insert(command.arguments.end(), operands.words.begin(), operands.words.end());
  command.workingDirectory = operands.workingDirectory;
  // Some archivers (LZH) keep the archive they update as <name>.bak.
  const std::string backup = backupNameOf(archive);
  // This has to be asked before the archiver runs; afterwards an old backup and a new one look
  // alike.
  const bool backupBefore = !backup.empty() && ctx.files().exists(backup);
  result.ran = true;
  result.outcome = runExternal(ctx, tag, archive, command);
  result.archiveExists = ctx.files().exists(archive);
  // Once the new archive is there, a backup the archiver left beside it is
  // of no use (night after night it would double the space); one that was
  // there before is not the archiver's and stays, and so does the backup
  // of an archiver that failed.
  if (result.succeeded() && !backup.empty() && !backupBefore && ctx.files().exists(backup))
    (void)ctx.files().remove(backup);
  return result;
}

ExtractedArchive::ExtractedArchive(run::RunContext& ctx, std::string directory)
    : ctx_(&ctx), directory_(std::move(directory)) {}

// The source's directory name is cleared explicitly because a moved-from string need not be empty.
// Its destructor then does nothing, and the directory is removed once, by the new owner.
ExtractedArchive::ExtractedArchive(ExtractedArchive&& other) noexcept
    : ctx_(other.ctx_),
      directory_(std::move(other.directory_)),
      outcome_(other.outcome_),
      removed_(other.removed_) {
  other.directory_.clear();
}

// A failed removal is only logged. The run context is held by pointer and must outlive this
// object.
ExtractedArchive::~ExtractedArchive() {
  if (directory_.empty()) return;
  if (!ctx_->files().removeTree(directory_).ok())
    run::logLine(*ctx_, "! Error removing work directory - " + directory_);
}

// The directory is read anew on each call, so files removed in the meantime no longer appear.
std::vector<std::string> ExtractedArchive::files() const {
  std::vector<std::string> names;
  for (const std::string& host : directoryFiles(*ctx_, directory_)) names.push_back(hostNameOf(host));
  return names;
}

// Compares without regard to case but returns the path with the name as it is spelled on the disk.
std::optional<std::string> ExtractedArchive::find(std::string_view name) const {
  const std::string wanted = platform::dosUpper(name);
  for (const std::string& file : files())
    if (platform::dosUpper(file) == wanted) return platform::joinDosPath(directory_, file);
  return std::nullopt;
}

platform::DosResult<std::unique_ptr<platform::File>> ExtractedArchive::openFile(std::string_view name) const {
  // A refused name is answered as not found before a path is built from it.
  if (!platform::isSafeFileName(name)) return platform::DosStatus(platform::dos::kFileNotFound);
  return ctx_->files().open(platform::joinDosPath(directory_, name),
                            platform::OpenMode{platform::Access::kRead, platform::Share::kDenyNone, true});
}

// An archiver that ends well but leaves no file behind does not count as a success.
bool ExtractedArchive::succeeded() const { return outcome_.succeeded() && !files().empty(); }

// An empty names list asks for every member. outcome_ is overwritten by each run and so describes
// the last one, while removed_ adds up over all runs.
void ExtractedArchive::runArchiver(const run::ArchiverTableEntry& entry, std::string_view archive,
                                   const std::vector<std::string>& names, std::string_view tag) {
  ExternalCommand command;
  command.program = entry.extractProgram;
  command.arguments = splitWords(entry.extractParameters);
  auto archiveHost = hostOperand(*ctx_, archive);
  command.arguments.push_back(archiveHost ? *archiveHost : std::string(archive));
  command.arguments.insert(command.arguments.end(), names.begin(), names.end());
  // The command names no target; the archiver unpacks into its current directory, which is why
  // this must be the private one.
  command.workingDirectory = directory_;
  outcome_ = runExternal(*ctx_, tag, archive, command);

  // Before anyone reads a file of it: nothing but plain files stays.
  auto removed = ctx_->files().removeUnsafeEntries(directory_);
  if (removed && *removed > 0) {
    removed_ += *removed;
    run::logLine(*ctx_, "! " + std::string(tag) + " " + std::to_string(*removed) +
                            " entries that are not plain files removed from what " + std::string(archive) +
                            " unpacked");
  }
}

// With *.TXT alone there is no plain name to ask for, so everything is unpacked and the files that
// do not match are removed again. With README.DOC the archiver is first asked for that name.
void ExtractedArchive::unpack(const run::ArchiverTableEntry& entry, std::string_view archive,
                              std::string_view members, std::string_view tag) {
  if (isEveryMember(members)) {
    runArchiver(entry, archive, {}, tag);
    return;
  }
  const std::vector<std::string> patterns = splitWords(members);
  // Deletes each unpacked file that matches none of the patterns and tells whether one matched.
  auto keepWanted = [&] {
    bool any = false;
    for (const std::string& file : files()) {
      bool wanted = std::any_of(patterns.begin(), patterns.end(),
                                [&](const std::string& p) { return platform::matchesDosPattern(file, p); });
      if (wanted)
        any = true;
      else
        (void)ctx_->files().remove(platform::joinDosPath(directory_, file));
    }
    return any;
  };
  std::vector<std::string> names;
  for (const std::string& member : patterns)
    if (!platform::hasWildcards(member)) names.push_back(member);
  if (!names.empty()) {
    runArchiver(entry, archive, names, tag);
    // An archiver that did not start or broke off is not tried a second time; only a run that
    // ended normally without a match leads on to the full unpacking.
    if (keepWanted() || !outcome_.started || outcome_.endedAbnormally) return;
  }
  // Archivers compare member names in their own way (some store them in
  // small letters, some match case exactly): without a match by name, every
  // member is unpacked and the wanted ones are kept.
  runArchiver(entry, archive, {}, tag);
  (void)keepWanted();
}

// Unpacks a further archive into the same directory, beside what is already there. True means only
// that an archiver was found; how it ended is in the outcome, which now belongs to this archive.
bool ExtractedArchive::extractAlso(std::string_view archive, std::string_view tag) {
  const run::ArchiverTableEntry* entry = archiverFor(*ctx_, archive, tag);
  if (entry == nullptr) return false;
  unpack(*entry, archive, "*.*", tag);
  return true;
}

// An empty result means that there is no archiver or no work directory. A failed archiver still
// returns an object, so the caller has to ask succeeded().
std::optional<ExtractedArchive> extractFromArchive(run::RunContext& ctx, std::string_view archive,
                                                   std::string_view members, std::string_view tag) {
  const run::ArchiverTableEntry* entry = archiverFor(ctx, archive, tag);
  if (entry == nullptr) return std::nullopt;
  const std::string work = std::string(ctx.configuration.workDirectory.text());
  auto made = ctx.files().makePrivateDirectory(work);
  if (!made) {
    ctx.lastErrorCode = made.code();
    run::logLine(ctx, "! " + std::string(tag) + " Error creating work directory in " + work +
                          " - Error code " + std::to_string(made.code()));
    return std::nullopt;
  }
  // The object takes over the directory before anything is unpacked, so the directory is also
  // removed if unpacking throws.
  ExtractedArchive extracted(ctx, *made);
  extracted.unpack(*entry, archive, members, tag);
  return extracted;
}

bool archiveHolds(run::RunContext& ctx, std::string_view archive, std::string_view tag,
                  std::string_view directory) {
  std::map<std::string, std::uint64_t> expected;
  for (const std::string& host : directoryFiles(ctx, directory)) {
    auto st = ctx.files().stat(host);
    if (!st) return false;
    expected[platform::dosUpper(hostNameOf(host))] = st->size;
  }
  auto extracted = extractFromArchive(ctx, archive, "*.*", tag);
  // The archiver's outcome is asked here, not succeeded() of the object, which would reject an
  // archive without files even when the directory is empty too.
  if (!extracted || !extracted->outcome().succeeded()) return false;
  std::map<std::string, std::uint64_t> found;
  for (const std::string& name : extracted->files()) {
    auto st = ctx.files().stat(platform::joinDosPath(extracted->directory(), name));
    if (!st) return false;
    found[platform::dosUpper(name)] = st->size;
  }
  // Both maps must agree entirely: a missing member, an extra one or a different size gives false.
  // Names are compared in upper case; contents are not compared.
  return found == expected;
}

}  // namespace korva::external
