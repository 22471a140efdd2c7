#include "korva/run/korva_dat.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/whole_file.h"
#include "korva/run/korva_dat_file.h"
#include "korva/run/run_context.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/file_system_wrapper.h"
#include "support/board_run.h"

namespace korva::test {
namespace {

using run::KorvaDatRecord;
using run::RunContext;

// Each text field takes 256 bytes, a length byte and room for 255 characters. The two counts take
// 2 bytes each, which puts the fields at 0, 2, 258, 260, 516, 772 and 1028, and 1028 + 256 gives
// the size of 1284.
TEST(KorvaDatRecord, FieldsSitAtTheirOffsets) {
  KorvaDatRecord r;
  r.downloadLogLines = 0x0201;
  r.downloadLogFirstLine.assign("AB");
  r.requestLogLines = 0x0403;
  r.requestLogFirstLine.assign("CD");
  r.uploadNoticeFirstLine.assign("E");
  r.carrierNoticeFirstLine.assign("F");
  r.newUserNoticeFirstLine.assign("GH");
  const auto b = r.encode();
  ASSERT_EQ(b.size(), 1284u);
  // Counts are stored low byte first: 0x0201 becomes 01 02.
  EXPECT_EQ(b[0], 0x01);
  EXPECT_EQ(b[1], 0x02);
  EXPECT_EQ(b[2], 2);
  EXPECT_EQ(b[3], 'A');
  EXPECT_EQ(b[258], 0x03);
  EXPECT_EQ(b[259], 0x04);
  EXPECT_EQ(b[260], 2);
  EXPECT_EQ(b[261], 'C');
  EXPECT_EQ(b[516], 1);
  EXPECT_EQ(b[517], 'E');
  EXPECT_EQ(b[772], 1);
  EXPECT_EQ(b[773], 'F');
  EXPECT_EQ(b[1028], 2);
  EXPECT_EQ(b[1030], 'H');
  EXPECT_EQ(KorvaDatRecord::decode(b), r);
}

TEST(KorvaDatRecord, BytesBehindTheLengthsSurviveARoundTrip) {
  std::array<std::uint8_t, KorvaDatRecord::kSize> bytes{};
  // The pattern fills unused space with changing values, so an encode that cleared the bytes
  // behind a text would be noticed. With the length at offset 2 set to 5, the text covers offsets
  // 3 to 7 and the bytes from 8 to 257 must come back untouched.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  bytes[2] = 5;  // keep the lengths inside their fields
  bytes[260] = 0;
  EXPECT_EQ(KorvaDatRecord::decode(bytes).encode(), bytes);
}

TEST(KorvaDatRecord, WholeRecordDecodesAndOneByteShortIsRefused) {
  const std::vector<std::uint8_t> bytes(KorvaDatRecord::kSize, 0);
  const std::span<const std::uint8_t> all(bytes);
  EXPECT_TRUE(KorvaDatRecord::decode(all));
  // With 1283 bytes or none, decode returns an empty result, so a caller has to test it before
  // using the record.
  EXPECT_FALSE(KorvaDatRecord::decode(all.first(KorvaDatRecord::kSize - 1)));
  EXPECT_FALSE(KorvaDatRecord::decode(all.first(0)));
}

// Files of the start directory with the extension of the system's work
// files: a save that is done leaves none behind.
std::vector<std::string> temporaryFiles(const BoardRun& r) {
  // A directory is listed in no fixed order. The callers expect one name at most, so the list is
  // not sorted; a test that expects more would have to sort it first.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(r.board.hostRoot()))
    if (e.path().extension() == ".$$$") names.push_back(e.path().filename().string());
  return names;
}

TEST(KorvaDatFile, CreatedOnFirstRunThenReadAndWrittenBack) {
  BoardRun r;
  EXPECT_EQ(r.run({"NOTHING"}), 0);
  const auto dat = r.board.hostRoot() / "KORVA.DAT";
  ASSERT_TRUE(std::filesystem::exists(dat));
  // A new file is the encoding of an empty record: both counts 0 and the five texts of length 0.
  EXPECT_EQ(readFileText(dat), std::string(1284, '\0'));
  EXPECT_TRUE(anyLineHas(r.korvaLogLines(), "KORVA Initializing C:\\KORVA.DAT"));
  EXPECT_TRUE(anyLineHas(r.console().lines(), "\xFE Creating C:\\KORVA.DAT Done"));

  // A record of the tasks is read and written back unchanged.
  KorvaDatRecord kept;
  kept.downloadLogLines = 321;
  kept.downloadLogFirstLine.assign("+ 14 Jun 23:59:59 RA 2.00; begin");
  const auto bytes = kept.encode();
  writeFileText(dat, std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(r.run({"NOTHING"}), 0);
  EXPECT_TRUE(anyLineHas(r.korvaLogLines(), "KORVA Reading C:\\KORVA.DAT"));
  const std::string after = readFileText(dat);
  EXPECT_EQ(after, std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(temporaryFiles(r), std::vector<std::string>{});
}

TEST(KorvaDatFile, TemporaryCopyOfARunThatDiedWhileSavingIsCleanedUp) {
  BoardRun r;
  // The left-over is recognised by its name, not by its extension alone: OTHER.$$$ has the same
  // extension and must stay. Its 600 bytes are less than a whole record, as after a write that was
  // cut off.
  writeFileText(r.board.hostRoot() / "KDAT0042.$$$", std::string(600, 'x'));
  writeFileText(r.board.hostRoot() / "OTHER.$$$", "not ours");
  EXPECT_EQ(r.run({"NOTHING"}), 0);
  EXPECT_EQ(temporaryFiles(r), std::vector<std::string>{"OTHER.$$$"});
  EXPECT_EQ(readFileText(r.board.hostRoot() / "KORVA.DAT").size(), 1284u);
}

TEST(KorvaDatFile, ShortFileIsTreatedAsMissingAndRecreatedEmpty) {
  BoardRun r;
  // 100 bytes are too few for decode, so the run takes the same path as with no file and logs
  // Initializing, not Reading.
  writeFileText(r.board.hostRoot() / "KORVA.DAT", std::string(100, 'x'));
  EXPECT_EQ(r.run({"NOTHING"}), 0);
  EXPECT_EQ(readFileText(r.board.hostRoot() / "KORVA.DAT"), std::string(1284, '\0'));
  EXPECT_TRUE(anyLineHas(r.korvaLogLines(), "Initializing C:\\KORVA.DAT"));
}

TEST(KorvaDatFile, FailedSaveIsLoggedAndKeepsTheOldFile) {
  BoardRun r;
  KorvaDatRecord kept;
  kept.requestLogLines = 77;
  const auto bytes = kept.encode();
  writeFileText(r.board.hostRoot() / "KORVA.DAT", std::string(bytes.begin(), bytes.end()));

  // Every rename fails: the save at the end cannot put its copy in place.
  platform::FaultInjectingFileSystem faulty(r.files());
  faulty.failAt(1, platform::dos::kAccessDenied, platform::Operation::kRename, true);
  // A failed save does not change the exit code. It shows in the log, while the old record stays
  // in place and the copy is removed.
  EXPECT_EQ(r.runWords({r.configPath(), "NOTHING"}, faulty), 0);
  EXPECT_TRUE(anyLineHas(r.korvaLogLines(), "KORVA ! Error occured while updating C:\\KORVA.DAT"));
  EXPECT_EQ(readFileText(r.board.hostRoot() / "KORVA.DAT"), std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(temporaryFiles(r), std::vector<std::string>{});
}

// Another copy started from the same directory saves its record while this
// run is in the middle of writing its own.
class CopySavingMeanwhile : public platform::FileSystemWrapper {
 public:
  CopySavingMeanwhile(platform::FileSystem& inner, std::function<void()> otherSave)
      : FileSystemWrapper(inner), otherSave_(std::move(otherSave)) {}
  platform::DosResult<std::unique_ptr<platform::File>> createNew(std::string_view path,
                                                                 platform::OpenMode mode) override {
    // The file is created before meanwhile is entered, so the other save starts while this run's
    // copy already exists and is open. Both ways of creating a file are covered, so the test does
    // not depend on which one the save uses.
    return meanwhile(path, FileSystemWrapper::createNew(path, mode));
  }
  platform::DosResult<std::unique_ptr<platform::File>> create(std::string_view path,
                                                              platform::OpenMode mode) override {
    return meanwhile(path, FileSystemWrapper::create(path, mode));
  }

 private:
  platform::DosResult<std::unique_ptr<platform::File>> meanwhile(
      std::string_view path, platform::DosResult<std::unique_ptr<platform::File>> file) {
    // The other save runs once, and only after a work file was really created; a failed creation
    // is passed on as it is.
    if (file && !done_ && path.find(".$$$") != std::string_view::npos) {
      // Set before the call, so that a save which itself came through this wrapper would not start
      // another one.
      done_ = true;
      otherSave_();
    }
    return file;
  }

  std::function<void()> otherSave_;
  bool done_ = false;
};

TEST(KorvaDatFile, TwoCopiesSavingTogetherEachPutAWholeRecordInPlace) {
  BoardRun r;
  auto p = r.platform();
  RunContext other(p);
  other.startDirectory = "C:\\";
  other.korvaDat.requestLogLines = 2222;

  // The other copy saves through the plain file system and this one through the wrapper. The whole
  // save of 2222 therefore happens inside the creation of the work file for 1111.
  CopySavingMeanwhile files(r.files(), [&] { saveKorvaDat(other); });
  auto q = r.platform(files);
  RunContext self(q);
  self.startDirectory = "C:\\";
  self.korvaDat.requestLogLines = 1111;
  // An open log gives a failed save a place to report to. It starts empty, so the check after the
  // save can take any text in it as a failure.
  self.activityLog.temporaryLogPath = "C:\\logtemp.1";
  self.activityLog.open = true;
  writeFileText(r.board.hostRoot() / "logtemp.1", "");
  saveKorvaDat(self);
  EXPECT_EQ(readFileText(r.board.hostRoot() / "logtemp.1"), "") << "the save failed";

  // The last save wins, whole; neither copy lost its file under the other.
  const std::string dat = readFileText(r.board.hostRoot() / "KORVA.DAT");
  ASSERT_EQ(dat.size(), 1284u);
  // This run's rename comes after the other's, so 1111 replaces 2222. If both used the same work
  // file name, one would write over or rename away the copy of the other.
  EXPECT_EQ(KorvaDatRecord::decode(std::span(reinterpret_cast<const std::uint8_t*>(dat.data()), dat.size()))
                .value()
                .requestLogLines,
            1111);
  EXPECT_EQ(temporaryFiles(r), std::vector<std::string>{});
}

// Each task's fields come from the run that changed them, the task's
// fields together; a field no run changed stays as the disk has it.
TEST(KorvaDatMerge, EachTasksFieldsComeFromTheRunThatChangedThem) {
  KorvaDatRecord known;  // as the run read it
  known.downloadLogLines = 10;
  known.downloadLogFirstLine.assign("dl log");
  known.requestLogLines = 20;
  known.requestLogFirstLine.assign("freq log");
  known.uploadNoticeFirstLine.assign("ra log");
  known.carrierNoticeFirstLine.assign("ra log");
  known.newUserNoticeFirstLine.assign("ra log");

  KorvaDatRecord disk = known;  // another run saved meanwhile
  disk.downloadLogFirstLine.assign("dl log, other run");
  disk.requestLogLines = 25;
  disk.newUserNoticeFirstLine.assign("new ra log");

  KorvaDatRecord mine = known;  // this run's tasks
  mine.downloadLogLines = 15;   // only the count changed: DLCOUNT's line goes with it
  mine.uploadNoticeFirstLine.assign("new ra log");

  const KorvaDatRecord merged = run::mergeKorvaDat(disk, known, mine);
  EXPECT_EQ(merged.downloadLogLines, 15);
  EXPECT_EQ(merged.downloadLogFirstLine.text(), "dl log");
  EXPECT_EQ(merged.requestLogLines, 25);
  EXPECT_EQ(merged.requestLogFirstLine.text(), "freq log");
  EXPECT_EQ(merged.uploadNoticeFirstLine.text(), "new ra log");
  EXPECT_EQ(merged.carrierNoticeFirstLine.text(), "ra log");
  EXPECT_EQ(merged.newUserNoticeFirstLine.text(), "new ra log");
  // Nothing changed: the disk's record as it is.
  EXPECT_EQ(run::mergeKorvaDat(disk, known, known), disk);
  // Everything changed: this run's record.
  KorvaDatRecord all;
  all.carrierNoticeFirstLine.assign("c");
  all.newUserNoticeFirstLine.assign("n");
  all.requestLogFirstLine.assign("f");
  EXPECT_EQ(run::mergeKorvaDat(disk, known, all), all);
}

// A run context on the board's start directory C:\, logging to logtemp.1.
std::unique_ptr<RunContext> startedRun(platform::Platform& p, const BoardRun& r) {
  auto ctx = std::make_unique<RunContext>(p);
  ctx->startDirectory = "C:\\";
  ctx->activityLog.temporaryLogPath = "C:\\logtemp.1";
  ctx->activityLog.open = true;
  writeFileText(r.board.hostRoot() / "logtemp.1", "");
  run::loadKorvaDat(*ctx);
  return ctx;
}

KorvaDatRecord korvaDatOnDisk(const BoardRun& r) {
  return KorvaDatRecord::decode(readFileBytes(r.board.hostRoot() / "KORVA.DAT")).value();
}

// Two copies that loaded the same KORVA.DAT each save what their tasks
// changed; a save later in a run writes only what changed since the run's
// last save, so a field another copy saved meanwhile stays.
TEST(KorvaDatFile, RunsSavingOneAfterTheOtherKeepEachOthersFields) {
  BoardRun r;
  ASSERT_EQ(r.run({"NOTHING"}), 0);
  auto p = r.platform();
  auto upload = startedRun(p, r);
  auto newUser = startedRun(p, r);
  upload->korvaDat.uploadNoticeFirstLine.assign("log of Sunday");
  newUser->korvaDat.newUserNoticeFirstLine.assign("log of Sunday");
  newUser->korvaDat.downloadLogLines = 5;
  run::saveKorvaDat(*upload);
  run::saveKorvaDat(*newUser);
  KorvaDatRecord disk = korvaDatOnDisk(r);
  EXPECT_EQ(disk.uploadNoticeFirstLine.text(), "log of Sunday");
  EXPECT_EQ(disk.newUserNoticeFirstLine.text(), "log of Sunday");
  EXPECT_EQ(disk.downloadLogLines, 5);
  // The saved record is the run's record now.
  EXPECT_EQ(newUser->korvaDat, disk);

  // A third copy takes a new log; the first saves again at its end, with
  // nothing changed since its save: the new log's line stays.
  auto third = startedRun(p, r);
  third->korvaDat.uploadNoticeFirstLine.assign("log of Monday");
  run::saveKorvaDat(*third);
  run::saveKorvaDat(*upload);
  disk = korvaDatOnDisk(r);
  EXPECT_EQ(disk.uploadNoticeFirstLine.text(), "log of Monday");
  EXPECT_EQ(disk.downloadLogLines, 5);

  // A refresh takes in what others saved, and keeps what the run changed.
  newUser->korvaDat.carrierNoticeFirstLine.assign("changed, not saved");
  run::refreshKorvaDat(*newUser);
  EXPECT_EQ(newUser->korvaDat.uploadNoticeFirstLine.text(), "log of Monday");
  EXPECT_EQ(newUser->korvaDat.carrierNoticeFirstLine.text(), "changed, not saved");
  run::saveKorvaDat(*newUser);
  EXPECT_EQ(korvaDatOnDisk(r).carrierNoticeFirstLine.text(), "changed, not saved");
  EXPECT_EQ(korvaDatOnDisk(r).uploadNoticeFirstLine.text(), "log of Monday");
  EXPECT_FALSE(anyLineHas(textLines(readFileText(r.board.hostRoot() / "logtemp.1")), "Error occured"));
  EXPECT_EQ(temporaryFiles(r), std::vector<std::string>{});
}

// Another copy holds KORVA.DAT's update lock and does not let it go: the
// save is logged as failed and the file stays as it was.
TEST(KorvaDatFile, ASaveThatCannotHaveTheLockIsLoggedAndKeepsTheFile) {
  BoardRun r;
  ASSERT_EQ(r.run({"NOTHING"}), 0);
  const auto before = readFileBytes(r.board.hostRoot() / "KORVA.DAT");
  auto p = r.platform();
  auto ctx = startedRun(p, r);
  auto held = std::move(r.files().open("C:\\KORVA.DAT")).orThrow("test:step");
  ASSERT_TRUE(held->lockRegion(kUpdateTurnOffset, 1));
  ctx->korvaDat.requestLogLines = 99;
  run::saveKorvaDat(*ctx);
  EXPECT_TRUE(anyLineHas(textLines(readFileText(r.board.hostRoot() / "logtemp.1")),
                         "! Error occured while updating C:\\KORVA.DAT"));
  EXPECT_EQ(readFileBytes(r.board.hostRoot() / "KORVA.DAT"), before);
}

}  // namespace
}  // namespace korva::test
