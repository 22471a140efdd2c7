/*
 * Converts an archive to the preferred type: unpacks it into a work directory, converts archives
 * found inside, deletes trash files and packs the rest into a new archive. rearchive calls itself
 * for nested archives, with the depth limiting the recursion and one converted count shared by all
 * levels. It returns nothing on success and the reason as text on failure. The outermost source
 * archive is never removed here; that is left to the caller.
 */
#include "korva/filedb/rearchive.h"

#include "common/text.h"
#include "korva/filedb/area_directory.h"
#include "korva/outside/archivers.h"
#include "korva/run/activity_log.h"
#include "korva/run/run_context.h"
#include "korva/run/text_file.h"
#include "platform/dos_path.h"

namespace korva::filedb {
namespace {

constexpr std::string_view kTag = "(REARC)";
// "└─" in code page 437.
constexpr char kNestedMark[] = {static_cast<char>(192), static_cast<char>(196), 0};

std::string baseOf(std::string_view name) {
  // Cuts at the last dot only: "A.B.ARJ" gives "A.B", and a name without a dot comes back whole.
  const auto dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// An archive of another type than the preferred one.
bool toConvert(std::string_view name, const RearchiveSettings& settings) {
  const std::string upper = asciiUpper(name);
  // The setting is compared as it stands with an extension taken from capitals, so it must be in
  // capitals too.
  return external::isArchiveFileName(upper) && external::extensionOf(upper) != settings.extension;
}

void removeQuietly(run::RunContext& ctx, const std::string& path) { (void)ctx.files().remove(path); }

}  // namespace

NameList::NameList(run::RunContext& ctx, std::string_view path) {
  auto file = run::TextFile::openForReading(ctx.files(), path);
  // A list that cannot be opened stays empty, so holds() then answers false for every name.
  if (!file) return;
  std::string line;
  while (file->readLine(line)) {
    // Only the first 12 columns count, leading blanks included; text after them is ignored.
    std::string name = trimRight(trimLeft(line.substr(0, 12)));
    if (!name.empty()) names_.insert(upperCase(name));
  }
}

bool NameList::holds(std::string_view name) const { return names_.count(upperCase(name)) != 0; }

std::optional<std::string> rearchive(run::RunContext& ctx, const RearchiveSettings& settings,
                                     const std::string& archive, const std::string& target, unsigned depth,
                                     std::uint32_t& converted) {
  auto extracted = external::extractFromArchive(ctx, archive, "*.*", kTag);
  if (!extracted) return "no work directory";
  if (!extracted->outcome().succeeded())
    return "extraction ended with errorlevel " + std::to_string(extracted->outcome().errorLevel);
  if (!extracted->succeeded()) return "extraction gave no files";
  const std::string directory = extracted->directory();

  for (const std::string& name : extracted->files()) {
    if (!toConvert(name, settings)) continue;
    const std::string inner = directory + "\\" + name;
    if (depth + 1 > kMaxNesting) {
      run::logLine(ctx, "! (REARC) Nested archive " + name + " left as it is - nested deeper than " +
                            std::to_string(kMaxNesting));
      continue;
    }
    const std::string innerTarget = directory + "\\" + baseOf(name) + settings.extension;
    // With ".ZIP" preferred, A.ARJ and A.LZH both lead to A.ZIP: the first converted takes the
    // name, the second stays as it is.
    if (ctx.files().exists(innerTarget)) {
      run::logLine(ctx, "! (REARC) Nested archive " + name + " left as it is - " + baseOf(name) +
                            settings.extension + " already exists");
      continue;
    }
    run::logLine(ctx, std::string("(REARC) ") + kNestedMark + "Re-Archiving nested archive ----> " + name);
    // A nested failure does not fail the outer archive: the inner one is kept and packed
    // unconverted.
    if (auto failed = rearchive(ctx, settings, inner, innerTarget, depth + 1, converted)) {
      run::logLine(ctx, "! (REARC) Nested archive " + name + " left as it is - " + *failed);
      continue;
    }
    // Removed only after success, or the new archive would hold both forms.
    removeQuietly(ctx, inner);
  }

  if (settings.trash)
    for (const std::string& name : extracted->files())
      if (settings.trash->holds(name)) {
        run::logLine(ctx, "(REARC) Killing trash file - " + name);
        removeQuietly(ctx, directory + "\\" + name);
      }
  if (extracted->files().empty()) return "nothing left to archive";

  const auto added = external::addToArchive(ctx, target, directory + "\\*.*", kTag);
  // Deletes whatever stands at target, so the caller must not pass the path of a file worth
  // keeping.
  auto fail = [&](std::string reason) -> std::optional<std::string> {
    removeQuietly(ctx, target);
    return reason;
  };
  if (!added.ran) return fail("no archiver for " + settings.extension);
  if (!added.outcome.succeeded())
    return fail("archiver ended with errorlevel " + std::to_string(added.outcome.errorLevel));
  auto made = ctx.files().stat(target);
  if (!added.archiveExists || !made) return fail("new archive not made");
  if (made->size == 0) return fail("new archive is empty");
  if (!external::archiveHolds(ctx, target, kTag, directory)) return fail("new archive does not test sound");
  // Nested conversions stay counted even when an outer level fails later.
  ++converted;
  return std::nullopt;
}

}  // namespace korva::filedb
