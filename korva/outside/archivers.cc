#include "korva/outside/archivers.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "common/text.h"
#include "common/whole_file.h"
#include "korva/outside/command_words.h"
#include "korva/run/activity_log.h"
#include "korva/run/common_routines.h"
#include "korva/run/run_context.h"
#include "platform/dos_error.h"
#include "platform/dos_name.h"
#include "platform/dos_path.h"

namespace korva::external {
namespace {

constexpr std::uint16_t kNoMoreFiles = 18;
// The code of a program that cannot be started.
constexpr std::uint16_t kNotConfigured = 127;

bool isEveryMember(std::string_view members) {
  auto words = splitWords(members);
  return words.empty() || (words.size() == 1 && (words[0] == "*.*" || words[0] == "*"));
}

std::string hostNameOf(const std::string& hostPath) { return hostPath.substr(hostPath.rfind('/') + 1); }

// An archiver whose program field is empty is not configured: the task
// that needs it says so and goes on as for a file of no archive type.
bool isConfigured(run::RunContext& ctx, const run::ArchiverTableEntry& entry, const std::string& program,
                  std::string_view archive, std::string_view tag) {
  if (!trimLeft(program).empty()) return true;
  run::logLine(ctx, "! " + std::string(tag) + " No archiver configured for " + entry.typeName + " files - " +
                        std::string(archive) + " skipped");
  return false;
}

}  // namespace

std::string extensionOf(std::string_view path) {
  std::string_view name = platform::dosFileName(path);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return std::string(name.substr(dot));
}

bool isArchiveFileName(std::string_view path) { return isArchiveName(extensionOf(path)); }

std::string backupNameOf(std::string_view archive) {
  const std::string extension = extensionOf(archive);
  if (extension.empty() || platform::dosUpper(extension) == ".BAK") return {};
  return std::string(archive.substr(0, archive.size() - extension.size())) + ".BAK";
}

const run::ArchiverTableEntry* archiverFor(run::RunContext& ctx, std::string_view archive,
                                           const ArchiverUse& use) {
  const std::string extension = use.type.empty() ? extensionOf(archive) : ("." + use.type).substr(0, 4);
  return ctx.archivers.find(extension);
}

namespace {

// The bytes that argument words take in a new program's memory: each
// text, its end and its pointer.
std::size_t argumentBytes(const std::vector<std::string>& words) {
  std::size_t total = 0;
  for (const std::string& w : words) total += w.size() + 1 + sizeof(char*);
  return total;
}

// The lower-case last component of a program text's first word ("zip" of
// "/usr/bin/zip -q").
std::string programBase(std::string_view program) {
  auto words = splitWords(program);
  if (words.empty()) return {};
  std::string_view first = words.front();
  if (auto cut = first.find_last_of("\\/:"); cut != std::string_view::npos) first.remove_prefix(cut + 1);
  std::string base(first);
  for (char& c : base) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (base.size() > 4 && base.ends_with(".exe")) base.resize(base.size() - 4);
  return base;
}

// Whether the extract program compares member names without regard to
// letter case: unzip given -C (alone or among other one-letter options).
bool matchesNamesWithoutCase(const run::ArchiverTableEntry& entry) {
  if (programBase(entry.extractProgram) != "unzip") return false;
  for (const std::string& word : splitWords(entry.extractParameters))
    if (word.size() > 1 && word[0] == '-' && word[1] != '-' && word.find('C') != std::string::npos)
      return true;
  return false;
}

// True when the files operand is every file of one directory ("W\*.*").
bool isWholeDirectory(std::string_view files) {
  auto words = splitWords(files);
  if (words.size() != 1) return false;
  const std::string_view name = platform::dosFileName(words[0]);
  return name == "*.*" || name == "*";
}

}  // namespace

namespace {

std::string copyNameBeside(run::RunContext& ctx, std::string_view archive) {
  const std::string_view name = platform::dosFileName(archive);
  const std::size_t dot = name.rfind('.');
  const std::string extension(dot == std::string_view::npos ? std::string_view() : name.substr(dot));
  return std::string(platform::dosDirectoryPart(archive)) + "KA" +
         padLeft(std::to_string(run::drawNumber(ctx, 1000000)), '0', 6) + extension;
}

// Puts the changed copy in the archive's place: flushed, renamed, its
// directory synced.  Removes what is left of the copy either way.
platform::DosStatus placeCopy(run::RunContext& ctx, const std::string& copy, std::string_view archive,
                              bool changed) {
  platform::DosStatus placed = changed && ctx.files().exists(copy)
                                   ? makeDurable(ctx.files(), copy)
                                   : platform::DosStatus(platform::dos::kFileNotFound);
  if (changed && placed) placed = ctx.files().rename(copy, archive);
  if (changed && placed) placed = syncDirectoryOf(ctx.files(), archive);
  if (ctx.files().exists(copy)) (void)ctx.files().remove(copy);
  // A backup the archiver kept of the copy is ours alone.  It is a file the
  // archiver made beside the one it was asked for, which the name cache has
  // not seen.
  if (const std::string kept = backupNameOf(copy); !kept.empty()) {
    ctx.files().forgetCachedNames();
    if (ctx.files().exists(kept)) (void)ctx.files().remove(kept);
  }
  return placed;
}

}  // namespace

std::uint16_t changeOnCopy(
    run::RunContext& ctx, std::string_view archive, std::string_view tag,
    const std::function<bool(const std::string& copy, const std::string& copyHost)>& change) {
  const std::string copy = copyNameBeside(ctx, archive);
  if (const platform::DosStatus copied = run::copyFile(ctx.files(), archive, copy, false); !copied) {
    run::logLine(ctx, "! " + std::string(tag) + " Error copying " + std::string(archive) +
                          " to change it - Error code " + std::to_string(copied.code()));
    return copied.code();
  }
  auto host = ctx.files().hostPath(copy);
  bool changed = false;
  if (host) ctx.files().runProgramWriting(copy, [&] { changed = change(copy, *host); });
  const platform::DosStatus placed = placeCopy(ctx, copy, archive, changed);
  if (!changed) return 1;
  if (!placed) {
    run::logLine(ctx, "! " + std::string(tag) + " Error putting the changed " + std::string(archive) +
                          " in place - Error code " + std::to_string(placed.code()));
    return placed.code();
  }
  return 0;
}

AddResult addToArchive(run::RunContext& ctx, std::string_view archive, std::string_view files,
                       const ArchiverUse& use) {
  const std::string_view tag = use.tag;
  AddResult result;
  const run::ArchiverTableEntry* entry = archiverFor(ctx, archive, use);
  if (entry == nullptr) return result;
  if (!isConfigured(ctx, *entry, entry->addProgram, archive, tag)) {
    result.notRunCode = kNotConfigured;
    return result;
  }
  FileOperands operands = expandFileOperands(ctx, files);
  result.missing = operands.missing;
  // An archive that is there is updated on a copy beside it, which takes
  // its place only when the archiver succeeded and the copy is on the disk:
  // an archiver that rewrites its archive in place and fails (a full disk)
  // never takes the archive with it.
  const bool existed = ctx.files().isRegularFile(archive);
  std::string working(archive);
  if (existed) working = copyNameBeside(ctx, archive);
  auto archiveHost = hostOperand(ctx, archive);
  if (operands.words.empty() || !archiveHost) {
    result.notRunCode = kNoMoreFiles;
    run::logLine(ctx, "! " + std::string(tag) + " Nothing to add to " + std::string(archive));
    result.archiveExists = ctx.files().exists(archive);
    return result;
  }
  if (existed) {
    if (const platform::DosStatus copied = run::copyFile(ctx.files(), archive, working, false); !copied) {
      result.notRunCode = copied.code();
      run::logLine(ctx, "! " + std::string(tag) + " Error copying " + std::string(archive) +
                            " to update it - Error code " + std::to_string(copied.code()));
      result.archiveExists = true;
      return result;
    }
    archiveHost = hostOperand(ctx, working);
    if (!archiveHost) {
      (void)ctx.files().remove(working);
      result.archiveExists = true;
      return result;
    }
  }
  ExternalCommand command;
  command.program = entry->addProgram;
  command.arguments = splitWords(entry->addParameters);
  command.arguments.push_back(*archiveHost);
  command.workingDirectory = operands.workingDirectory;
  command.errorlevels = use.errorlevels;
  // Some archivers (LZH) keep the archive they update as <name>.bak.
  const std::string backup = backupNameOf(working);
  const bool backupBefore = !backup.empty() && ctx.files().exists(backup);
  result.ran = true;
  // The archive is this task's own change to its directory (often an area
  // the task goes on looking up names in).
  ctx.files().runProgramWriting(working, [&] {
    const std::vector<std::string> fixed = command.arguments;
    auto runWith = [&](const std::vector<std::string>& names) {
      command.arguments = fixed;
      command.arguments.insert(command.arguments.end(), names.begin(), names.end());
      result.outcome = runExternal(ctx, tag, archive, command);
    };

    // The names go on the command line as long as they stay well inside the
    // system's limit; beyond it the archiver gets a list it reads (zip) or a
    // pattern it expands itself (arj, for a whole directory), and any other
    // is called once per share of the names that fits.
    const std::string base = programBase(entry->addProgram);
    const bool lineEnds = std::any_of(operands.words.begin(), operands.words.end(),
                                      [](const std::string& w) { return w.find('\n') != std::string::npos; });
    if (argumentBytes(fixed) + argumentBytes(operands.words) <= kArgumentBudget) {
      runWith(operands.words);
    } else if (base == "zip" && !lineEnds) {
      const std::string list = run::joinPath(ctx.configuration.systemPath.text(),
                                             "korva" + std::to_string(run::drawNumber(ctx, 999)) + ".LST");
      std::string text;
      for (const std::string& w : operands.words) text += w + "\n";
      writeFileWhole(ctx.files(), list,
                     std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), ".$LS",
                     "external/archivers:list");
      command.standardInput = list;
      runWith({"-@"});
      command.standardInput.clear();
      (void)ctx.files().remove(list);
    } else if (base == "arj" && isWholeDirectory(files)) {
      runWith({"*"});
    } else {
      std::vector<std::string> share;
      std::size_t bytes = argumentBytes(fixed);
      for (std::size_t i = 0; i <= operands.words.size(); ++i) {
        const bool last = i == operands.words.size();
        if (!share.empty() && (last || bytes + argumentBytes({operands.words[i]}) > kArgumentBudget)) {
          runWith(share);
          if (!result.outcome.succeeded()) break;
          share.clear();
          bytes = argumentBytes(fixed);
        }
        if (last) break;
        share.push_back(operands.words[i]);
        bytes += argumentBytes({operands.words[i]});
      }
    }
  });
  if (existed) {
    const bool made = result.outcome.succeeded();
    if (const platform::DosStatus placed = placeCopy(ctx, working, archive, made); made && !placed) {
      run::logLine(ctx, "! " + std::string(tag) + " Error putting the updated " + std::string(archive) +
                            " in place - Error code " + std::to_string(placed.code()));
      result.outcome.errorLevel = placed.code();
    }
  }
  result.archiveExists = ctx.files().exists(archive);
  // Once the new archive is there, a backup the archiver left beside it is
  // of no use (night after night it would double the space); one that was
  // there before is not the archiver's and stays, and so does the backup
  // of an archiver that failed.
  if (result.succeeded() && !backup.empty() && !backupBefore && ctx.files().exists(backup))
    (void)ctx.files().remove(backup);
  return result;
}

std::uint64_t unpackLimitMb(run::RunContext& ctx) {
  auto text = ctx.platform.environment.get("KORVA_UNPACK_LIMIT_MB");
  if (!text) return kDefaultUnpackLimitMb;
  const std::string value = trimRight(trimLeft(*text));
  std::uint64_t mb = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), mb);
  if (value.empty() || error != std::errc() || end != value.data() + value.size() || mb == 0 ||
      mb > (std::uint64_t{1} << 40))
    return kDefaultUnpackLimitMb;
  return mb;
}

ExtractedArchive::ExtractedArchive(run::RunContext& ctx, std::string directory)
    : ctx_(&ctx), directory_(std::move(directory)), limitMb_(unpackLimitMb(ctx)) {}

ExtractedArchive::ExtractedArchive(ExtractedArchive&& other) noexcept
    : ctx_(other.ctx_),
      directory_(std::move(other.directory_)),
      outcome_(other.outcome_),
      removed_(other.removed_),
      limitMb_(other.limitMb_),
      overLimit_(other.overLimit_) {
  other.directory_.clear();
}

ExtractedArchive::~ExtractedArchive() {
  if (directory_.empty()) return;
  // A destructor may run while a failure of the disk unwinds the run: what
  // fails here must not end the process on the spot (a later start removes
  // a directory left behind).
  try {
    if (!ctx_->files().removeTree(directory_).ok())
      run::logLine(*ctx_, "! Error removing work directory - " + directory_);
  } catch (...) {  // NOLINT(bugprone-empty-catch)
  }
}

std::vector<std::string> ExtractedArchive::files() const {
  std::vector<std::string> names;
  for (const std::string& host : directoryFiles(*ctx_, directory_)) names.push_back(hostNameOf(host));
  return names;
}

std::optional<std::string> ExtractedArchive::find(std::string_view name) const {
  const std::string wanted = platform::dosUpper(name);
  for (const std::string& file : files())
    if (platform::dosUpper(file) == wanted) return platform::joinDosPath(directory_, file);
  return std::nullopt;
}

platform::DosResult<std::unique_ptr<platform::File>> ExtractedArchive::openFile(std::string_view name) const {
  if (!platform::isSafeFileName(name)) return platform::DosStatus(platform::dos::kFileNotFound);
  return ctx_->files().open(platform::joinDosPath(directory_, name),
                            platform::OpenMode{platform::Access::kRead, platform::Share::kDenyNone, true});
}

bool ExtractedArchive::succeeded() const { return outcome_.succeeded() && !overLimit_ && !files().empty(); }

bool ExtractedArchive::succeededWithWarning() const {
  constexpr std::uint16_t kWarning = 1;
  return outcome_.started && !outcome_.endedAbnormally && outcome_.errorLevel == kWarning && !overLimit_ &&
         !files().empty();
}

void ExtractedArchive::runArchiver(const run::ArchiverTableEntry& entry, std::string_view archive,
                                   const std::vector<std::string>& names, const ArchiverUse& use) {
  const std::string_view tag = use.tag;
  ExternalCommand command;
  command.errorlevels = use.errorlevels;
  command.program = entry.extractProgram;
  command.arguments = splitWords(entry.extractParameters);
  auto archiveHost = hostOperand(*ctx_, archive);
  command.arguments.push_back(archiveHost ? *archiveHost : std::string(archive));
  command.arguments.insert(command.arguments.end(), names.begin(), names.end());
  command.workingDirectory = directory_;
  // What one call may write: no file past the limit, and the directory's
  // total (what earlier calls left included) measured while it runs.
  const std::uint64_t limit = limitMb_ * 1024 * 1024;
  command.fileSizeLimit = limit + 1;
  command.withinBounds = [this, limit] {
    auto size = ctx_->files().treeSize(directory_);
    return !size || *size <= limit;
  };
  outcome_ = runExternal(*ctx_, tag, archive, command);
  auto written = ctx_->files().treeSize(directory_);
  if (outcome_.overBound || (written && *written > limit)) overLimit_ = true;

  // Before anyone reads a file of it: nothing but plain files stays.
  auto removed = ctx_->files().removeUnsafeEntries(directory_);
  if (removed && *removed > 0) {
    removed_ += *removed;
    run::logLine(*ctx_, "! " + std::string(tag) + " " + std::to_string(*removed) +
                            " entries that are not plain files removed from what " + std::string(archive) +
                            " unpacked");
  }
}

void ExtractedArchive::unpack(const run::ArchiverTableEntry& entry, std::string_view archive,
                              std::string_view members, const ArchiverUse& use) {
  if (isEveryMember(members)) {
    runArchiver(entry, archive, {}, use);
    return;
  }
  const std::vector<std::string> patterns = splitWords(members);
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
  const bool caseBlind = matchesNamesWithoutCase(entry);
  std::vector<std::string> names;
  for (const std::string& member : patterns) {
    if (platform::hasWildcards(member)) continue;
    // One spelling is enough where the archiver compares without case.
    if (caseBlind && std::any_of(names.begin(), names.end(), [&](const std::string& named) {
          return platform::dosUpper(named) == platform::dosUpper(member);
        }))
      continue;
    names.push_back(member);
  }
  if (!names.empty()) {
    runArchiver(entry, archive, names, use);
    if (keepWanted() || !outcome_.started || outcome_.endedAbnormally) return;
    // That run already found every member of those names there is.
    const bool allNamed = std::none_of(patterns.begin(), patterns.end(),
                                       [](const std::string& p) { return platform::hasWildcards(p); });
    if (caseBlind && allNamed) return;
  }
  // Archivers compare member names in their own way (some store them in
  // small letters, some match case exactly): without a match by name, every
  // member is unpacked and the wanted ones are kept.
  runArchiver(entry, archive, {}, use);
  (void)keepWanted();
}

bool ExtractedArchive::extractAlso(std::string_view archive, const ArchiverUse& use) {
  const run::ArchiverTableEntry* entry = archiverFor(*ctx_, archive, use);
  if (entry == nullptr || !isConfigured(*ctx_, *entry, entry->extractProgram, archive, use.tag)) return false;
  unpack(*entry, archive, "*.*", use);
  return true;
}

std::optional<ExtractedArchive> extractFromArchive(run::RunContext& ctx, std::string_view archive,
                                                   std::string_view members, const ArchiverUse& use) {
  const std::string_view tag = use.tag;
  const run::ArchiverTableEntry* entry = archiverFor(ctx, archive, use);
  if (entry == nullptr || !isConfigured(ctx, *entry, entry->extractProgram, archive, tag))
    return std::nullopt;
  const std::string work = std::string(ctx.configuration.workDirectory.text());
  auto made = ctx.files().makePrivateDirectory(work);
  if (!made) {
    run::logLine(ctx, "! " + std::string(tag) + " Error creating work directory in " + work +
                          " - Error code " + std::to_string(made.code()));
    return std::nullopt;
  }
  ExtractedArchive extracted(ctx, *made);
  extracted.unpack(*entry, archive, members, use);
  return extracted;
}

bool archiveHolds(run::RunContext& ctx, std::string_view archive, const ArchiverUse& use,
                  std::string_view directory) {
  std::map<std::string, std::uint64_t> expected;
  for (const std::string& host : directoryFiles(ctx, directory)) {
    auto st = ctx.files().stat(host);
    if (!st) return false;
    expected[platform::dosUpper(hostNameOf(host))] = st->size;
  }
  auto extracted = extractFromArchive(ctx, archive, "*.*", use);
  if (!extracted || !extracted->outcome().succeeded()) return false;
  std::map<std::string, std::uint64_t> found;
  for (const std::string& name : extracted->files()) {
    auto st = ctx.files().stat(platform::joinDosPath(extracted->directory(), name));
    if (!st) return false;
    found[platform::dosUpper(name)] = st->size;
  }
  return found == expected;
}

}  // namespace korva::external
