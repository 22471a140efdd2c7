// KILLORP, ADDMSNG and IMPORTALL on areas written to disk, with the files of
// the area's directory made by the test, and the crash harness over the two
// that rebuild.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "area_fixture.h"
#include "korva/filedb/file_descriptions.h"
#include "korva/filedb/missing_files.h"
#include "korva/filedb/orphans.h"
#include "korva/radata/area_rebuild.h"
#include "korva/radata/file_header_record.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/file_system_wrapper.h"

namespace korva::filedb {
namespace {

using radata::FdbFile;
using radata::FileHeaderRecord;
using testing::AreaFixture;
using ::testing::ElementsAre;
using testing::Entry;
using ::testing::IsEmpty;

// The trailing backslash is needed: putFile and the tests append file names directly. Describer
// also compares the directory it is handed with this exact spelling.
constexpr const char* kDirectory = "C:\\FILES\\AREA1\\";

using Log = testing::RecordedLog;

// The name goes to the disk in the case given, which the tests use to put small-letter files
// beside entries in capitals.
void putFile(AreaFixture& board, const std::string& name, const std::string& content = "data") {
  board.writeFile(std::string(kDirectory) + name, content);
}

bool marked(const FileHeaderRecord& r) { return (r.attributes & FileHeaderRecord::kMarkedForDeletion) != 0; }

// A description source that knows a few files and counts its questions.
struct Describer {
  // The lookup is exact about case, so a key has to be spelled as the task under test asks for it.
  std::map<std::string, std::string> texts;
  // The answer for an unknown file, returned with false as its second member. importDescriptions
  // takes its fallback text as a separate argument, so a test has to keep the two equal.
  std::string missing = "No description available";
  std::vector<std::string> asked;
  // The returned function captures this, so the Describer must outlive each use of it, and texts
  // or missing may still be changed after the call.
  DescribeFile function() {
    return [this](std::string_view directory, std::string_view name) {
      EXPECT_EQ(directory, kDirectory);
      // Noted before the lookup, so that asked also holds the names that get the fallback text.
      asked.emplace_back(name);
      const auto hit = texts.find(std::string(name));
      if (hit == texts.end()) return FoundDescription{missing, false};
      return FoundDescription{hit->second, true};
    };
  }
};

// --- KILLORP -------------------------------------------------------------------

TEST(KillOrphans, MarksEntriesWhoseFilesAreGoneWhateverTheCase) {
  AreaFixture board;
  // The first and last entries have no name and must stay unmarked. OLD.ZIP starts with attribute
  // 1, the deletion mark, and has no file on disk either.
  board.writeArea(1, {{"", "=== header ==="},
                      {"HERE.ZIP", "present"},
                      {"GONE.ZIP", "missing"},
                      {"LOWER.ZIP", "present in small letters"},
                      {"ADIR", "a directory of that name"},
                      {"OLD.ZIP", "already marked", 1},
                      {"", ""}});
  putFile(board, "HERE.ZIP");
  putFile(board, "lower.zip");
  // A directory does not stand in for a file of the same name, so the entry ADIR counts as
  // orphaned.
  std::filesystem::create_directories(board.host(std::string(kDirectory) + "ADIR"));
  const auto before = board.headers(1);
  Log log;
  // The result counts new marks: GONE.ZIP and ADIR make 2, while OLD.ZIP was marked already and is
  // left out although its file is missing too.
  EXPECT_EQ(markOrphanedEntries(board.site(), 1, kDirectory, log.sink()), 2u);
  const auto after = board.headers(1);
  ASSERT_EQ(after.size(), before.size());
  const std::vector<bool> expected = {false, false, true, false, true, true, false};
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(marked(after[i]), expected[i]) << i;
    // Nothing but bit 0 changes.
    auto b = before[i].encode(), a = after[i].encode();
    // Byte 71 of the encoded record is the attribute byte. Clearing bit 0 on both sides lets the
    // comparison cover the other seven bits and the rest of the record.
    a[71] &= 0xFE, b[71] &= 0xFE;
    EXPECT_EQ(a, b) << i;
  }
  EXPECT_THAT(log.lines, IsEmpty());
}

// A node that counts a download of an entry while KILLORP runs, between
// the moment KILLORP read the entry and the moment it marks it: the mark
// changes one bit of the attribute byte and leaves the node's bytes (and
// every other byte of the file) as they lie on disk.
TEST(KillOrphans, MarkingWritesTheAttributeByteAloneSoANodesUpdateSurvives) {
  AreaFixture board;
  board.writeArea(1, {{"KEPT.ZIP", "present"}, {"GONE.ZIP", "missing"}, {"ALSO.ZIP", "missing too"}});
  putFile(board, "KEPT.ZIP");
  const std::string path = board.site().liveName(FdbFile::kHeader, 1);
  constexpr std::size_t kTimesDownloadedAt = 69;
  // Before each write to the header file, a node adds one to the download
  // count of every record through a handle of its own.
  struct NodeCounts : platform::FileSystemWrapper {
    // Wraps the handle that KILLORP gets, so that the node's update lands directly before each of
    // its writes, when the record has already been read.
    struct Counting : platform::FileWrapper {
      Counting(std::unique_ptr<platform::File> inner, NodeCounts& owner)
          : FileWrapper(std::move(inner)), owner(owner) {}
      // A reference to the file system that made this handle, so that one has to outlive it.
      NodeCounts& owner;
      platform::DosStatus write(std::span<const std::uint8_t> buf) override {
        // The order matters: the node writes first, then KILLORP's own bytes go out. A write
        // carrying stale neighbouring bytes would thereby undo the node's count and show up in the
        // final comparison.
        owner.countDownloads();
        return FileWrapper::write(buf);
      }
    };
    NodeCounts(platform::FileSystem& inner, std::string header)
        : FileSystemWrapper(inner), header(std::move(header)) {}
    std::string header;
    int updates = 0;
    void countDownloads() {
      // Opened through inner(), not through this wrapper, otherwise the node's own writes would
      // call countDownloads again without end. KILLORP holds the header file open at this moment,
      // so the open succeeds only if both handles share it.
      auto node = std::move(inner().open(header, radata::kSharedReadWrite)).orThrow("test:node");
      for (std::size_t r = 0; r < 3; ++r) {
        std::array<std::uint8_t, 1> count{};
        node->readExactAt(r * FileHeaderRecord::kSize + kTimesDownloadedAt, count, "test:node");
        ++count[0];
        node->seek(r * FileHeaderRecord::kSize + kTimesDownloadedAt).orThrow("test:node");
        node->writeAll(count, "test:node");
      }
      node->close().orThrow("test:node");
      ++updates;
    }
    platform::DosResult<std::unique_ptr<platform::File>> open(std::string_view path,
                                                              platform::OpenMode mode) override {
      auto opened = inner().open(path, mode);
      // Failed opens and other files pass through untouched. The path is compared letter by
      // letter, so a different spelling of the header file would go unnoticed here; the check of
      // updates below catches that.
      if (!opened || path != header) return opened;
      return std::unique_ptr<platform::File>(std::make_unique<Counting>(std::move(*opened), *this));
    }
  } node(board.files(), path);
  // The same area and paths as the fixture's site, but reached through the wrapper.
  radata::FileDatabaseSite site{node, board.site().fileBasePath, board.site().filesRaPath,
                                board.site().validAreaListPath};
  // The whole file as it stood before the run; the changes that should happen are then applied to
  // this copy by hand.
  std::string expected = board.readFile(path);
  EXPECT_EQ(markOrphanedEntries(site, 1, kDirectory, Log().sink()), 2u);
  // One write for each of the two marked entries. A further write, or an update that never
  // happened, would make the sums below meaningless.
  ASSERT_EQ(node.updates, 2);
  // Two updates reach each of the three records, KEPT.ZIP included. Had KILLORP written whole
  // records from an earlier read, record 1 would end at plus 1 and record 2 at plus 0 instead of
  // plus 2.
  for (std::size_t r = 0; r < 3; ++r) expected[r * FileHeaderRecord::kSize + kTimesDownloadedAt] += 2;
  for (std::size_t r : {1, 2})
    expected[r * FileHeaderRecord::kSize + FileHeaderRecord::kAttributesAt] |= 0x01;
  EXPECT_EQ(board.readFile(path), expected);
}

TEST(KillOrphans, HiddenFilesDoNotCount) {
  AreaFixture board;
  board.writeArea(1, {{".SECRET", "a hidden file"}, {"SHOWN.TXT", "a plain one"}});
  putFile(board, ".SECRET");
  putFile(board, "SHOWN.TXT");
  // The file .SECRET does exist, yet its entry is the one marked: a name the host hides behind a
  // leading dot is not seen in the listing.
  ASSERT_EQ(markOrphanedEntries(board.site(), 1, kDirectory, Log().sink()), 1u);
  EXPECT_TRUE(marked(board.headers(1)[0]));
  EXPECT_FALSE(marked(board.headers(1)[1]));
}

TEST(KillOrphans, DirectoryThatCannotBeListedLeavesTheAreaAlone) {
  AreaFixture board;
  board.writeArea(1, {{"A.ZIP", "a"}, {"B.ZIP", "b"}});
  const auto before = board.snapshot(1);
  Log log;
  // The result is nullopt and not 0, which keeps "could not look" apart from "looked and found no
  // orphans". Treating an unreadable directory as an empty one would mark the entire area.
  EXPECT_EQ(markOrphanedEntries(board.site(), 1, "C:\\CDROM\\", log.sink()), std::nullopt);
  EXPECT_EQ(markOrphanedEntries(board.site(), 1, "Q:\\FILES\\", log.sink()), std::nullopt);
  EXPECT_THAT(log.lines, ElementsAre("! (KILLORP) Area #1: directory C:\\CDROM\\ not found, skipping",
                                     "! (KILLORP) Area #1: directory Q:\\FILES\\ not found, skipping"));
  // Root may read a directory whatever its mode bits say, so this part would fail when the tests
  // run as root.
  if (::geteuid() != 0) {
    ::chmod(board.host(kDirectory).c_str(), 0);
    // The directory exists here but cannot be read, which must count the same as a missing one.
    // The mode is put back afterwards so that the directory can be used again.
    EXPECT_EQ(markOrphanedEntries(board.site(), 1, kDirectory, Log().sink()), std::nullopt);
    ::chmod(board.host(kDirectory).c_str(), 0755);
  }
  EXPECT_EQ(board.snapshot(1), before);
}

// --- Description texts -----------------------------------------------------------

TEST(DescriptionText, LinesJoinedWithBlanksAndOnlyPlainCharactersKept) {
  struct Case {
    std::string file, expected;
  };
  // Each line gets a blank behind it, even a last line without a line end, so "Version 2" becomes
  // "Version 2 ". Bytes outside plain ASCII vanish while the blanks around them stay: " Box  "
  // ends in its own blank plus the joining one. The text with the zero byte needs its length of 14
  // spelled out, 0x1A ends the text, and 300 letters are cut to 255 with no blank added.
  const std::vector<Case> cases = {
      {"Great game!\r\nVersion 2\r\n", "Great game! Version 2 "},
      {"Great game!\nVersion 2", "Great game! Version 2 "},
      {"\xC9\xCD\xCD\xCD\xBB Box \xB0\xB1\xB2\xDB\xDB\xDB\r\n", " Box  "},
      {std::string("nul\0byte\ttab\r\n", 14), "nulbyte tab "},
      {"before\r\n\x1A"
       "after\r\n",
       "before "},
      {"", ""},
      {std::string(300, 'x') + "\r\nnext", std::string(255, 'x')},
  };
  for (const auto& c : cases)
    EXPECT_EQ(
        descriptionFromText(std::span(reinterpret_cast<const std::uint8_t*>(c.file.data()), c.file.size())),
        c.expected)
        << c.file;
  // Many lines: the whole is cut to 255.
  std::string many;
  // The lines come to 790 characters with their blanks, 10 times 7 and 90 times 8, so the limit
  // applies to the joined text and not just to a single long line.
  for (int i = 0; i < 100; ++i) many += "line " + std::to_string(i) + "\r\n";
  EXPECT_EQ(
      descriptionFromText(std::span(reinterpret_cast<const std::uint8_t*>(many.data()), many.size())).size(),
      255u);
}

TEST(Listings, FirstWordNamesTheFileAndThreeWordsAreRemoved) {
  AreaFixture board;
  // The second listing does not exist and must be passed over without losing the third. The
  // control file is written in small letters and opened in capitals below.
  board.writeFile("C:\\RA\\KORVA\\listings.ctl",
                  "C:\\LISTS\\ONE.BBS\r\nC:\\LISTS\\MISSING.BBS\r\nC:\\LISTS\\two.bbs\r\n");
  board.writeFile("C:\\LISTS\\ONE.BBS",
                  "XFOO.ZIP 100 01-01-93 Not this one\r\n"
                  "BAR.ZIP 200 01-01-93 Mentions FOO.ZIP in its text\r\n"
                  "   FOO.ZIP   12345 01-02-93 A fine program\r\n"
                  "FOO.ZIP 1 01-01-93 A later line\r\n"
                  "SHORT.ZIP\r\n");
  board.writeFile("C:\\LISTS\\two.bbs",
                  "small.arj 9 01-01-93 written in small letters\r\nBAR.ZIP 1 2 second\r\n");
  ListingDescriptions listings(board.files(), "C:\\RA\\KORVA\\LISTINGS.CTL");
  // XFOO.ZIP and the mention inside BAR.ZIP's text must not match, since the whole first word has
  // to be the name. From the third line the words FOO.ZIP, 12345 and 01-02-93 are dropped, leaving
  // "A fine program"; the later FOO.ZIP line loses to the earlier one.
  EXPECT_EQ(listings.find("FOO.ZIP"), "A fine program");
  EXPECT_EQ(listings.find("foo.zip"), "A fine program");
  EXPECT_EQ(listings.find("SMALL.ARJ"), "written in small letters");
  // Both listings name BAR.ZIP, and the one that comes first in the control file wins.
  EXPECT_EQ(listings.find("BAR.ZIP"), "Mentions FOO.ZIP in its text");
  EXPECT_EQ(listings.find("SHORT.ZIP"), "SHORT.ZIP");  // no blank: nothing to remove
  EXPECT_EQ(listings.find("OO.ZIP"), std::nullopt);
  EXPECT_EQ(listings.find(""), std::nullopt);
  // A control file that does not exist gives a source without answers, not an error.
  ListingDescriptions none(board.files(), "C:\\RA\\KORVA\\NONE.CTL");
  EXPECT_EQ(none.find("FOO.ZIP"), std::nullopt);
}

// --- ADDMSNG -------------------------------------------------------------------

const std::vector<Entry> kListed = {
    {"", "=== New uploads ==="},
    {"BA.ZIP", "the longer name"},
    {"KNOWN.ARJ", "listed in capitals"},
    {"small.lzh", "listed in small letters"},
};

TEST(AddMissing, AddsUnlistedFilesInCapitalsAndCarriesTheRest) {
  AreaFixture board;
  board.writeArea(1, kListed);
  putFile(board, "BA.ZIP");
  putFile(board, "known.arj");                      // listed, other case
  putFile(board, "SMALL.LZH");                      // listed, other case
  putFile(board, "A.ZIP", std::string(1234, 'a'));  // part of BA.ZIP, yet unlisted
  putFile(board, "new.txt", "hello");
  // files.bbs and FILES.BAK are left out without a log line, in either case, and so is the
  // directory SUBDIR. The three names after them do not fit the DOS 8.3 form and are each
  // reported.
  putFile(board, "files.bbs");
  putFile(board, "FILES.BAK");
  putFile(board, "a long name.zip");
  putFile(board, "TOOLONGNAME.ZIP");
  putFile(board, "TWO.DOTS.ZIP");
  std::filesystem::create_directories(board.host(std::string(kDirectory) + "SUBDIR"));
  // Two days back, so that the file dates of A.ZIP and new.txt differ and a stamp taken from the
  // wrong file or from the clock would be noticed.
  std::filesystem::last_write_time(board.host(std::string(kDirectory) + "A.ZIP"),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
  const auto before = board.snapshot(1);
  Describer describer;
  describer.texts["A.ZIP"] = "  An archive  ";
  Log log;
  ASSERT_EQ(addMissingFiles(board.site(), 1, kDirectory, describer.function(), 0x21AB0000u, log.sink()),
            MissingFilesResult::kRebuilt);
  // New entries follow the old ones. new.txt is stored in capitals, whereas the old small.lzh
  // keeps its small letters because existing records are not rewritten.
  EXPECT_THAT(testing::namesOf(board.headers(1)),
              ElementsAre("", "BA.ZIP", "KNOWN.ARJ", "small.lzh", "A.ZIP", "NEW.TXT"));
  // Descriptions are asked for under the name as it stands on disk, and just for files that will
  // be added: listed and skipped ones cost no search.
  EXPECT_THAT(describer.asked, ElementsAre("A.ZIP", "new.txt"));
  EXPECT_THAT(log.lines, ElementsAre("! (ADDMSNG) Skipping a long name.zip - not a DOS file name",
                                     "! (ADDMSNG) Skipping TOOLONGNAME.ZIP - not a DOS file name",
                                     "! (ADDMSNG) Skipping TWO.DOTS.ZIP - not a DOS file name"));
  // The old records, index records and descriptions, byte for byte, first.
  const auto after = board.snapshot(1);
  // Comparing the old contents as a prefix shows that the rebuild appends and that old description
  // offsets remain valid.
  EXPECT_EQ(after.header.substr(0, before.header.size()), before.header);
  EXPECT_EQ(after.index.substr(0, before.index.size()), before.index);
  EXPECT_EQ(after.text.substr(0, before.text.size()), before.text);
  const auto headers = board.headers(1);
  const auto indexes = board.indexes(1);
  const auto& a = headers[4];
  EXPECT_EQ(a.size, 1234u);
  EXPECT_EQ(a.crc32, 0u);
  EXPECT_EQ(a.uploader.text(), "KORVA");
  // The date passed to addMissingFiles comes back unchanged as the upload date, while the file
  // date is taken from the file itself.
  EXPECT_EQ(a.uploadDate, 0x21AB0000u);
  EXPECT_EQ(a.fileDate, a.lastDownload);
  EXPECT_NE(a.fileDate, headers[5].fileDate);
  EXPECT_EQ(a.timesDownloaded, 0);
  EXPECT_EQ(a.attributes, 0);
  // The first new text starts exactly where the old text file ended.
  EXPECT_EQ(a.descriptionOffset, before.text.size());
  // The blanks around the found text are trimmed before it is stored.
  EXPECT_EQ(board.descriptionAt(1, a.descriptionOffset), "An archive");
  EXPECT_EQ(board.descriptionAt(1, headers[5].descriptionOffset), "No description available");
  for (std::size_t k = 0; k < 20; ++k) EXPECT_EQ(a.raw[FileHeaderRecord::kReservedAt + k], 0);
  for (std::size_t i = 4; i < 6; ++i) {
    // Header and index records are parallel by position, so the added pairs have to agree in name
    // and offset. Their keyword checksums start out as zero.
    EXPECT_EQ(indexes[i].name, headers[i].name);
    EXPECT_EQ(indexes[i].descriptionOffset, headers[i].descriptionOffset);
    for (auto crc : indexes[i].keywordCrcs) EXPECT_EQ(crc, 0u);
  }
  // A second run finds nothing new and leaves the files alone.
  const auto done = board.snapshot(1);
  // The names that were skipped and reported are still on disk, so they alone must not cause a
  // rebuild.
  EXPECT_EQ(addMissingFiles(board.site(), 1, kDirectory, describer.function(), 0, Log().sink()),
            MissingFilesResult::kUnchanged);
  EXPECT_EQ(board.snapshot(1), done);
}

TEST(AddMissing, AreaInUseOrWithoutDirectoryIsLeftAlone) {
  AreaFixture board;
  board.writeArea(1, kListed);
  putFile(board, "NEW.ZIP");
  const auto before = board.snapshot(1);
  Describer describer;
  {
    // A node's open handle on the text file is enough to make both tasks give up. It has to stay
    // open until the end of this block; the calls after it run with the area free again.
    auto node = board.files().open(board.site().liveName(FdbFile::kText, 1), radata::kSharedReadWrite);
    ASSERT_TRUE(node.ok());
    Log log;
    EXPECT_EQ(addMissingFiles(board.site(), 1, kDirectory, describer.function(), 0, log.sink()),
              MissingFilesResult::kInUse);
    // Checked before importDescriptions is called with the same log, so the list holds the line of
    // the first call alone.
    EXPECT_THAT(log.lines, ElementsAre("(IMPORTALL) Area #1 is in use, skipping"));
    radata::DescriptionWindow window(board.files());
    EXPECT_EQ(importDescriptions(board.site(), 1, kDirectory, describer.function(), describer.missing, window,
                                 log.sink()),
              MissingFilesResult::kInUse);
  }
  Log log;
  EXPECT_EQ(addMissingFiles(board.site(), 1, "C:\\NOWHERE\\", describer.function(), 0, log.sink()),
            MissingFilesResult::kNoDirectory);
  EXPECT_THAT(log.lines, ElementsAre("! (ADDMSNG) Area #1: directory C:\\NOWHERE\\ not found, skipping"));
  EXPECT_EQ(board.snapshot(1), before);
  // Neither the busy area nor the missing directory gets as far as searching for descriptions.
  EXPECT_THAT(describer.asked, IsEmpty());
}

// --- IMPORTALL -------------------------------------------------------------------

TEST(ImportAll, RealDescriptionsReplaceAndNoDescriptionIsEverLost) {
  // No files are put on disk for these entries: the Describer answers for them all, and
  // importDescriptions asks it even about files that are not there.
  const std::vector<Entry> entries = {
      {"", "=== header keeps its text ==="},
      {"DIZ.ZIP", "old diz"},
      {"NONE.ZIP", "old none"},
      {"EMPTY.ZIP", "old empty"},
      {"HOLDS.ZIP", "old holds"},
      {"GONE.ZIP", "old gone"},
  };
  struct Case {
    std::string missing;
    std::vector<std::string> expected;  // descriptions in record order
  };
  // HOLDS.ZIP is the entry that differs. Its found text contains the usual fallback and so counts
  // as no description in the first case, but with an empty or blank fallback it is a real one and
  // replaces the old text. The blank text found for EMPTY.ZIP never replaces anything.
  const std::vector<Case> cases = {
      {"No description available",
       {"=== header keeps its text ===", "From FILE_ID.DIZ", "old none", "old empty", "old holds",
        "old gone"}},
      // An empty or blank fallback text must not wipe the area.
      {"",
       {"=== header keeps its text ===", "From FILE_ID.DIZ", "old none", "old empty",
        "No description available here too", "old gone"}},
      {"   ",
       {"=== header keeps its text ===", "From FILE_ID.DIZ", "old none", "old empty",
        "No description available here too", "old gone"}},
  };
  for (const auto& c : cases) {
    AreaFixture board;
    board.writeArea(1, entries, /*reverseText=*/true);
    Describer describer;
    describer.missing = c.missing;
    describer.texts["DIZ.ZIP"] = "  From FILE_ID.DIZ ";
    describer.texts["EMPTY.ZIP"] = "   ";
    describer.texts["HOLDS.ZIP"] = "No description available here too";
    radata::DescriptionWindow window(board.files());
    ASSERT_EQ(importDescriptions(board.site(), 1, kDirectory, describer.function(), c.missing, window,
                                 Log().sink()),
              MissingFilesResult::kRebuilt);
    // The header line has no name, so nothing is asked for it, and its text is carried over.
    EXPECT_THAT(describer.asked, ElementsAre("DIZ.ZIP", "NONE.ZIP", "EMPTY.ZIP", "HOLDS.ZIP", "GONE.ZIP"));
    const auto headers = board.headers(1);
    const auto indexes = board.indexes(1);
    ASSERT_EQ(headers.size(), c.expected.size());
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < headers.size(); ++i) {
      EXPECT_EQ(board.descriptionAt(1, headers[i].descriptionOffset), c.expected[i]) << c.missing << i;
      EXPECT_EQ(headers[i].descriptionOffset, offset);  // written anew, in record order
      // One byte more than the text for each stored description. The header text has 29
      // characters, so the second description starts at 30, and "From FILE_ID.DIZ" with 16 puts
      // the third at 47.
      offset += static_cast<std::uint32_t>(c.expected[i].size() + 1);
      EXPECT_EQ(indexes[i].descriptionOffset, headers[i].descriptionOffset);
    }
    EXPECT_EQ(indexes[0].keywordCrcs[0], 0u);  // index by name: header line zero
  }
}

// --- Crash harness ---------------------------------------------------------------

enum class Rebuild { kAddMissing, kImportAll };

// The parameter chooses the task; the board, the sweep and the checks are the same for both.
class CrashDuringDescriptionRebuild : public ::testing::TestWithParam<Rebuild> {};

TEST_P(CrashDuringDescriptionRebuild, AreaIsWhollyOldOrWhollyNewAfterRecovery) {
  std::vector<Entry> entries;
  for (int i = 0; i < 60; ++i) {
    // Headers come before files 0, 20 and 40, which makes 63 entries in all.
    if (i % 20 == 0) entries.push_back({"", "header " + std::to_string(i)});
    entries.push_back({"F" + std::to_string(i) + ".ZIP", "text of " + std::to_string(i)});
  }
  auto prepare = [&](AreaFixture& board) {
    board.writeArea(1, entries, true);
    for (int i = 0; i < 60; i += 3) putFile(board, "F" + std::to_string(i) + ".ZIP");
    for (int i = 0; i < 10; ++i) {
      const std::string name = "NEW" + std::to_string(i) + ".TXT";
      putFile(board, name, std::string(i, 'n'));
      // A fixed stamp, because the file date ends up in the new records. With the time of
      // creation, each freshly prepared board would lead to different header bytes and newFiles
      // would match none of them.
      ASSERT_TRUE(board.files().setFileStamp(std::string(kDirectory) + name, 0x21A34000u).ok());
    }
  };
  Describer describer;
  // Every second file has a text, so the rebuild mixes replaced descriptions with ones that are
  // kept or filled with the fallback.
  for (int i = 0; i < 60; i += 2)
    describer.texts["F" + std::to_string(i) + ".ZIP"] = "fresh " + std::to_string(i);
  for (int i = 0; i < 10; i += 2)
    describer.texts["NEW" + std::to_string(i) + ".TXT"] = "new " + std::to_string(i);
  auto runTask = [&](const radata::FileDatabaseSite& site) {
    if (GetParam() == Rebuild::kAddMissing)
      return addMissingFiles(site, 1, kDirectory, describer.function(), 0x21000000u, Log().sink());
    // Built on the site's own file system, so that what the window does to files also goes through
    // the crashing one during the sweep.
    radata::DescriptionWindow window(site.files);
    return importDescriptions(site, 1, kDirectory, describer.function(), describer.missing, window,
                              Log().sink());
  };
  testing::AreaFiles oldFiles, newFiles;
  {
    // An undisturbed run on a board of its own supplies the two states that are allowed after a
    // crash.
    AreaFixture clean;
    prepare(clean);
    oldFiles = clean.snapshot(1);
    ASSERT_EQ(runTask(clean.site()), MissingFilesResult::kRebuilt);
    newFiles = clean.snapshot(1);
  }
  // If both states were equal, the check after each crash could not tell an untouched area from a
  // rebuilt one.
  ASSERT_NE(oldFiles, newFiles);
  int crashes = 0, rolledForward = 0;
  std::optional<AreaFixture> board;
  (void)platform::sweepCrashPoints(
      [&]() -> platform::FileSystem& {
        // A new board for each run of the sweep, as the previous one may have been left half
        // rebuilt. It lives outside the lambdas because run and check need the same one.
        board.emplace();
        prepare(*board);
        return board->files();
      },
      {.run =
           [&](platform::FileSystem& crashing) {
             // The task writes through the crashing file system but to the paths of the board just
             // prepared, so check can look at the result through the board's own.
             radata::FileDatabaseSite site{crashing, board->site().fileBasePath, board->site().filesRaPath,
                                           board->site().validAreaListPath};
             EXPECT_EQ(runTask(site), MissingFilesResult::kRebuilt);
           },
       .check =
           [&](std::uint64_t crashAt) {
             // Zero stands for the run without a crash: the area must be new already, with no
             // recovery before the comparison.
             if (crashAt == 0) {
               EXPECT_EQ(board->snapshot(1), newFiles);
               return;
             }
             ++crashes;
             Log log;
             // Recovery uses the board's plain file system, as a restart after the crash would.
             const auto handled =
                 radata::recoverInterruptedRebuilds(board->files(), board->site().fileBasePath, log.sink());
             const auto after = board->snapshot(1);
             EXPECT_TRUE(after == oldFiles || after == newFiles)
                 << "mixed generations after a crash at " << crashAt;
             // Counted only when recovery had something to handle and the area came out new, which
             // leaves out crashes after the rebuild had already finished.
             if (after == newFiles && handled) ++rolledForward;
             // Whichever way the area went, the journal must be gone, or the next start would try
             // to recover again.
             EXPECT_FALSE(board->exists(radata::rebuildJournalName(board->site().fileBasePath, 1)));
           },
       .crashedWrite = platform::CrashedWrite::kFirstHalfWritten});
  // These two limits keep the sweep from passing emptily: it must really have crashed at many
  // points, and at least one recovery must have completed the rebuild instead of keeping the old
  // files.
  EXPECT_GT(crashes, 10);
  EXPECT_GT(rolledForward, 0);
}

INSTANTIATE_TEST_SUITE_P(AddMissingAndImportAll, CrashDuringDescriptionRebuild,
                         ::testing::Values(Rebuild::kAddMissing, Rebuild::kImportAll));

}  // namespace
}  // namespace korva::filedb
