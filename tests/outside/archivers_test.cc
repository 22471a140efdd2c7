// The archivers with Debian's real programs: the table rules, adding and
// extracting for each type that has a Linux program, the checks callers
// make (files looked for, not exit codes alone), and hostile archives whose
// members try to leave the private directory.
#include "korva/outside/archivers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "external/external_fixture.h"
#include "korva/run/archiver_table.h"
#include "platform/dos_path.h"
#include "tools/stored_zip.h"

namespace korva::external {
namespace {

namespace fs = std::filesystem;
using testing::ExternalFixture;
using testing::readFile;
using testing::writeFile;

TEST(ArchiverTable, NamesTypesAndTheLogAndBackupRule) {
  // The host directory gives names as they are: the extension decides in
  // any letter case.
  for (const char* name :
       {"C:\\FILES\\GAME.ZIP", "C:\\FILES\\game.zip", "C:\\FILES\\Game.Arj", "C:\\FILES\\old.lzh"})
    EXPECT_TRUE(isArchiveFileName(name)) << name;
  // The extension is looked for in the last path component, so neither a directory called
  // FILES.ZIP nor a file called plain zip counts.
  EXPECT_FALSE(isArchiveFileName("C:\\FILES.ZIP\\README"));
  EXPECT_FALSE(isArchiveFileName("C:\\FILES\\README.TXT"));
  EXPECT_FALSE(isArchiveFileName("C:\\FILES\\zip"));
  EXPECT_EQ(extensionOf("C:\\A.B\\X.LZH"), ".LZH");
  EXPECT_EQ(extensionOf("C:\\A.B\\x.lzh"), ".lzh");

  ExternalFixture f;
  // A type the caller names decides whatever the name's extension (the
  // dated archives of ARCLOG and BACKUP, ".ZI0" and the like); the
  // keyword alone never does.
  EXPECT_EQ(archiverFor(f.ctx(), "C:\\A\\LOGS.ZIP", ArchiverUse("(ARCLOG)", "ARJ"))->extension, ".ARJ");
  EXPECT_EQ(archiverFor(f.ctx(), "C:\\A\\USERS.ZI0", ArchiverUse("(BACKUP)", "LZH"))->extension, ".LZH");
  EXPECT_EQ(archiverFor(f.ctx(), "C:\\A\\LOGS.ZIP", "(ARCLOG)")->extension, ".ZIP");
  // No type is given here, so the extension decides, and .ZI0 is no archive type. The result is a
  // null pointer, which callers have to check before they use it.
  EXPECT_EQ(archiverFor(f.ctx(), "C:\\A\\USERS.ZI0", "(BACKUP)"), nullptr);
  EXPECT_EQ(archiverFor(f.ctx(), "C:\\A\\USERS.ZIP", "(REARC)")->extension, ".ZIP");
  EXPECT_EQ(archiverFor(f.ctx(), "C:\\A\\x.zip", "(REARC)")->extension, ".ZIP");
  EXPECT_EQ(archiverFor(f.ctx(), "C:\\A\\x.Arj", "(REARC)")->extension, ".ARJ");
  EXPECT_EQ(archiverFor(f.ctx(), "C:\\A\\x.txt", "(REARC)"), nullptr);

  // An extension of no archive type matches no entry: nothing runs,
  // nothing is logged.
  writeFile(f.root() / "FILES" / "A.TXT", "a");
  AddResult added = addToArchive(f.ctx(), "C:\\FILES\\x.txt", "C:\\FILES\\A.TXT", "(REARC)");
  EXPECT_FALSE(added.ran);
  // No entry at all gives code 0, unlike a known type without a program, which gives 127. Here ran
  // tells that nothing was started.
  EXPECT_EQ(added.code(), 0);
  EXPECT_FALSE(f.logHas("(REARC)"));
  EXPECT_FALSE(fs::exists(f.root() / "FILES" / "x.txt"));
  EXPECT_FALSE(extractFromArchive(f.ctx(), "C:\\FILES\\x.txt", "*.*", "(REARC)").has_value());
}

struct TypeCase {
  std::string extension;
};

// The parameter is the archive extension with its dot; the tests below run once for each extension
// in the list further down.
class RealArchivers : public ::testing::TestWithParam<std::string> {};

TEST_P(RealArchivers, AddAllThenExtractAllAndOneMember) {
  ExternalFixture f;
  const std::string ext = GetParam();
  writeFile(f.root() / "WORK" / "IN" / "FILE_ID.DIZ", "A description\r\n");
  writeFile(f.root() / "WORK" / "IN" / "PROGRAM.EXE", std::string(3000, 'x'));
  const std::string archive = "C:\\FILES\\NEW" + ext;
  AddResult added = addToArchive(f.ctx(), archive, "C:\\WORK\\IN\\*.*", "(REARC)");
  ASSERT_TRUE(added.succeeded()) << ext << " errorlevel " << added.outcome.errorLevel;

  {
    // The inner block ends the life of the result, which takes its private directory with it. The
    // check on WORK after the block depends on that.
    auto all = extractFromArchive(f.ctx(), archive, "*.*", "(REARC)");
    ASSERT_TRUE(all.has_value());
    EXPECT_TRUE(all->succeeded()) << ext;
    std::map<std::string, std::string> got;
    // Names are put in capitals because archivers may hand them back in another letter case; the
    // contents are compared byte for byte.
    for (const std::string& name : all->files())
      got[platform::dosUpper(name)] = readFile(f.host(platform::joinDosPath(all->directory(), name)));
    EXPECT_EQ(got, (std::map<std::string, std::string>{{"FILE_ID.DIZ", "A description\r\n"},
                                                       {"PROGRAM.EXE", std::string(3000, 'x')}}))
        << ext;
    // The directory is private to this user.
    struct stat st {};
    ASSERT_EQ(::stat(f.host(all->directory()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(archiveHolds(f.ctx(), archive, "(REARC)", "C:\\WORK\\IN"));
  }
  EXPECT_EQ(f.workEntries(), std::vector<std::string>{"IN"}) << "private directories are removed";

  auto one = extractFromArchive(f.ctx(), archive, "FILE_ID.DIZ", "(ADDMSNG)");
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->files().size(), 1u) << ext;
  ASSERT_TRUE(one->find("file_id.diz").has_value()) << ext;

  // A changed source no longer matches what the archive holds.
  writeFile(f.root() / "WORK" / "IN" / "PROGRAM.EXE", std::string(2999, 'x'));
  EXPECT_FALSE(archiveHolds(f.ctx(), archive, "(REARC)", "C:\\WORK\\IN"));
}

// Adding to an archive that exists (a monthly archive, night after night)
// leaves nothing beside it: the LZH archiver keeps its old archive as
// <name>.bak, which goes once the new one is there.  A .BAK file that was
// there before is the sysop's and stays.
TEST_P(RealArchivers, AddingToAnExistingArchiveLeavesNoBackupBesideIt) {
  ExternalFixture f;
  const std::string ext = GetParam();
  writeFile(f.root() / "FILES" / "ONE.TXT", "one");
  writeFile(f.root() / "FILES" / "TWO.TXT", "two");
  const std::string archive = "C:\\FILES\\MONTH" + ext;
  ASSERT_TRUE(addToArchive(f.ctx(), archive, "C:\\FILES\\ONE.TXT", "(REARC)").succeeded());
  // The second call meets an archive that is already there, and that is when the LZH archiver
  // makes its backup.
  ASSERT_TRUE(addToArchive(f.ctx(), archive, "C:\\FILES\\TWO.TXT", "(REARC)").succeeded());
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(f.root() / "FILES"))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"MONTH" + ext, "ONE.TXT", "TWO.TXT"})) << ext;
  auto all = extractFromArchive(f.ctx(), archive, "*.*", "(REARC)");
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(all->files().size(), 2u) << ext;

  // Has the name that a backup of OTHER.LZH would take, letter case aside. Clearing away backups
  // by name alone would delete it.
  writeFile(f.root() / "FILES" / "OTHER.BAK", "the sysop's");
  ASSERT_TRUE(addToArchive(f.ctx(), "C:\\FILES\\OTHER" + ext, "C:\\FILES\\ONE.TXT", "(REARC)").succeeded());
  ASSERT_TRUE(addToArchive(f.ctx(), "C:\\FILES\\OTHER" + ext, "C:\\FILES\\TWO.TXT", "(REARC)").succeeded());
  EXPECT_EQ(readFile(f.root() / "FILES" / "OTHER.BAK"), "the sysop's") << ext;
}

INSTANTIATE_TEST_SUITE_P(Debian, RealArchivers, ::testing::Values(".ZIP", ".ARJ", ".ARC", ".LZH"),
                         [](const auto& info) { return info.param.substr(1); });

// Description files asked for by name in both spellings, as ADDMSNG asks.
// unzip given -C compares without case, so its one run by name finds them
// in any spelling, and an archive that holds neither is not unpacked whole
// to look again (a full unpack here would pass the 1 MB limit).  arj
// compares case exactly: a small-letter member is found by its small-letter
// spelling.
TEST(Archivers, NamedMembersComeOutInOneRunWhereTheArchiverIgnoresCase) {
  ExternalFixture f;
  // BIG.BIN is 2 MB, twice this limit, so overLimit() would report a run that unpacked everything.
  f.env().set("KORVA_UNPACK_LIMIT_MB", "1");
  constexpr const char* kWanted = "FILE_ID.DIZ DESC.SDI file_id.diz desc.sdi";
  const std::string big(2 * 1024 * 1024, 'b');
  const auto mixed =
      fixture::makeStoredZip({{"File_Id.Diz", "Mixed case", false}, {"BIG.BIN", big, false}}, 0x21000000);
  writeFile(f.root() / "FILES" / "MIXED.ZIP", std::string(mixed.begin(), mixed.end()));
  const auto none =
      fixture::makeStoredZip({{"README.TXT", "read me", false}, {"BIG.BIN", big, false}}, 0x21000000);
  writeFile(f.root() / "FILES" / "NONE.ZIP", std::string(none.begin(), none.end()));
  // As the description search asks: an archive without the texts is no failure.
  external::ArchiverUse descriptions("(ADDMSNG)");
  descriptions.errorlevels = external::Errorlevels::kExpected;
  {
    auto x = extractFromArchive(f.ctx(), "C:\\FILES\\MIXED.ZIP", kWanted, descriptions);
    ASSERT_TRUE(x.has_value());
    EXPECT_EQ(x->files(), std::vector<std::string>{"File_Id.Diz"});
    EXPECT_FALSE(x->overLimit());
    ASSERT_TRUE(x->find("FILE_ID.DIZ").has_value());
    EXPECT_EQ(readFile(f.host(*x->find("FILE_ID.DIZ"))), "Mixed case");
  }
  {
    auto x = extractFromArchive(f.ctx(), "C:\\FILES\\NONE.ZIP", kWanted, descriptions);
    ASSERT_TRUE(x.has_value());
    EXPECT_TRUE(x->files().empty());
    EXPECT_FALSE(x->overLimit()) << "the archive was unpacked whole";
    // An expected errorlevel is not swallowed: callers can still read it from the outcome.
    EXPECT_EQ(x->outcome().errorLevel, 11) << "unzip's 'no member of those names'";
  }
  writeFile(f.root() / "WORK" / "IN" / "file_id.diz", "Small letters");
  writeFile(f.root() / "WORK" / "IN" / "README.TXT", "read me");
  ASSERT_TRUE(addToArchive(f.ctx(), "C:\\FILES\\SMALL.ARJ", "C:\\WORK\\IN\\*.*", "(REARC)").succeeded());
  {
    auto x = extractFromArchive(f.ctx(), "C:\\FILES\\SMALL.ARJ", kWanted, descriptions);
    ASSERT_TRUE(x.has_value());
    ASSERT_TRUE(x->find("FILE_ID.DIZ").has_value());
    EXPECT_EQ(readFile(f.host(*x->find("FILE_ID.DIZ"))), "Small letters");
  }
  for (const std::string& line : f.console().lines())
    EXPECT_EQ(line.find("not matched"), std::string::npos) << line;
  EXPECT_TRUE(f.workEntries() == std::vector<std::string>{"IN"});
}

TEST(Archivers, TypesWithAnEmptyProgramAreNotConfiguredAndRunNothing) {
  ExternalFixture f;
  writeFile(f.root() / "FILES" / "A.TXT", "a");
  // These types are known but have an empty program in the fixture's table. Both calls stop before
  // a run: adding gives 127 with ran false, extracting gives no value, and each logs a line with
  // the type written without its dot.
  for (const std::string ext : {".PAK", ".ZOO", ".SQZ"}) {
    AddResult added = addToArchive(f.ctx(), "C:\\FILES\\X" + ext, "C:\\FILES\\A.TXT", "(REARC)");
    EXPECT_FALSE(added.ran) << ext;
    EXPECT_FALSE(added.succeeded()) << ext;
    EXPECT_EQ(added.code(), 127) << ext;
    EXPECT_TRUE(f.logHas("! (REARC) No archiver configured for " + ext.substr(1) + " files - C:\\FILES\\X" +
                         ext + " skipped"))
        << ext;
    EXPECT_FALSE(extractFromArchive(f.ctx(), "C:\\FILES\\X" + ext, "*.*", "(SCANA)").has_value()) << ext;
    EXPECT_TRUE(f.logHas("! (SCANA) No archiver configured for " + ext.substr(1) + " files")) << ext;
  }
}

TEST(Archivers, AConfiguredProgramThatIsNotThereCannotStart) {
  ExternalFixture f;
  writeFile(f.root() / "FILES" / "A.TXT", "a");
  f.ctx().configuration.archivers[1].compressProgram.assign("PAK.EXE");
  // The calls work from the table and not from the configuration, so the changed program has no
  // effect until the table is built again.
  f.ctx().archivers = run::buildArchiverTable(f.ctx().configuration);
  AddResult added = addToArchive(f.ctx(), "C:\\FILES\\X.PAK", "C:\\FILES\\A.TXT", "(REARC)");
  // ran is true although no program started: it says that a start was tried. The code is 127 as
  // for a type without a program, so ran is what tells the two apart.
  EXPECT_TRUE(added.ran);
  EXPECT_FALSE(added.succeeded());
  EXPECT_EQ(added.code(), 127);
  EXPECT_TRUE(f.logHas("! (REARC) PAK.EXE could not be started on C:\\FILES\\X.PAK - Error code 2"));
}

TEST(Archivers, ExitCodesAreNotTrustedAlone) {
  ExternalFixture f;
  // An "archiver" that returns 0 and creates nothing.
  auto& zip = f.ctx().configuration.archivers[3];
  zip.compressProgram.assign("true");
  zip.decompressProgram.assign("true");
  f.rebuildTable();
  writeFile(f.root() / "FILES" / "A.TXT", "a");
  writeFile(f.root() / "FILES" / "OLD.ZIP", "not really");
  AddResult added = addToArchive(f.ctx(), "C:\\FILES\\NEW.ZIP", "C:\\FILES\\A.TXT", "(REARC)");
  // The outcome judges the exit code, the result also whether the archive came into being. The
  // same split holds for the extraction below, where no file came out.
  EXPECT_TRUE(added.outcome.succeeded());
  EXPECT_FALSE(added.succeeded());
  auto extracted = extractFromArchive(f.ctx(), "C:\\FILES\\OLD.ZIP", "*.*", "(REARC)");
  ASSERT_TRUE(extracted.has_value());
  EXPECT_TRUE(extracted->outcome().succeeded());
  EXPECT_FALSE(extracted->succeeded());
}

TEST(Archivers, NothingToAddRunsNothing) {
  ExternalFixture f;
  AddResult added = addToArchive(f.ctx(), "C:\\FILES\\NEW.ZIP", "C:\\FILES\\NONE*.TXT", "(ARCLOG)");
  EXPECT_FALSE(added.ran);
  // A pattern without a match is reported in missing as it was given. With nothing left to add the
  // archiver is not started, and the code is 18, which DOS uses for no more files.
  EXPECT_EQ(added.missing, std::vector<std::string>{"C:\\FILES\\NONE*.TXT"});
  EXPECT_EQ(added.code(), 18);
  EXPECT_TRUE(f.logHas("! (ARCLOG) Nothing to add to C:\\FILES\\NEW.ZIP"));
}

TEST(Archivers, NamesFromDiskReachTheArchiverUnchangedAndNeverAsOptions) {
  ExternalFixture f;
  // Each of the first three names is awkward in its own way: a leading dash reads as an option, $(
  // ) would run a command in a shell, and a blank would split the name in two.
  const std::vector<std::string> names{"-rf", "$(touch PWNED);x.txt", "a b.txt", "long name of a file.text"};
  for (const auto& n : names) writeFile(f.root() / "WORK" / "IN" / n, n);
  AddResult added = addToArchive(f.ctx(), "C:\\FILES\\ODD.ZIP", "C:\\WORK\\IN\\*.*", "(REARC)");
  ASSERT_TRUE(added.succeeded()) << added.outcome.errorLevel;
  auto extracted = extractFromArchive(f.ctx(), "C:\\FILES\\ODD.ZIP", "*.*", "(REARC)");
  ASSERT_TRUE(extracted.has_value());
  auto files = extracted->files();
  std::sort(files.begin(), files.end());
  auto expected = names;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files, expected);
  // A shell that had expanded the second name would have created PWNED in its working directory;
  // the source and the archive directory are the places looked at.
  EXPECT_FALSE(fs::exists(f.root() / "WORK" / "IN" / "PWNED"));
  EXPECT_FALSE(fs::exists(f.root() / "FILES" / "PWNED"));
}

// Every path below `root` with its type and, for files and links, size and
// modification time (the run's own log and semaphore left out).
std::map<std::string, std::string> snapshot(const fs::path& root, const fs::path& skip = {}) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (!skip.empty() && it->path() == skip) {
      // continue alone would pass over the directory itself and still walk through what lies in
      // it.
      it.disable_recursion_pending();
      continue;
    }
    const std::string name = it->path().filename().string();
    if (name.rfind("logtemp.", 0) == 0) continue;
    // lstat describes a link itself and not its target, so a replaced link shows up in the
    // comparison.
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    std::string state = std::to_string(st.st_mode);
    // A directory's size and time can change when an entry in it comes or goes, even a short-lived
    // one. They are left out, so the map shows what is there at the end.
    if (!S_ISDIR(st.st_mode))
      state += ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
               std::to_string(st.st_mtim.tv_nsec);
    out[it->path().string()] = state;
  }
  return out;
}

// The check has to run before x goes out of scope, since its directory goes with it.
// symlink_status does not follow links, so a link to a plain file fails. A subdirectory fails too,
// which means the extracted files must lie flat in the directory.
void expectOnlyPlainFilesWhileOpen(ExternalFixture& f, const ExtractedArchive& x) {
  for (const auto& e : fs::recursive_directory_iterator(f.host(x.directory())))
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(e.path()))) << e.path();
}

TEST(HostileArchives, ZipMembersNeverLeaveThePrivateDirectory) {
  ExternalFixture f;
  test::TempDir outside("korvaout");
  writeFile(outside.path() / "victim.txt", "original");
  const std::string out = outside.path().string();
  // Order matters: a link comes before the member of the same name or below it, so a plain
  // unpacker would write through victim.txt or dirlink into the outside directory. Other members
  // climb up with dots, use an absolute path or carry a shell command. CLEAN.TXT stands last and
  // must still come out, so refusing the whole archive would fail the test.
  const auto zipBytes = fixture::makeStoredZip(
      {
          {"../../../escape.txt", "up", false},
          {out + "/absolute.txt", "abs", false},
          {"victim.txt", out + "/victim.txt", true},
          {"victim.txt", "overwritten", false},
          {"dirlink", out, true},
          {"dirlink/through.txt", "through", false},
          {"$(touch " + out + "/pwned);x.txt", "cmd", false},
          {"sub/dir/deep.txt", "deep", false},
          {"CLEAN.TXT", "clean", false},
      },
      0x21000000);
  writeFile(f.root() / "FILES" / "HOSTILE.ZIP", std::string(zipBytes.begin(), zipBytes.end()));
  // WORK is left out because the private directory is made there; it is checked on its own once x
  // is gone.
  const auto before = snapshot(f.root(), f.root() / "WORK");
  const auto outsideBefore = snapshot(outside.path());
  {
    auto x = extractFromArchive(f.ctx(), "C:\\FILES\\HOSTILE.ZIP", "*.*", "(SCANA)");
    ASSERT_TRUE(x.has_value());
    expectOnlyPlainFilesWhileOpen(f, *x);
    ASSERT_TRUE(x->find("CLEAN.TXT").has_value());
    EXPECT_EQ(readFile(f.host(*x->find("CLEAN.TXT"))), "clean");
  }
  EXPECT_EQ(snapshot(outside.path()), outsideBefore);
  EXPECT_EQ(readFile(outside.path() / "victim.txt"), "original");
  EXPECT_EQ(snapshot(f.root(), f.root() / "WORK"), before);
  EXPECT_TRUE(f.workEntries().empty());
  // The private directory lies directly in WORK, so three steps up from it is the directory that
  // holds the root.
  EXPECT_FALSE(fs::exists(f.root().parent_path() / "escape.txt"));
}

// An ARJ archive with two stored members whose names are rewritten in
// their headers (and the header checksums mended) to "../../x.txt" and an
// absolute path, built with the real arj.
std::string hostileArj(ExternalFixture& f, const std::string& absoluteName) {
  writeFile(f.root() / "WORK" / "SRC" / "aa" / "bb" / "x.txt", "up");
  // The last 6 characters of absoluteName have to be /y.txt. For /tmp/ab/y.txt, 13 characters, the
  // directory gets 7 letters c, and 7 + 6 = 13 again.
  writeFile(f.root() / "WORK" / "SRC" / std::string(absoluteName.size() - 6, 'c') / "y.txt", "abs");
  writeFile(f.root() / "WORK" / "SRC" / "$(touch PWNED);z.txt", "cmd");
  const std::string built = (f.root() / "WORK" / "SRC.ARJ").string();
  EXPECT_EQ(testing::shell("cd '" + (f.root() / "WORK" / "SRC").string() + "' && arj a -r -y '" + built +
                           "' '*' >/dev/null"),
            0);
  std::string bytes = readFile(built);
  auto patch = [&](const std::string& from, const std::string& to) {
    auto at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    // The bytes 60 EA begin an ARJ header, so the nearest pair before the name is taken as the
    // start of the header that holds it.
    auto header = bytes.rfind("\x60\xEA", at);
    ASSERT_NE(header, std::string::npos);
    // The header size is a word, low byte first, after the two marker bytes. It counts the bytes
    // that the checksum covers.
    const std::size_t size = static_cast<unsigned char>(bytes[header + 2]) |
                             (static_cast<std::size_t>(static_cast<unsigned char>(bytes[header + 3])) << 8);
    bytes.replace(at, to.size(), to);
    const std::uint32_t crc = fixture::crc32Of(bytes.data() + header + 4, size);
    // The checksum stands directly behind the bytes it covers, low byte first. Left as it was, it
    // would not match the new name, and arj could reject the member before its path is ever tried.
    for (int i = 0; i < 4; ++i) bytes[header + 4 + size + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
  };
  patch("aa/bb/x.txt", "../../x.txt");
  patch(std::string(absoluteName.size() - 6, 'c') + "/y.txt", absoluteName);
  // Leaves WORK empty again, since the caller expects no entries there at its end.
  fs::remove_all(f.root() / "WORK" / "SRC");
  fs::remove(built);
  return bytes;
}

TEST(HostileArchives, ArjMembersNeverLeaveThePrivateDirectory) {
  ExternalFixture f;
  test::TempDir outside("korvaout");
  const std::string absolute = outside.path().string() + "/y.txt";
  writeFile(f.root() / "FILES" / "HOSTILE.ARJ", hostileArj(f, absolute));
  const auto before = snapshot(f.root(), f.root() / "WORK");
  {
    auto x = extractFromArchive(f.ctx(), "C:\\FILES\\HOSTILE.ARJ", "*.*", "(SCANA)");
    ASSERT_TRUE(x.has_value());
    expectOnlyPlainFilesWhileOpen(f, *x);
    auto files = x->files();
    std::sort(files.begin(), files.end());
    // Paths are dropped and the last component stays: ../../x.txt comes out as x.txt and the
    // absolute name as y.txt. The shell command in the remaining name is kept as text.
    EXPECT_EQ(files, (std::vector<std::string>{"$(touch PWNED);z.txt", "x.txt", "y.txt"}));
  }
  EXPECT_TRUE(fs::is_empty(outside.path()));
  EXPECT_EQ(snapshot(f.root(), f.root() / "WORK"), before);
  EXPECT_FALSE(fs::exists(f.root().parent_path() / "x.txt"));
  EXPECT_TRUE(f.workEntries().empty());
}

TEST(HostileArchives, TheDirectoryGoesEvenWhenTheArchiverFails) {
  ExternalFixture f;
  // Begins with the signature of a ZIP member, but nothing usable follows.
  writeFile(f.root() / "FILES" / "BROKEN.ZIP", "PK\x03\x04 this is no archive");
  {
    auto x = extractFromArchive(f.ctx(), "C:\\FILES\\BROKEN.ZIP", "*.*", "(SCANB)");
    // A failed run still gives a result, so callers must ask succeeded() and not stop at
    // has_value().
    ASSERT_TRUE(x.has_value());
    EXPECT_FALSE(x->succeeded());
    EXPECT_TRUE(fs::is_directory(f.host(x->directory())));
  }
  EXPECT_TRUE(f.workEntries().empty());
  EXPECT_TRUE(f.logHas("! (SCANB) UNZIP returned errorlevel"));
}

}  // namespace
}  // namespace korva::external
