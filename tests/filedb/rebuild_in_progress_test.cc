// A copy of korva that starts while another copy is rebuilding an area: its
// start-up recovery must take the live copy's temporary files and journal
// for work in progress, leave them alone, and let that rebuild finish.  A
// dead copy's files, held by nobody, are still recovered.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "area_fixture.h"
#include "korva/radata/area_rebuild.h"
#include "korva/radata/file_header_record.h"
#include "platform/file_system_wrapper.h"
#include "support/board_run.h"

namespace korva::filedb {
namespace {

using radata::AreaRebuild;
using radata::FileHeaderRecord;

constexpr const char* kFileBase = "C:\\RA\\FDB\\";
// The FDB2 names and the "Area #2" log line in the tests are spelled out by hand and must change
// together with this number.
constexpr unsigned kArea = 2;

// The span points into the caller's text and copies nothing. A concatenated temporary works as an
// argument because it lives until the end of the full expression that makes the call.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Calls `pause` before every operation of the rebuilding copy that opens,
// writes, forces, closes, renames or removes a file, so that the other copy
// can look at the area at each step.
class PausingFileSystem : public platform::FileSystemWrapper {
 public:
  PausingFileSystem(platform::FileSystem& inner, std::function<void()> pause)
      : FileSystemWrapper(inner), pause_(std::move(pause)) {}

  // The pause comes before the inner call, so the other copy sees the area as the previous step
  // left it. An open that then fails has still been counted.
  platform::DosResult<std::unique_ptr<platform::File>> open(std::string_view path,
                                                            platform::OpenMode mode) override {
    pause_();
    return wrap(inner().open(path, mode));
  }
  platform::DosResult<std::unique_ptr<platform::File>> create(std::string_view path,
                                                              platform::OpenMode mode) override {
    pause_();
    return wrap(inner().create(path, mode));
  }
  platform::DosStatus rename(std::string_view from, std::string_view to) override {
    pause_();
    return inner().rename(from, to);
  }
  platform::DosStatus remove(std::string_view path) override {
    pause_();
    return inner().remove(path);
  }
  platform::DosStatus syncDirectory(std::string_view path) override {
    pause_();
    return inner().syncDirectory(path);
  }

 private:
  // Reads are not overridden here and so are no steps. The files share the file system's own
  // callback by reference, which keeps one step count across all of them but means that no file
  // may outlive its PausingFileSystem.
  class PausingFile : public platform::FileWrapper {
   public:
    PausingFile(std::unique_ptr<platform::File> inner, const std::function<void()>& pause)
        : FileWrapper(std::move(inner)), pause_(pause) {}
    platform::DosStatus write(std::span<const std::uint8_t> buf) override {
      pause_();
      return inner().write(buf);
    }
    platform::DosStatus flush() override {
      pause_();
      return inner().flush();
    }
    platform::DosStatus close() override {
      pause_();
      return inner().close();
    }

   private:
    const std::function<void()>& pause_;
  };

  // A failed result goes back untouched, so the rebuild sees the same DOS error as without the
  // wrapper; an opened file moves into a PausingFile that owns it.
  platform::DosResult<std::unique_ptr<platform::File>> wrap(
      platform::DosResult<std::unique_ptr<platform::File>> r) {
    if (!r) return r;
    return std::unique_ptr<platform::File>(std::make_unique<PausingFile>(std::move(r.value()), pause_));
  }

  std::function<void()> pause_;
};

std::vector<FileHeaderRecord> newRecords() {
  std::vector<FileHeaderRecord> out;
  for (const char* name : {"NEWONE.ZIP", "NEWTWO.ARJ", "NEWTHREE.LZH"}) {
    FileHeaderRecord r;
    r.name.assign(name);
    r.size = 1000;
    out.push_back(r);
  }
  return out;
}

const std::string kDescriptionPrefix = "description of ";

// Rebuilds area 2 through `files` into three new records with descriptions.
void rebuildArea(platform::FileSystem& files) {
  // The hold is declared before the rebuild that uses it, so it is destroyed after the rebuild. A
  // failed assertion here leaves just this helper, not the calling test.
  auto hold = radata::AreaHold::take(files, kFileBase, kArea);
  ASSERT_TRUE(hold);
  AreaRebuild rebuild(files, kFileBase, kArea, AreaRebuild::Descriptions::kRewritten,
                      radata::IndexRule::kByName, *hold);
  for (FileHeaderRecord r : newRecords()) {
    // The description goes in first because its returned offset has to be in the record when
    // addRecord takes it.
    r.descriptionOffset = rebuild.addDescription(bytesOf(kDescriptionPrefix + r.name.text()));
    rebuild.addRecord(r);
  }
  rebuild.commit();
}

void expectAreaIsNewAndClean(const test::Board& board) {
  const auto headers = test::readRecords<FileHeaderRecord>(board.fdbFile("HDR", kArea));
  ASSERT_EQ(headers.size(), 3u);
  const auto text = test::readFileBytes(board.fdbFile("TXT", kArea));
  for (std::size_t i = 0; i < headers.size(); ++i) {
    EXPECT_EQ(headers[i].name.text(), newRecords()[i].name.text());
    const std::string expected = kDescriptionPrefix + headers[i].name.text();
    ASSERT_LE(headers[i].descriptionOffset + expected.size(), text.size());
    EXPECT_EQ(std::string(text.begin() + headers[i].descriptionOffset,
                          text.begin() + headers[i].descriptionOffset + expected.size()),
              expected);
  }
  // An index record takes 41 bytes, so three records make 123.
  EXPECT_EQ(test::readFileBytes(board.fdbFile("IDX", kArea)).size(), 3u * 41u);
  for (const char* left : {"HDR\\FDB2.JNL", "HDR\\FDB2.TMP", "IDX\\FDB2.TMP", "TXT\\FDB2.TMP"})
    EXPECT_FALSE(std::filesystem::exists(board.host(std::string(kFileBase) + left))) << left;
}

TEST(RebuildInProgress, RecoveryOfAnotherCopyAtEveryStepLeavesTheRebuildAlone) {
  int steps = 0;
  // There is no fixed end: each round uses a fresh board and moves the other copy's start one step
  // later. With a rebuild of N steps, round N + 1 is the first in which the callback finds no
  // match, so steps becomes N.
  for (int at = 1;; ++at) {
    SCOPED_TRACE("other copy starts before step " + std::to_string(at));
    auto spec = test::Board::smallPlan();
    spec.areas = 2;
    test::Board board(spec);
    test::BoardRun rebuilding(board, board.plan().today);
    test::BoardRun starting(board, board.plan().today);  // its own file system: opens of its own

    int step = 0;
    bool reached = false;
    std::size_t handled = 0;
    std::vector<std::string> otherLog;
    std::vector<std::filesystem::path> presentBefore, presentAfter;
    const auto present = [&] {
      std::vector<std::filesystem::path> out;
      for (const char* name : {"HDR\\FDB2.JNL", "HDR\\FDB2.TMP", "IDX\\FDB2.TMP", "TXT\\FDB2.TMP"})
        if (std::filesystem::exists(board.host(std::string(kFileBase) + name))) out.push_back(name);
      return out;
    };
    PausingFileSystem paused(rebuilding.files(), [&] {
      // The count runs on after the match, so recovery happens once per round. It works through
      // the starting copy's unpaused file system and therefore does not add steps or call itself
      // again.
      if (++step != at) return;
      reached = true;
      presentBefore = present();
      handled = radata::recoverInterruptedRebuilds(
          starting.files(), kFileBase, [&](std::string_view line) { otherLog.emplace_back(line); });
      presentAfter = present();
    });

    ASSERT_NO_THROW(rebuildArea(paused));
    if (!reached) {
      steps = at - 1;
      break;
    }
    // Zero handled areas and an empty log show that recovery passed the area by; the file lists
    // from both sides of it show that it deleted nothing. The last check shows that the rebuild
    // still completed afterwards.
    EXPECT_EQ(handled, 0u);
    EXPECT_THAT(otherLog, ::testing::IsEmpty());
    EXPECT_EQ(presentAfter, presentBefore);
    expectAreaIsNewAndClean(board);
  }
  // The sweep went through the writes, the journal and the renames.
  EXPECT_GE(steps, 10);
}

TEST(RebuildInProgress, TemporaryFilesHeldByALiveCopyAreLeftEvenBesideADeadCopysJournal) {
  auto spec = test::Board::smallPlan();
  spec.areas = 2;
  test::Board board(spec);
  test::BoardRun dead(board, board.plan().today);
  test::BoardRun live(board, board.plan().today);
  test::BoardRun starting(board, board.plan().today);
  const auto before = test::readFileBytes(board.fdbFile("HDR", kArea));

  // A dead run left a torn journal behind.
  {
    // Four bytes are no whole journal, and closing the file matters: the dead copy must hold
    // nothing when recovery runs.
    auto journal =
        dead.files().create(radata::rebuildJournalName(kFileBase, kArea), radata::kSharedReadWrite);
    ASSERT_TRUE(journal);
    journal.value()->writeAll(bytesOf("KJNL"), "test:journal");
    ASSERT_TRUE(journal.value()->close());
  }
  {
    auto hold = radata::AreaHold::take(live.files(), kFileBase, kArea);
    ASSERT_TRUE(hold);
    // The rebuild is neither filled nor committed. Constructing it is enough to create the three
    // temporary files expected below, and leaving the block destroys it before the hold.
    AreaRebuild rebuild(live.files(), kFileBase, kArea, AreaRebuild::Descriptions::kRewritten,
                        radata::IndexRule::kByName, *hold);
    std::vector<std::string> log;
    EXPECT_EQ(radata::recoverInterruptedRebuilds(starting.files(), kFileBase,
                                                 [&](std::string_view line) { log.emplace_back(line); }),
              0u);
    EXPECT_THAT(log, ::testing::IsEmpty());
    for (const char* name : {"HDR\\FDB2.TMP", "IDX\\FDB2.TMP", "TXT\\FDB2.TMP"})
      EXPECT_TRUE(std::filesystem::exists(board.host(std::string(kFileBase) + name))) << name;
    // The torn journal stays too, although its writer is gone, because the area is held by the
    // live copy.
    EXPECT_TRUE(std::filesystem::exists(board.host(std::string(kFileBase) + "HDR\\FDB2.JNL")));
  }  // the live copy gives its rebuild up: its temporary files go

  // Now nobody holds anything: the dead run's journal is undone as usual.
  std::vector<std::string> log;
  // The same call now counts one area. The torn journal gives recovery nothing to finish from, so
  // it goes back, hence the unchanged header bytes.
  EXPECT_EQ(radata::recoverInterruptedRebuilds(starting.files(), kFileBase,
                                               [&](std::string_view line) { log.emplace_back(line); }),
            1u);
  EXPECT_THAT(log,
              ::testing::ElementsAre("! Area #2: interrupted file database rebuild undone, old files kept"));
  EXPECT_EQ(test::readFileBytes(board.fdbFile("HDR", kArea)), before);
  EXPECT_FALSE(std::filesystem::exists(board.host(std::string(kFileBase) + "HDR\\FDB2.JNL")));
}

}  // namespace
}  // namespace korva::filedb
