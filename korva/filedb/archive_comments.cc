// COMMENT: the board's comment (COMMENT.TXT) stamped into every ZIP and ARJ
// archive of the selected areas with the ZIP and ARJ programs of the
// archiver table.  KORVA.CMT lists the archives done; an archive goes into
// it only once its archiver ended with 0 and the archive is still there,
// and then its record gets the archive's new size and CRC-32.  Archives
// with a virus alarm on record are left as they are; records of archives
// that are gone are dropped from KORVA.CMT at the end of the task.
#include <array>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/configuration.h"
#include "common/keyword_catalogue.h"
#include "common/path_text.h"
#include "common/text.h"
#include "common/whole_file.h"
#include "korva/filedb/area_directory.h"
#include "korva/filedb/area_rebuilds.h"
#include "korva/filedb/task_support.h"
#include "korva/filedb/tasks.h"
#include "korva/outside/alarm_list.h"
#include "korva/outside/archivers.h"
#include "korva/outside/runner.h"
#include "korva/radata/crc.h"
#include "korva/radata/file_header_record.h"
#include "korva/radata/file_index_record.h"
#include "korva/radata/record_stream.h"
#include "korva/run/activity_log.h"
#include "korva/run/run_context.h"
#include "korva/run/screen.h"
#include "platform/dos_path.h"

namespace korva::filedb {
namespace {

using radata::FileHeaderRecord;
using radata::FileIndexRecord;
using CommentRecord = CountedString<255>;

constexpr std::size_t kZipEntry = 3;  // archivers[]: ARC PAK ZOO ZIP LZH ARJ SQZ
constexpr std::size_t kArjEntry = 5;

// KORVA.CMT: the archives already commented, full paths in capitals.
class CommentedList {
 public:
  CommentedList(platform::FileSystem& files, std::string path) : files_(files), path_(std::move(path)) {
    auto file = files_.open(path_, radata::kSharedReadWrite);
    if (!file) return;
    radata::BlockReader reader(**file, 1 << 16, "filedb/archive_comments:read");
    for (;;) {
      const auto bytes = reader.next(CommentRecord::kEncodedSize);
      if (bytes.size() < CommentRecord::kEncodedSize) break;  // a torn last record is passed over
      std::string upper = asciiUpper(CommentRecord::decode(bytes, 0).text());
      if (done_.insert(upper).second) order_.push_back(std::move(upper));
      ++read_;
    }
  }

  // Drops the records of archives that are gone, writing the list anew
  // (whole) when any was dropped.
  void pruneGone() {
    std::vector<std::string> kept;
    for (const std::string& path : order_)
      if (!path.empty() && files_.exists(path)) kept.push_back(path);
    if (kept.size() == read_ + added_) return;
    std::vector<std::uint8_t> bytes(kept.size() * CommentRecord::kEncodedSize);
    for (std::size_t i = 0; i < kept.size(); ++i)
      CommentRecord(kept[i]).encode(bytes, i * CommentRecord::kEncodedSize);
    writeFileWhole(files_, path_, bytes, ".$CM", "filedb/archive_comments:prune");
    done_ = std::unordered_set<std::string>(kept.begin(), kept.end());
    order_ = std::move(kept);
    read_ = order_.size();
    added_ = 0;
  }

  [[nodiscard]] bool holds(const std::string& upperPath) const { return done_.count(upperPath) != 0; }

  // Appends the path as one whole record behind the last whole one.
  void add(const std::string& upperPath) {
    auto opened = files_.open(path_, radata::kSharedReadWrite);
    const bool made = !opened;
    auto file =
        opened ? std::move(opened.value())
               : files_.create(path_, radata::kSharedReadWrite).orThrow("filedb/archive_comments:create");
    const std::uint64_t size = radata::fileSize(*file, "filedb/archive_comments:size");
    file->seek(size - size % CommentRecord::kEncodedSize).orThrow("filedb/archive_comments:seek");
    const CommentRecord record(upperPath);
    file->writeAll(record.raw(), "filedb/archive_comments:write");
    // On the disk before the next archive: a comment is added once.
    file->flush().orThrow("filedb/archive_comments:flush");
    file->close().orThrow("filedb/archive_comments:close");
    if (made) syncDirectoryOf(files_, path_).orThrow("filedb/archive_comments:sync");
    if (done_.insert(upperPath).second) order_.push_back(upperPath);
    ++added_;
  }

 private:
  platform::FileSystem& files_;
  std::string path_;
  std::unordered_set<std::string> done_;
  std::vector<std::string> order_;  // the records in file order, each once
  std::size_t read_ = 0;            // whole records read
  std::size_t added_ = 0;           // records appended in this run
};

// The archive's new size and CRC-32 into header record i, when it still
// names the archive (one whole record, as it is now).
void updateRecord(RunContext& ctx, const std::string& headerPath, std::uint64_t i, const std::string& name,
                  const std::string& archive) {
  auto entry = ctx.files().stat(archive);
  if (!entry) return;
  const std::uint32_t crc = radata::fileCrc(ctx.files(), archive);
  auto header =
      ctx.files().open(headerPath, radata::kSharedReadWrite).orThrow("filedb/archive_comments:open");
  std::array<std::uint8_t, FileHeaderRecord::kSize> bytes{};
  header->seek(i * FileHeaderRecord::kSize).orThrow("filedb/archive_comments:seek-in-update-record-1");
  auto got = header->read(bytes);
  if (!got || *got != bytes.size()) return;
  FileHeaderRecord record = FileHeaderRecord::decode(bytes);
  if (record.name.text() != name) return;
  record.size = static_cast<std::uint32_t>(entry->size);
  record.crc32 = crc;
  header->seek(i * FileHeaderRecord::kSize).orThrow("filedb/archive_comments:seek-in-update-record-2");
  header->writeAll(record.encode(), "filedb/archive_comments:write-in-update-record");
  header->flush().orThrow("filedb/archive_comments:flush-in-update-record");
  header->close().orThrow("filedb/archive_comments:close-in-update-record");
}

}  // namespace

void runComment(RunContext& ctx) {
  const std::string systemPath = withBackslash(ctx.configuration.systemPath.text());
  const std::string commentText = systemPath + "COMMENT.TXT";
  auto found = ctx.files().stat(commentText);
  if (!found || (found->attributes &
                 (platform::attr::kDirectory | platform::attr::kHidden | platform::attr::kSystem)) != 0) {
    run::logLine(ctx, "(COMMENT) ! " + commentText + " not found");
    return;
  }
  std::uint32_t zips = 0, arjs = 0;
  run::showStep(ctx, "Adding comments to ARJ and ZIP files");
  CommentedList commented(ctx.files(), systemPath + "KORVA.CMT");
  const external::AlarmList alarms = external::AlarmList::load(ctx);
  auto hostComment = ctx.files().hostPath(commentText);
  const auto site = siteOf(ctx);
  const auto map = taskAreaMap(ctx, area_map::kComment);
  for (unsigned n = 1; n <= ctx.areaCount; ++n) {
    if (!mapIncludes(ctx, map, n)) continue;
    const auto area = radata::loadFileArea(site, n);
    if (!area || (area->areaAttributes & radata::FileAreaRecord::kOnCdRom)) continue;
    countArea(ctx, n);
    // Held from the first read to the last record updated: another copy's
    // rebuild would put other records at the places read.
    const auto hold = holdArea(site, n, keyword::kComment, activityLog(ctx));
    if (!hold) continue;
    const std::string headerPath = site.liveName(radata::FdbFile::kHeader, n);
    auto index = ctx.files()
                     .open(site.liveName(radata::FdbFile::kIndex, n), radata::kSharedReadWrite)
                     .orThrow("filedb/archive_comments:open-index");
    radata::BlockReader reader(*index, 1 << 20, "filedb/archive_comments:read-in-run-comment");
    for (std::uint64_t i = 0;; ++i) {
      const auto entry = reader.nextRecord<FileIndexRecord>();
      if (!entry) break;
      const std::string name = entry->name.text();
      const std::string extension = upperCase(external::extensionOf(name));
      const bool zip = extension == ".ZIP";
      if (!zip && extension != ".ARJ") continue;
      const auto path = platform::joinFileName(area->filePath.text(), name);
      if (!path) continue;
      const std::string upper = asciiUpper(*path);
      if (commented.holds(upper)) continue;
      auto hostArchive = ctx.files().hostPath(*path);
      if (!hostArchive || !hostComment || !ctx.files().exists(*path)) continue;
      if (alarms.contains(*path)) {
        run::logLine(ctx, "! (COMMENT) " + *path + " not commented - a virus alarm is on record for it");
        continue;
      }

      run::logLine(ctx, "(COMMENT) Adding comment to " + *path);
      const auto& archiver = ctx.configuration.archivers[zip ? kZipEntry : kArjEntry];
      // Commented on a copy that takes the archive's place when whole: the
      // archiver's own rewrite would remove the archive before its new one
      // is on the disk.
      external::ExternalOutcome outcome;
      const std::uint16_t changed = external::changeOnCopy(
          ctx, *path, "(COMMENT)", [&](const std::string&, const std::string& copyHost) {
            external::ExternalCommand command;
            command.program = archiver.compressProgram.text();
            if (zip) {
              command.arguments = {"-k", copyHost, "-z"};
              command.standardInput = commentText;
            } else {
              command.arguments = {"c", "-s1", copyHost, "-z" + *hostComment, copyHost};
            }
            // An errorlevel is reported below, with the archive.
            command.errorlevels = external::Errorlevels::kExpected;
            outcome = external::runExternal(ctx, "(COMMENT)", upper, command);
            return outcome.succeeded();
          });
      if (changed != 0 || !ctx.files().exists(*path)) {
        run::logLine(ctx, "! (COMMENT) Comment not added to " + *path + " - errorlevel " +
                              std::to_string(outcome.errorLevel));
        continue;
      }
      commented.add(upper);
      ++(zip ? zips : arjs);
      updateRecord(ctx, headerPath, i, name, *path);
    }
  }
  // Archives deleted, moved or renamed since are no longer listed as done.
  commented.pruneGone();
  run::logLine(ctx, "(COMMENT) Added comments to " + std::to_string(zips) + " ZIP file(s) and " +
                        std::to_string(arjs) + " ARJ file(s)");
}

}  // namespace korva::filedb
