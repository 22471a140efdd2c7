// ADDMSNG, IMPORTALL, REARC and COMMENT in whole korva runs (the korva
// program itself, so the real zip/unzip, arj and lha run) on boards whose
// areas hold unlisted uploads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "korva/radata/area_hold.h"
#include "korva/radata/file_header_record.h"
#include "platform/host_file_system.h"
#include "support/board_run.h"
#include "support/run_program.h"
#include "tools/linux_archivers.h"
#include "tools/stored_zip.h"

namespace korva::filedb {
namespace {

namespace fs = std::filesystem;
using radata::FileHeaderRecord;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Runs the korva program on generated boards and then checks what it left on disk. Each test
// builds a board from a plan, edits the configuration where needed, runs korva with keywords or
// with the tasks the plan enables, and reads back the area files, the log and the archives. The
// expected results come from the board's own lists of entries, uploads and orphans, not from
// korva's output. Configuration and prepared files must be in place before the run, and any
// listing to compare with must be read before it.
constexpr const char* kMissing = "No description available";

// Two areas of eight files each, with unlisted uploads on disk. The tasks in `enabled` are what a
// korva run without keywords carries out, so a test that passes none must name its task as a
// keyword.
fixture::BoardPlan uploadsSpec(const std::vector<std::string>& enabled = {}) {
  auto s = test::Board::smallPlan();
  s.areas = 2;
  s.filesPerArea = 8;
  s.unlistedUploads = true;
  s.enabledTasks = enabled;
  return s;
}

// Rewrites the board's configuration, so it has to be called before the first korva run that
// should see it. It also switches the import of description files on.
void useLinuxArchivers(const test::Board& board, const std::string& rearchiveType = "ARJ") {
  test::BoardRun run(board, board.plan().today);
  run.editConfiguration([&](ConfigurationHeader&, ConfigurationRecord& r) {
    fixture::setLinuxArchivers(r);
    // The tests compare fallback descriptions with this same constant, so both sides have to use
    // it.
    r.missingDescription.assign(kMissing);
    r.importDescriptionFiles = kYes;
    r.rearchiveType.assign(rearchiveType);
  });
}

// One header record together with the text its offset finds, copied out so that it stays valid
// after a later run rewrites the files.
struct Listed {
  FileHeaderRecord record;
  std::string description;
};

// The area's records by name, with their descriptions.
std::map<std::string, Listed> listing(const test::Board& board, unsigned n) {
  const auto text = test::readFileBytes(board.fdbFile("TXT", n));
  std::map<std::string, Listed> out;
  for (const auto& r : test::readRecords<FileHeaderRecord>(board.fdbFile("HDR", n))) {
    std::string d;
    // The size check ends a text that lacks its closing zero at the end of the file, and gives an
    // empty description for an offset beyond it.
    for (std::size_t at = r.descriptionOffset; at < text.size() && text[at] != 0; ++at)
      d.push_back(static_cast<char>(text[at]));
    // Header lines have an empty name and are left out. If two records share a name the later one
    // wins, so the map's size counts distinct names, not records.
    if (!r.name.empty()) out[r.name.text()] = {r, d};
  }
  return out;
}

// Returns the log lines that contain `tag` anywhere, so "(REARC)" also finds the lines starting
// with "! (REARC)". The match is case-sensitive.
std::vector<std::string> korvaLog(const test::Board& board, const std::string& tag) {
  std::vector<std::string> out;
  const auto path = board.host(board.generated().korvaLog);
  // Without a log the result is empty: a Contains check then fails, but a Not(Contains) or IsEmpty
  // check passes.
  if (!fs::exists(path)) return out;
  for (const auto& line : test::readLines(path))
    if (line.find(tag) != std::string::npos) out.push_back(line);
  return out;
}

// The assertion leaves only this helper when korva fails. The calling test is marked as failed but
// goes on with its own checks.
void runKorva(const test::Board& board, const std::vector<std::string>& keywords) {
  const auto r = board.korva(keywords);
  ASSERT_EQ(r.exitCode, 0) << r.stdoutText << r.stderrText;
}

// Sums the whole file as it is on disk now, to be compared with the crc32 that korva stored in the
// record.
std::uint32_t crcOfHostFile(const fs::path& p) {
  const auto bytes = test::readFileBytes(p);
  return fixture::crc32Of(bytes.data(), bytes.size());
}

// The member names of an archive, as the archiver lists them.
std::string membersOf(const fs::path& archive) {
  // This is the archiver's whole printed listing, not a list of names, so callers look for a name
  // as a substring.
  const auto r = test::runProgram("/usr/bin/arj", {"l", archive.string()});
  return r.stdoutText;
}

// With true, the plan enables nothing and ADDMSNG comes as a keyword; with false, it is enabled in
// the plan and korva gets no keyword. Either way the task has just one way to be started.
class AddMissingRun : public ::testing::TestWithParam<bool> {};  // by keyword?

TEST_P(AddMissingRun, EveryUnlistedUploadIsListedWithItsDescription) {
  test::Board board(
      uploadsSpec(GetParam() ? std::vector<std::string>{} : std::vector<std::string>{"ADDMSNG"}));
  useLinuxArchivers(board);
  const auto first =
      board.korva(GetParam() ? std::vector<std::string>{"ADDMSNG"} : std::vector<std::string>{});
  ASSERT_EQ(first.exitCode, 0) << first.stdoutText << first.stderrText;
  // What the archivers say of description files an archive lacks is no
  // news for the sysop's mail.
  EXPECT_THAT(first.stdoutText + first.stderrText, Not(HasSubstr("not matched")));
  for (unsigned n = 1; n <= 2; ++n) {
    const auto listed = listing(board, n);
    for (const auto& upload : board.area(n).unlistedUploads) {
      // An upload that must not be added is looked up in capitals, so that an entry made under a
      // capitalised form of its name would be noticed too.
      std::string upper = upload.name;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (!upload.added) {
        EXPECT_EQ(listed.count(upper), 0u) << upload.name;
        continue;
      }
      // This has to stop the test when the entry is absent, because at() on the next line throws
      // for an unknown name.
      ASSERT_EQ(listed.count(upload.name), 1u) << upload.name;
      const auto& entry = listed.at(upload.name);
      EXPECT_EQ(entry.description, upload.fallback ? std::string(kMissing) : upload.description)
          << upload.name;
      EXPECT_EQ(entry.record.size, fs::file_size(board.area(n).hostPath / upload.name));
      EXPECT_EQ(entry.record.uploader.text(), "KORVA");
    }
    for (const auto& orphan : board.area(n).orphanFiles) {
      ASSERT_EQ(listed.count(orphan), 1u) << orphan;
      EXPECT_THAT(listed.at(orphan).description, HasSubstr("Orphan upload"));
    }
  }
  EXPECT_THAT(korvaLog(board, "(ADDMSNG)"),
              Contains(HasSubstr("! (ADDMSNG) Skipping Read me first.txt - not a DOS file name")));
  EXPECT_THAT(korvaLog(board, "(ADDMSNG)"),
              Contains(HasSubstr("(ADDMSNG) Orphaned files added to file listings")));
  // An archive without a description file is no archiver failure: the
  // errorlevel it gives is the search's answer.
  EXPECT_THAT(korvaLog(board, "(ADDMSNG)"), Not(Contains(HasSubstr("returned errorlevel"))));
  // Nothing is left in the work directory or the start directory.
  EXPECT_TRUE(fs::is_empty(board.host(board.generated().workDirectory)));
  EXPECT_FALSE(fs::exists(board.hostRoot() / "FILE_ID.DIZ"));
  EXPECT_FALSE(fs::exists(board.hostRoot() / "DESC.SDI"));
  // A second run adds nothing.
  const auto before = test::readFileBytes(board.fdbFile("HDR", 1));
  runKorva(board, {"ADDMSNG"});
  // Comparing the bytes of the header file also catches a record that was added twice or rewritten
  // with other values.
  EXPECT_EQ(test::readFileBytes(board.fdbFile("HDR", 1)), before);
}

INSTANTIATE_TEST_SUITE_P(BothModes, AddMissingRun, ::testing::Bool());

// Other programs leave description files in the directory they ran in:
// those in the start directory are deleted before any is looked for, in
// both modes, and nothing else there is touched.
TEST(AddMissingRun, DescriptionFilesLeftInTheStartDirectoryAreDeletedFirst) {
  for (const char* keyword : {"ADDMSNG", "IMPORTALL"}) {
    SCOPED_TRACE(keyword);
    test::Board board(uploadsSpec());
    {
      test::BoardRun run(board, board.plan().today);
      // Importing is switched off here, so the deletion checked below has to happen whatever that
      // setting says.
      run.editConfiguration(
          [](ConfigurationHeader&, ConfigurationRecord& r) { r.importDescriptionFiles = kNo; });
    }
    // FILE_ID.TXT is the control: its name is close to the others, but it must survive the run.
    for (const char* name : {"FILE_ID.DIZ", "DESC.SDI", "FILE_ID.TXT"})
      test::writeFileText(board.hostRoot() / name, "left by another program\r\n");
    runKorva(board, {keyword});
    EXPECT_FALSE(fs::exists(board.hostRoot() / "FILE_ID.DIZ"));
    EXPECT_FALSE(fs::exists(board.hostRoot() / "DESC.SDI"));
    EXPECT_TRUE(fs::exists(board.hostRoot() / "FILE_ID.TXT"));
    for (const auto& [name, entry] : listing(board, 1))
      EXPECT_THAT(entry.description, Not(HasSubstr("left by another program"))) << name;
  }
}

TEST(ImportAllRun, ListedArchivesGetTheirFileIdTextAndOthersKeepTheirs) {
  test::Board board(uploadsSpec());
  useLinuxArchivers(board);
  const auto before = listing(board, 1);
  runKorva(board, {"IMPORTALL"});
  const auto after = listing(board, 1);
  // Area 1 has unlisted uploads on disk, yet IMPORTALL must leave its number of listed names as it
  // was.
  ASSERT_EQ(after.size(), before.size());
  unsigned replaced = 0;
  for (const auto& e : board.area(1).entries) {
    // Header lines are not in the listing, and at() would throw for their empty name.
    if (e.name.empty()) continue;
    const auto& now = after.at(e.name).description;
    if (e.onDisk && e.name.ends_with(".ZIP")) {
      // The generated FILE_ID.DIZ holds the description's lines.
      std::string expected;
      std::string rest = e.description;
      // Joins the lines with single spaces. For "ab\r\ncd", p is 2, "ab " is appended and four
      // characters are erased; "cd" holds no line break, so it is appended after the loop and
      // gives "ab cd".
      for (std::size_t p; (p = rest.find("\r\n")) != std::string::npos; rest.erase(0, p + 2))
        expected += rest.substr(0, p) + " ";
      expected += rest;
      // Bytes above 127 are expected to be dropped. The cast matters where char is signed: byte
      // 0xE9 would compare as -23 and stay, while as unsigned it is 233 and goes.
      std::erase_if(expected, [](char c) { return static_cast<unsigned char>(c) > 127; });
      EXPECT_EQ(now, expected) << e.name;
      ++replaced;
    } else {
      EXPECT_EQ(now, before.at(e.name).description) << e.name;
    }
  }
  // Without this the test would pass on a board where no listed ZIP was on disk.
  EXPECT_GT(replaced, 0u);
  EXPECT_THAT(korvaLog(board, "(ADDMSNG)"),
              Contains(HasSubstr("(ADDMSNG) Orphaned files added to file listings")));
}

TEST(RearchiveRun, EveryZipAndLzhBecomesAnArjNestedOnesToo) {
  test::Board board(uploadsSpec({"ADDMSNG", "REARC"}));
  useLinuxArchivers(board);
  runKorva(board, {});  // ADDMSNG runs before REARC in the configured order
  unsigned converted = 0;
  unsigned vanished = 0;
  for (unsigned n = 1; n <= 2; ++n) {
    const auto& dir = board.area(n).hostPath;
    // What was a ZIP or LZH on disk, listed or not, is an ARJ now.
    std::vector<std::string> toConvert;
    // Listed ZIPs without a file cannot be converted; they are counted, to be matched with the
    // refusals in the log. The cast to void gives both arms of the conditional the same type, as
    // push_back returns nothing.
    for (const auto& e : board.area(n).entries)
      if (e.name.ends_with(".ZIP")) (e.onDisk ? toConvert.push_back(e.name) : (void)++vanished);
    for (const auto& o : board.area(n).orphanFiles) toConvert.push_back(o);
    for (const auto& u : board.area(n).unlistedUploads)
      if (u.name.ends_with(".ZIP") || u.name.ends_with(".LZH")) toConvert.push_back(u.name);
    const auto listed = listing(board, n);
    for (const auto& old : toConvert) {
      // Takes off the dot and three-letter extension, so "UPN1.ZIP" (8 characters) keeps its first
      // 4 and becomes "UPN1.ARJ". Every name in toConvert has to end in such an extension.
      const std::string now = old.substr(0, old.size() - 4) + ".ARJ";
      EXPECT_FALSE(fs::exists(dir / old)) << old;
      ASSERT_EQ(listed.count(now), 1u) << now;
      EXPECT_EQ(listed.count(old), 0u) << old;
      const auto& entry = listed.at(now);
      EXPECT_EQ(entry.record.size, fs::file_size(dir / now)) << now;
      EXPECT_EQ(entry.record.crc32, crcOfHostFile(dir / now)) << now;
      ++converted;
    }
    for (const auto& upload : board.area(n).unlistedUploads) {
      // Wider than toConvert: an upload marked as an archive must be gone under its old name
      // whatever its extension, unless it was an ARJ from the start.
      if (upload.archive) {
        EXPECT_FALSE(fs::exists(dir / upload.name) && !upload.name.ends_with(".ARJ")) << upload.name;
      }
    }
    // UPN<n>.ZIP held INNER.ZIP holding DEEP.ZIP: now ARJ in ARJ in ARJ.
    const fs::path outer = dir / ("UPN" + std::to_string(n) + ".ARJ");
    ASSERT_TRUE(fs::exists(outer));
    EXPECT_THAT(membersOf(outer), HasSubstr("INNER.ARJ"));
    EXPECT_THAT(membersOf(outer), Not(HasSubstr("INNER.ZIP")));
    // The listing of the outer archive shows only INNER.ARJ itself, so that member is extracted
    // here to see what it holds.
    test::TempDir out;
    ASSERT_EQ(
        test::runProgram("/usr/bin/arj", {"e", "-y", outer.string(), "INNER.ARJ"}, {}, out.path()).exitCode,
        0);
    EXPECT_THAT(membersOf(out.path() / "INNER.ARJ"), HasSubstr("DEEP.ARJ"));
  }
  EXPECT_GT(converted, 10u);
  // Each UPN<n> counts three times (itself, INNER, DEEP).
  EXPECT_THAT(korvaLog(board, "(REARC)"),
              Contains(HasSubstr("(REARC) " + std::to_string(converted + 4) + " file(s) re-archived")));
  EXPECT_THAT(korvaLog(board, "(REARC)"), Contains(HasSubstr("Re-Archiving nested archive ----> INNER.ZIP")));
  EXPECT_THAT(korvaLog(board, "(REARC)"), Contains(HasSubstr("Re-Archiving nested archive ----> DEEP.ZIP")));
  // Only the entries whose files were gone already are passed over.
  const auto refused = korvaLog(board, "! (REARC)");
  // Equal counts mean that no file present on disk was refused.
  EXPECT_EQ(refused.size(), vanished);
  for (const auto& line : refused) EXPECT_THAT(line, HasSubstr("not re-archived - file not found"));
  EXPECT_TRUE(fs::is_empty(board.host(board.generated().workDirectory)));
}

TEST(RearchiveRun, TheOldArchiveStaysUnlessTheNewOneIsSound) {
  test::Board board(uploadsSpec());
  useLinuxArchivers(board);
  const fs::path dir = board.area(1).hostPath;
  // The first listed ZIP on disk is set aside for the exclusion list; the loop further down picks
  // two others, so the board needs at least three.
  const std::string firstZip = [&] {
    for (const auto& e : board.area(1).entries)
      if (e.onDisk && e.name.ends_with(".ZIP")) return e.name;
    return std::string();
  }();
  ASSERT_FALSE(firstZip.empty());
  // A listed ZIP that is no archive, and one whose new name is taken.
  std::string broken;
  std::string taken;
  // The first match fills `broken` and the second `taken`, then the loop ends. As `taken` is
  // filled last, checking it alone proves that both were found.
  for (const auto& e : board.area(1).entries)
    if (e.onDisk && e.name.ends_with(".ZIP") && e.name != firstZip) {
      (broken.empty() ? broken : taken) = e.name;
      if (!taken.empty()) break;
    }
  ASSERT_FALSE(taken.empty());
  test::writeFileText(dir / broken, "this is not a zip archive at all");
  const std::string takenArj = taken.substr(0, taken.size() - 4) + ".ARJ";
  test::writeFileText(dir / takenArj, "another file");
  // The name is written in small letters and on the second line, so korva has to ignore case and
  // read past the first entry to find it.
  test::writeFileText(
      board.host(board.generated().systemPath + "NOREARC.CTL"), std::string("unused.zip\r\n") + [&] {
        std::string lower = firstZip;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower;
      }() + "\r\n");
  const auto before = listing(board, 1);
  runKorva(board, {"REARC"});
  const auto after = listing(board, 1);
  for (const std::string& kept : {broken, taken, firstZip}) {
    ASSERT_EQ(after.count(kept), 1u) << kept;
    // The whole record must be unchanged, even for `broken`, whose file was overwritten above: a
    // refused archive does not get a new size or checksum.
    EXPECT_EQ(after.at(kept).record, before.at(kept).record) << kept;
    EXPECT_TRUE(fs::exists(dir / kept)) << kept;
  }
  EXPECT_EQ(test::readFileText(dir / takenArj), "another file");
  EXPECT_THAT(korvaLog(board, "(REARC)"), Contains(HasSubstr("! (REARC) " + broken + " not re-archived - ")));
  EXPECT_THAT(korvaLog(board, "(REARC)"), Contains(HasSubstr("! (REARC) " + taken + " not re-archived - " +
                                                             takenArj + " already exists")));
  EXPECT_THAT(korvaLog(board, "(REARC)"), Contains(HasSubstr("(REARC) Skipping " + firstZip)));
  EXPECT_TRUE(fs::is_empty(board.host(board.generated().workDirectory)));
}

TEST(CommentRun, EveryZipAndArjIsCommentedOnceWithItsRecordUpdated) {
  test::Board board(uploadsSpec({"ADDMSNG", "COMMENT"}));
  useLinuxArchivers(board);
  runKorva(board, {"ADDMSNG", "COMMENT"});
  unsigned zips = 0, arjs = 0;
  for (unsigned n = 1; n <= 2; ++n) {
    const auto& dir = board.area(n).hostPath;
    for (const auto& [name, entry] : listing(board, n)) {
      // Entries whose files are gone stay listed but cannot be commented, so they must not enter
      // the counts compared with the log.
      if (!fs::exists(dir / name)) continue;
      const bool zip = name.ends_with(".ZIP");
      if (!zip && !name.ends_with(".ARJ")) continue;
      ++(zip ? zips : arjs);
      // Adding a comment changes the archive's bytes, so size and checksum have to be taken again
      // afterwards; values from before would fail here.
      EXPECT_EQ(entry.record.size, fs::file_size(dir / name)) << name;
      EXPECT_EQ(entry.record.crc32, crcOfHostFile(dir / name)) << name;
      // unzip -z prints the archive comment, and arj shows it as part of its listing.
      const auto shown = zip ? test::runProgram("/usr/bin/unzip", {"-z", (dir / name).string()})
                             : test::runProgram("/usr/bin/arj", {"l", (dir / name).string()});
      EXPECT_THAT(shown.stdoutText, HasSubstr("Downloaded from")) << name;
    }
  }
  EXPECT_GT(zips, 0u);
  EXPECT_GT(arjs, 0u);
  EXPECT_THAT(korvaLog(board, "(COMMENT)"),
              Contains(HasSubstr("(COMMENT) Added comments to " + std::to_string(zips) + " ZIP file(s) and " +
                                 std::to_string(arjs) + " ARJ file(s)")));
  // The file grows by 256 bytes for each commented archive: 3 ZIPs and 2 ARJs would give 1280.
  EXPECT_EQ(fs::file_size(board.host(board.generated().systemPath + "KORVA.CMT")), 256u * (zips + arjs));
  // The archives were all commented by the first run, so the second must find none left to do.
  runKorva(board, {"COMMENT"});
  EXPECT_THAT(korvaLog(board, "(COMMENT)"),
              Contains(HasSubstr("Added comments to 0 ZIP file(s) and 0 ARJ file(s)")));
}

// COMMENT and REARC rewrite records in place: an area that another copy
// holds (a rebuild at work on it) is skipped and left as it is.
TEST(ArchiveTasks, CommentAndRearcSkipAnAreaAnotherCopyHolds) {
  for (const char* keyword : {"COMMENT", "REARC"}) {
    SCOPED_TRACE(keyword);
    test::Board board(uploadsSpec({"ADDMSNG"}));
    useLinuxArchivers(board);
    runKorva(board, {"ADDMSNG"});
    // Taken after ADDMSNG has listed the uploads, so any later difference comes from the task
    // under test.
    const auto area1 = test::readFileBytes(board.fdbFile("HDR", 1));
    const auto area2 = test::readFileBytes(board.fdbFile("HDR", 2));
    {
      test::BoardRun host(board, board.plan().today);
      // A second file system object on the same drives plays the other copy. The hold must live
      // until korva has finished, so the run is inside this block, and the area is released at its
      // end.
      platform::HostFileSystem other(host.files().drives());
      const auto held = radata::AreaHold::take(other, board.generated().fileBase, 1);
      ASSERT_TRUE(held);
      runKorva(board, {keyword});
    }
    const std::string kw = std::string("(") + keyword + ")";
    EXPECT_THAT(korvaLog(board, kw + " Area #1 is in use, skipping"), Contains(HasSubstr(kw)));
    EXPECT_THAT(korvaLog(board, kw + " Area #2 is in use"), IsEmpty());
    EXPECT_TRUE(test::readFileBytes(board.fdbFile("HDR", 1)) == area1) << "area 1 was written";
    // Area 2 must have changed, which shows that the task skipped one area and did not give up
    // altogether.
    EXPECT_TRUE(test::readFileBytes(board.fdbFile("HDR", 2)) != area2) << "area 2 was not written";
    // The skip message says "Area #1" and does not match this. "AREA1" in a line would mean that
    // the task had reached for files of the held area.
    EXPECT_THAT(korvaLog(board, kw + " "), Not(Contains(HasSubstr("AREA1"))));
  }
}

TEST(ArchiveTasks, AHostileArchiveChangesNothingOutsideItsPrivateDirectory) {
  test::Board board(uploadsSpec());
  useLinuxArchivers(board);
  const fs::path dir = board.area(1).hostPath;
  // Two members point outside the extraction directory, one by climbing up and one by an absolute
  // path. The description holds shell syntax that must be treated as plain text, and DATA.TXT is
  // an ordinary member.
  const auto zip = fixture::makeStoredZip({{"../../../../ESCAPED.TXT", "out"},
                                           {"/tmp/korva-hostile-absolute.txt", "abs"},
                                           {"FILE_ID.DIZ", "Hostile $(touch pwned) ; rm -rf x\r\n"},
                                           {"DATA.TXT", "inside"}},
                                          0x21000000u);
  test::writeFileBytes(dir / "HOSTILE.ZIP", zip);
  runKorva(board, {"ADDMSNG", "REARC"});
  const auto listed = listing(board, 1);
  // Added with its FILE_ID.DIZ, but not converted: the archiver refused the
  // members that point outside (an extraction that is not clean is no
  // ground to give up the old archive).
  ASSERT_EQ(listed.count("HOSTILE.ZIP"), 1u);
  // The text arrives word for word, without its closing line break.
  EXPECT_EQ(listed.at("HOSTILE.ZIP").description, "Hostile $(touch pwned) ; rm -rf x");
  EXPECT_EQ(test::readFileBytes(dir / "HOSTILE.ZIP"), zip);
  EXPECT_THAT(korvaLog(board, "(REARC)"),
              Contains(HasSubstr("! (REARC) HOSTILE.ZIP not re-archived - extraction")));
  // These are the places where a climbing member, or a "touch pwned" run from the start or area
  // directory, would leave a file.
  for (const fs::path& p : {board.hostRoot() / "ESCAPED.TXT", board.hostRoot().parent_path() / "ESCAPED.TXT",
                            board.hostRoot() / "pwned", dir / "pwned"})
    EXPECT_FALSE(fs::exists(p)) << p;
  EXPECT_FALSE(fs::exists("/tmp/korva-hostile-absolute.txt"));
  EXPECT_TRUE(fs::is_empty(board.host(board.generated().workDirectory)));
}

}  // namespace
}  // namespace korva::filedb
