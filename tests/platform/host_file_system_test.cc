#include "platform/host_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "encoding/stamp.h"
#include "support/temp_dir.h"

namespace korva::platform {
namespace {

using test::CurrentDirectoryGuard;
using test::TempDir;

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

class HostFileSystemTest : public ::testing::Test {
 protected:
  HostFileSystemTest() {
    tmp.makeDirectory("c/RA/FILES");
    tmp.makeDirectory("d");
    std::filesystem::current_path(tmp.host("c"));
    DriveMap map;
    map.map('C', tmp.host("c"));
    map.map('d', tmp.host("d"));
    fs = std::make_unique<HostFileSystem>(map);
  }

  std::vector<std::string> names(std::string_view pattern, std::uint8_t mask = 0) {
    std::vector<std::string> out;
    auto found = fs->find(pattern, mask);
    if (found)
      for (auto& e : *found) out.push_back(e.name);
    return out;
  }

  CurrentDirectoryGuard cwdGuard;
  TempDir tmp;
  std::unique_ptr<HostFileSystem> fs;
};

// A file that a program of ours writes into a directory we look names up
// in is our own change: the listing follows it, and neither a look-up of
// it under another case nor a miss reads the directory again.  A change of
// another program made before it ran is still seen.
TEST_F(HostFileSystemTest, AFileAProgramOfOursWritesIsAddedToTheListing) {
  for (int i = 0; i < 20; ++i) std::ofstream(tmp.host("c/RA/FILES/OLD" + std::to_string(i) + ".ZIP")) << "x";
  sleep(1);  // the directory's last change lies a second back: misses are trusted
  EXPECT_FALSE(fs->exists("C:\\RA\\FILES\\old3.arj"));
  const std::size_t read = fs->directoryListingsRead();
  for (int i = 0; i < 20; ++i) {
    const std::string name = "OLD" + std::to_string(i);
    ASSERT_FALSE(fs->exists("C:\\RA\\FILES\\" + name + ".ARJ"));
    fs->runProgramWriting("C:\\RA\\FILES\\" + name + ".ARJ",
                          [&] { std::ofstream(tmp.host("c/RA/FILES/" + name + ".ARJ")) << "new"; });
    ASSERT_TRUE(fs->remove("C:\\RA\\FILES\\" + name + ".ZIP"));
    EXPECT_TRUE(fs->exists("C:\\RA\\FILES\\" + name + ".arj")) << name;
    EXPECT_FALSE(fs->exists("C:\\RA\\FILES\\" + name + ".zip")) << name;
  }
  EXPECT_EQ(fs->directoryListingsRead(), read);

  // A program that fails to write its file leaves nothing in the listing.
  fs->runProgramWriting("C:\\RA\\FILES\\NONE.ARJ", [] {});
  EXPECT_FALSE(fs->exists("C:\\RA\\FILES\\none.arj"));
  EXPECT_EQ(fs->directoryListingsRead(), read);

  // Another program's file, made before ours ran, is found.
  usleep(20000);
  std::ofstream(tmp.host("c/RA/FILES/foreign.zip")) << "x";
  fs->runProgramWriting("C:\\RA\\FILES\\LAST.ARJ",
                        [&] { std::ofstream(tmp.host("c/RA/FILES/LAST.ARJ")) << "x"; });
  EXPECT_TRUE(fs->exists("C:\\RA\\FILES\\FOREIGN.ZIP"));
  EXPECT_TRUE(fs->exists("C:\\RA\\FILES\\last.arj"));
}

TEST_F(HostFileSystemTest, DriveMapTurnsDosPathsIntoHostPaths) {
  EXPECT_EQ(fs->currentDirectory(), "C:\\");
  EXPECT_EQ(*fs->hostPath("C:\\RA\\FILES"), tmp.host("c/RA/FILES"));
  EXPECT_EQ(*fs->hostPath("d:\\NEW.TXT"), tmp.host("d/NEW.TXT"));
  // Z: is the host root; a path starting with "/" is a host path.
  EXPECT_EQ(*fs->hostPath("Z:\\tmp"), "/tmp");
  EXPECT_EQ(*fs->hostPath(tmp.host("c/RA")), tmp.host("c/RA"));
  // A name ends at its first NUL byte, as DOS reads it.
  EXPECT_EQ(*fs->hostPath(std::string("C:\\RA\0\\..\\..\\X", 14)), tmp.host("c/RA"));
  // "\" alone is the root of the current drive.
  EXPECT_EQ(*fs->hostPath("\\RA"), tmp.host("c/RA"));
  // An unmapped drive fails like a missing path.
  EXPECT_EQ(fs->hostPath("Q:\\X").code(), dos::kPathNotFound);
  EXPECT_EQ(fs->open("Q:\\X").code(), dos::kPathNotFound);
  EXPECT_EQ(fs->changeDirectory("Q:\\").code(), dos::kInvalidDrive);
}

TEST_F(HostFileSystemTest, ReverseMapGivesUpperCaseDosNames) {
  EXPECT_EQ(*fs->dosPathOf(tmp.host("c/RA/FILES")), "C:\\RA\\FILES");
  EXPECT_EQ(*fs->dosPathOf(tmp.host("d")), "D:\\");
  EXPECT_EQ(*fs->dosPathOf("/etc/passwd"), "Z:\\ETC\\PASSWD");
  EXPECT_EQ(*fs->dosPathOf("/"), "Z:\\");
  // Relative host paths are taken from the process's current directory.
  EXPECT_EQ(*fs->dosPathOf("RA/./FILES/../FILES"), "C:\\RA\\FILES");
}

TEST_F(HostFileSystemTest, ChangeDirectoryKeepsProcessInStep) {
  ASSERT_TRUE(fs->changeDirectory("c:\\ra\\files").ok());
  EXPECT_EQ(fs->currentDirectory(), "C:\\RA\\FILES");
  EXPECT_EQ(std::filesystem::current_path().string(), tmp.host("c/RA/FILES"));
  // Relative names and ".." work from there.
  tmp.writeFile("c/RA/CONFIG.RA", "x");
  EXPECT_TRUE(fs->exists("..\\CONFIG.RA"));
  EXPECT_TRUE(fs->exists("C:..\\config.ra"));
  ASSERT_TRUE(fs->changeDirectory("D:\\").ok());
  EXPECT_EQ(fs->currentDirectory(), "D:\\");
  EXPECT_EQ(std::filesystem::current_path().string(), tmp.host("d"));
  // Each drive keeps its own current directory.
  EXPECT_TRUE(fs->exists("C:..\\CONFIG.RA"));
  EXPECT_EQ(fs->changeDirectory("D:\\MISSING").code(), dos::kPathNotFound);
  EXPECT_EQ(fs->currentDirectory(), "D:\\");
  // ".." above a root stays at the root, as on DOS.
  ASSERT_TRUE(fs->changeDirectory("C:\\RA\\..\\..\\..").ok());
  EXPECT_EQ(fs->currentDirectory(), "C:\\");
}

TEST_F(HostFileSystemTest, LookupIgnoresCaseAndIsDeterministic) {
  tmp.makeDirectory("c/RA/files");  // a second directory differing only in case
  tmp.writeFile("c/RA/files/fdb1.hdr", "lower");
  tmp.writeFile("c/RA/FILES/FDB1.HDR", "upper");
  tmp.writeFile("c/RA/FILES/Fdb2.Hdr", "mixed");
  // Exact match first.
  EXPECT_EQ(*fs->hostPath("C:\\RA\\files\\fdb1.hdr"), tmp.host("c/RA/files/fdb1.hdr"));
  EXPECT_EQ(*fs->hostPath("C:\\RA\\FILES\\FDB1.HDR"), tmp.host("c/RA/FILES/FDB1.HDR"));
  // Otherwise the smallest name in byte order: "FILES" before "files".
  EXPECT_EQ(*fs->hostPath("C:\\ra\\Files\\fdb2.hdr"), tmp.host("c/RA/FILES/Fdb2.Hdr"));
  EXPECT_EQ(*fs->hostPath("C:\\ra\\Files\\FDB1.hdr"), tmp.host("c/RA/FILES/FDB1.HDR"));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(*fs->hostPath("c:\\rA\\fIlEs\\fDb2.hDr"), tmp.host("c/RA/FILES/Fdb2.Hdr"));
  auto file = fs->open("C:\\ra\\FILES\\fdb2.HDR", {Access::kRead});
  ASSERT_TRUE(file.ok());
  std::uint8_t buf[5];
  (*file)->readExact(buf, "test:step");
  EXPECT_EQ(std::string(buf, buf + 5), "mixed");
  // Missing file vs missing directory.
  EXPECT_EQ(fs->open("C:\\RA\\FILES\\NONE.HDR").code(), dos::kFileNotFound);
  EXPECT_EQ(fs->open("C:\\RA\\NODIR\\NONE.HDR").code(), dos::kPathNotFound);
  EXPECT_EQ(fs->open("C:\\RA\\FILES\\FDB1.HDR\\X").code(), dos::kPathNotFound);
}

TEST_F(HostFileSystemTest, CaseInsensitiveLookupSeesFilesMadeAfterAnEarlierMiss) {
  EXPECT_FALSE(fs->exists("C:\\RA\\FILES\\late.txt"));
  tmp.writeFile("c/RA/FILES/LATE.TXT", "x");  // same second as the miss: the listing must be read again
  EXPECT_TRUE(fs->exists("C:\\RA\\FILES\\late.txt"));
  std::filesystem::remove(tmp.host("c/RA/FILES/LATE.TXT"));
  EXPECT_FALSE(fs->exists("C:\\RA\\FILES\\late.txt"));
}

TEST_F(HostFileSystemTest, OwnChangesKeepTheCaseInsensitiveListingCurrent) {
  tmp.writeFile("c/RA/a.txt", "a");
  EXPECT_EQ(*fs->hostPath("C:\\RA\\A.TXT"), tmp.host("c/RA/a.txt"));  // the listing is read here
  ASSERT_TRUE(fs->create("C:\\RA\\New.Dat").ok());
  EXPECT_EQ(*fs->hostPath("C:\\RA\\NEW.DAT"), tmp.host("c/RA/New.Dat"));
  ASSERT_TRUE(fs->remove("C:\\RA\\A.TXT").ok());
  EXPECT_FALSE(tmp.exists("c/RA/a.txt"));
  EXPECT_EQ(fs->stat("C:\\RA\\A.TXT").code(), dos::kFileNotFound);
  ASSERT_TRUE(fs->rename("C:\\RA\\NEW.DAT", "C:\\RA\\moved.dat").ok());
  EXPECT_EQ(*fs->hostPath("C:\\RA\\MOVED.DAT"), tmp.host("c/RA/moved.dat"));
  EXPECT_EQ(fs->stat("C:\\RA\\NEW.DAT").code(), dos::kFileNotFound);
  // Changes by other programs right after ours are still seen.
  tmp.writeFile("c/RA/ext.txt", "e");
  EXPECT_EQ(*fs->hostPath("C:\\RA\\EXT.TXT"), tmp.host("c/RA/ext.txt"));
  std::filesystem::remove(tmp.host("c/RA/moved.dat"));
  EXPECT_EQ(fs->stat("C:\\RA\\MOVED.DAT").code(), dos::kFileNotFound);
  // Of two case variants, removing the first leaves the other found.
  tmp.writeFile("c/RA/DUP.TXT", "1");
  tmp.writeFile("c/RA/dup.txt", "2");
  EXPECT_EQ(*fs->hostPath("C:\\RA\\Dup.Txt"), tmp.host("c/RA/DUP.TXT"));
  ASSERT_TRUE(fs->remove("C:\\RA\\DUP.TXT").ok());
  EXPECT_EQ(*fs->hostPath("C:\\RA\\Dup.Txt"), tmp.host("c/RA/dup.txt"));
}

TEST_F(HostFileSystemTest, DirectoriesFoundEarlierAreCheckedAgainBeforeUse) {
  tmp.writeFile("c/RA/FILES/X.TXT", "first");
  EXPECT_EQ(*fs->hostPath("c:\\ra\\files\\x.txt"), tmp.host("c/RA/FILES/X.TXT"));
  // Another program replaces the directory by one spelt differently.
  std::filesystem::rename(tmp.host("c/RA/FILES"), tmp.host("c/RA/OLD"));
  tmp.makeDirectory("c/RA/Files");
  tmp.writeFile("c/RA/Files/x.txt", "second");
  EXPECT_EQ(*fs->hostPath("c:\\ra\\files\\x.txt"), tmp.host("c/RA/Files/x.txt"));
  auto f = fs->open("C:\\RA\\FILES\\X.TXT", {Access::kRead});
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(*(*f)->size(), 6u);
  std::filesystem::remove_all(tmp.host("c/RA/Files"));
  EXPECT_EQ(fs->open("C:\\RA\\FILES\\X.TXT").code(), dos::kPathNotFound);
}

TEST_F(HostFileSystemTest, NewFilesKeepTheNameAsGivenAndReplaceCaseVariants) {
  {
    auto f = fs->create("C:\\RA\\New.Txt");
    ASSERT_TRUE(f.ok());
    (*f)->writeAll(bytes("first"), "test:step");
    ASSERT_TRUE((*f)->close().ok());
  }
  EXPECT_EQ(tmp.readFile("c/RA/New.Txt"), "first");
  // Creating it again under another spelling empties the same file.
  {
    auto f = fs->create("C:\\RA\\NEW.TXT");
    ASSERT_TRUE(f.ok());
    (*f)->writeAll(bytes("2"), "test:step");
  }
  EXPECT_EQ(tmp.readFile("c/RA/New.Txt"), "2");
  EXPECT_FALSE(tmp.exists("c/RA/NEW.TXT"));
  EXPECT_EQ(fs->createNew("C:\\RA\\new.txt").code(), dos::kFileExists);
  EXPECT_EQ(fs->create("C:\\RA\\NODIR\\X").code(), dos::kPathNotFound);
  // A name ending in a backslash is a directory, never a file to make.
  EXPECT_EQ(fs->create("C:\\RA\\NEWDIR\\").code(), dos::kPathNotFound);
  EXPECT_FALSE(tmp.exists("c/RA/NEWDIR"));
  EXPECT_EQ(fs->open("C:\\RA\\New.Txt\\").code(), dos::kPathNotFound);
}

TEST_F(HostFileSystemTest, RenameReplacesTargetAtomicallyAndHandlesCaseVariants) {
  tmp.writeFile("c/RA/FILES/FDB1.HDR", "old");
  tmp.writeFile("c/RA/FILES/fdb1.$$$", "new");
  ASSERT_TRUE(fs->rename("C:\\RA\\FILES\\FDB1.$$$", "C:\\RA\\FILES\\fdb1.hdr").ok());
  // The existing spelling is replaced; no second file appears.
  EXPECT_EQ(tmp.readFile("c/RA/FILES/FDB1.HDR"), "new");
  EXPECT_FALSE(tmp.exists("c/RA/FILES/fdb1.hdr"));
  EXPECT_FALSE(tmp.exists("c/RA/FILES/fdb1.$$$"));
  // A change of case only renames to the spelling asked for.
  ASSERT_TRUE(fs->rename("C:\\RA\\FILES\\FDB1.HDR", "C:\\RA\\FILES\\Fdb1.hdr").ok());
  EXPECT_TRUE(std::filesystem::exists(tmp.host("c/RA/FILES/Fdb1.hdr")));
  EXPECT_EQ(fs->rename("C:\\RA\\FILES\\NONE", "C:\\RA\\X").code(), dos::kFileNotFound);
  EXPECT_EQ(fs->rename("C:\\RA\\FILES\\Fdb1.hdr", "C:\\RA").code(), dos::kAccessDenied);
}

TEST_F(HostFileSystemTest, FindReportsOnlyDosNamesInOrder) {
  for (const char* name : {"b.txt", "A.TXT", "C.DAT", "long_filename.txt", "UPPER.TXT", ".hidden", "noext"})
    tmp.writeFile(std::string("c/RA/FILES/") + name, "x");
  tmp.makeDirectory("c/RA/FILES/SUB");
  tmp.makeDirectory("c/RA/FILES/sub.dirname");
  EXPECT_EQ(names("C:\\RA\\FILES\\*.TXT"), (std::vector<std::string>{"A.TXT", "b.txt", "UPPER.TXT"}));
  EXPECT_EQ(names("C:\\RA\\FILES\\*.*"),
            (std::vector<std::string>{"A.TXT", "b.txt", "C.DAT", "noext", "UPPER.TXT"}));
  EXPECT_EQ(names("C:\\RA\\FILES\\*.*", attr::kDirectory),
            (std::vector<std::string>{".", "..", "A.TXT", "b.txt", "C.DAT", "noext", "SUB", "UPPER.TXT"}));
  EXPECT_EQ(names("C:\\RA\\FILES\\*", attr::kAny), (std::vector<std::string>{".", "..", "noext", "SUB"}));
  EXPECT_EQ(names("C:\\RA\\FILES\\b.TXT"), (std::vector<std::string>{"b.txt"}));
  EXPECT_EQ(fs->find("C:\\RA\\FILES\\*.ZIP", attr::kAny).code(), dos::kNoMoreFiles);
  EXPECT_EQ(fs->find("C:\\RA\\NODIR\\*.*", attr::kAny).code(), dos::kPathNotFound);
  // A name asked for without wildcards is found whatever its form.
  EXPECT_EQ(names("C:\\RA\\FILES\\LONG_FILENAME.TXT"), (std::vector<std::string>{"long_filename.txt"}));
  EXPECT_EQ(names("C:\\RA\\FILES\\SUB"), std::vector<std::string>{});  // a directory needs its bit
  EXPECT_EQ(names("C:\\RA\\FILES\\SUB", attr::kDirectory), (std::vector<std::string>{"SUB"}));
  // The root of a drive has no "." entries.
  EXPECT_EQ(names("D:\\*.*", attr::kAny), std::vector<std::string>{});
  // An empty directory below the root still has its "." entries.
  tmp.makeDirectory("d/EMPTY");
  EXPECT_EQ(names("D:\\EMPTY\\*.*", attr::kAny), (std::vector<std::string>{".", ".."}));
}

TEST_F(HostFileSystemTest, ListNamesSeesEveryHostNameOnce) {
  for (const char* name : {"b.txt", "A.TXT", "long_filename.txt", "two words", ".hidden"})
    tmp.writeFile(std::string("c/RA/FILES/") + name, "x");
  tmp.makeDirectory("c/RA/FILES/SUB");
  std::filesystem::create_symlink(tmp / "c/RA/FILES/A.TXT", tmp / "c/RA/FILES/LINK.TXT");
  std::filesystem::create_symlink(tmp / "c/RA/FILES/SUB", tmp / "c/RA/FILES/LINKDIR");
  auto listed = fs->listNames("c:\\ra\\files\\");
  ASSERT_TRUE(listed.ok());
  std::map<std::string, bool> seen;
  for (const auto& e : *listed) EXPECT_TRUE(seen.emplace(e.name, e.isFile).second) << e.name;
  EXPECT_EQ(seen, (std::map<std::string, bool>{{".hidden", true},
                                               {"A.TXT", true},
                                               {"LINK.TXT", true},
                                               {"LINKDIR", false},
                                               {"SUB", false},
                                               {"b.txt", true},
                                               {"long_filename.txt", true},
                                               {"two words", true}}));
  EXPECT_EQ(fs->listNames("C:\\RA\\NODIR").code(), dos::kPathNotFound);
  EXPECT_EQ(fs->listNames("C:\\RA\\FILES\\A.TXT").code(), dos::kPathNotFound);
  ASSERT_TRUE(fs->listNames("D:\\").ok());
  EXPECT_TRUE(fs->listNames("D:\\")->empty());
  if (::geteuid() != 0) {
    ::chmod((tmp / "c/RA/FILES/SUB").c_str(), 0);
    EXPECT_EQ(fs->listNames("C:\\RA\\FILES\\SUB").code(), dos::kAccessDenied);
    ::chmod((tmp / "c/RA/FILES/SUB").c_str(), 0755);
  }
}

TEST_F(HostFileSystemTest, AttributesAndMasks) {
  tmp.writeFile("c/RA/FILES/RO.TXT", "12345");
  tmp.writeFile("c/RA/FILES/RW.TXT", "1");
  ::chmod((tmp.host("c/RA/FILES/RO.TXT")).c_str(), 0444);
  tmp.makeDirectory("c/RA/FILES/DIR");
  auto all = fs->find("C:\\RA\\FILES\\*.*", attr::kAny);
  ASSERT_TRUE(all.ok());
  std::map<std::string, DirEntry> byName;
  for (auto& e : *all) byName[e.name] = e;
  EXPECT_EQ(byName["RO.TXT"].attributes, attr::kReadOnly | attr::kArchive);
  EXPECT_EQ(byName["RO.TXT"].size, 5u);
  EXPECT_EQ(byName["RW.TXT"].attributes, attr::kArchive);
  EXPECT_EQ(byName["DIR"].attributes, attr::kDirectory);
  // Without the directory bit in the mask, directories are left out; the
  // read-only and archive bits never exclude a file.
  EXPECT_EQ(names("C:\\RA\\FILES\\*.*", 0), (std::vector<std::string>{"RO.TXT", "RW.TXT"}));
  EXPECT_EQ(names("C:\\RA\\FILES\\*.*", attr::kArchive), (std::vector<std::string>{"RO.TXT", "RW.TXT"}));
  EXPECT_EQ(fs->find("C:\\RA\\FILES\\*.*", attr::kVolume).code(), dos::kNoMoreFiles);
  // A read-only file refuses writing and removal, as DOS does, even for root.
  EXPECT_EQ(fs->open("C:\\RA\\FILES\\RO.TXT", {Access::kReadWrite}).code(), dos::kAccessDenied);
  EXPECT_TRUE(fs->open("C:\\RA\\FILES\\RO.TXT", {Access::kRead}).ok());
  EXPECT_EQ(fs->remove("C:\\RA\\FILES\\RO.TXT").code(), dos::kAccessDenied);
  EXPECT_TRUE(tmp.exists("c/RA/FILES/RO.TXT"));
  // A named pipe where a file should be is refused at once, not waited on.
  ASSERT_EQ(::mkfifo((tmp.host("c/RA/FILES/PIPE.TXT")).c_str(), 0644), 0);
  EXPECT_EQ(fs->open("C:\\RA\\FILES\\PIPE.TXT", {Access::kRead}).code(), dos::kAccessDenied);
  EXPECT_EQ(fs->open("C:\\RA\\FILES\\PIPE.TXT", {Access::kReadWrite}).code(), dos::kAccessDenied);
  EXPECT_EQ(fs->create("C:\\RA\\FILES\\PIPE.TXT").code(), dos::kAccessDenied);
  EXPECT_TRUE(fs->open("/dev/null", {Access::kReadWrite}).ok());
  EXPECT_TRUE(fs->create("/dev/null").ok());
  // A device is somewhere to write, never a file to read, also through a link.
  EXPECT_EQ(fs->open("/dev/zero", {Access::kRead}).code(), dos::kAccessDenied);
  std::filesystem::create_symlink("/dev/zero", tmp.host("c/RA/FILES/ZERO.TIC"));
  EXPECT_EQ(fs->open("C:\\RA\\FILES\\ZERO.TIC", {Access::kRead}).code(), dos::kAccessDenied);
  // A directory is not a file.
  EXPECT_EQ(fs->open("C:\\RA\\FILES\\DIR").code(), dos::kAccessDenied);
  EXPECT_EQ(fs->remove("C:\\RA\\FILES\\DIR").code(), dos::kAccessDenied);
}

TEST_F(HostFileSystemTest, StampsRoundTripThroughTheHost) {
  tmp.writeFile("c/RA/X.TXT", "x");
  DateTime when{1993, 4, 22, 13, 45, 30};
  std::uint32_t stamp = packStamp(when);
  ASSERT_TRUE(fs->setFileStamp("C:\\RA\\x.txt", stamp).ok());
  auto st = fs->stat("C:\\RA\\X.TXT");
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(st->stamp, stamp);
  EXPECT_EQ(st->name, "X.TXT");
  auto found = fs->find("C:\\RA\\*.TXT", 0);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(found->front().stamp, stamp);
  EXPECT_EQ(fs->setFileStamp("C:\\RA\\NONE.TXT", stamp).code(), dos::kFileNotFound);
}

TEST_F(HostFileSystemTest, DirectoriesFreeSpaceAndSync) {
  ASSERT_TRUE(fs->makeDirectory("C:\\WORK").ok());
  EXPECT_EQ(fs->makeDirectory("C:\\work").code(), dos::kAccessDenied);
  EXPECT_EQ(fs->makeDirectory("C:\\NO\\WORK").code(), dos::kPathNotFound);
  EXPECT_TRUE(fs->syncDirectory("C:\\WORK").ok());
  EXPECT_TRUE(fs->syncDirectory("C:\\work\\").ok());  // found in another letter case
  EXPECT_EQ(fs->syncDirectory("C:\\NOWHERE").code(), dos::kFileNotFound);
  tmp.writeFile("c/PLAIN.TXT", "not a directory");
  EXPECT_EQ(fs->syncDirectory("C:\\plain.txt").code(), dos::kPathNotFound);
  auto free = fs->freeSpace("C:\\");
  ASSERT_TRUE(free.ok());
  EXPECT_GT(*free, 0u);
  EXPECT_EQ(fs->freeSpace("Q:\\").code(), dos::kPathNotFound);
  tmp.writeFile("c/WORK/F", "x");
  EXPECT_EQ(fs->removeDirectory("C:\\WORK").code(), dos::kAccessDenied);  // not empty
  ASSERT_TRUE(fs->remove("C:\\WORK\\F").ok());
  ASSERT_TRUE(fs->changeDirectory("C:\\WORK").ok());
  EXPECT_EQ(fs->removeDirectory("C:\\WORK").code(), dos::kCurrentDirectory);
  ASSERT_TRUE(fs->changeDirectory("C:\\").ok());
  EXPECT_TRUE(fs->removeDirectory("C:\\work").ok());
  EXPECT_FALSE(tmp.exists("c/WORK"));
}

TEST_F(HostFileSystemTest, ReadExactAndAccessChecks) {
  tmp.writeFile("c/REC.DAT", std::string(10, 'r'));
  auto f = fs->open("C:\\REC.DAT", {Access::kRead});
  ASSERT_TRUE(f.ok());
  std::uint8_t rec[8];
  (*f)->readExact(rec, "test:first");
  try {
    (*f)->readExact(rec, "test:second");
    FAIL() << "a short read must throw";
  } catch (const DosError& e) {
    EXPECT_EQ(e.code(), dos::kDiskRead);
    EXPECT_EQ(e.address(), codeAddress("test:second"));
  }
  EXPECT_EQ((*f)->write(bytes("x")).code(), dos::kAccessDenied);
  EXPECT_EQ(*(*f)->size(), 10u);
  ASSERT_TRUE((*f)->close().ok());
  EXPECT_EQ((*f)->close().code(), dos::kInvalidHandle);
  EXPECT_EQ(tmp.readFile("c/REC.DAT"), std::string(10, 'r'));
}

TEST(DriveMapTest, EnvironmentVariablesNameTheDrives) {
  TempDir tmp;
  auto map = DriveMap::fromLookup([&](std::string_view name) -> std::optional<std::string> {
    if (name == "KORVA_DRIVE_C") return tmp.path().string() + "/";
    if (name == "KORVA_DRIVE_E") return "";
    return std::nullopt;
  });
  EXPECT_EQ(map.root('C'), tmp.path().string());
  EXPECT_EQ(map.root('z'), "/");
  EXPECT_FALSE(map.root('E'));
  EXPECT_FALSE(map.root('D'));
  // The longest mapped directory wins over Z:.
  auto loc = map.locate(tmp.path().string() + "/RA/X");
  ASSERT_TRUE(loc);
  EXPECT_EQ(loc->drive, 'C');
  EXPECT_EQ(loc->rest, "RA/X");
  // Z: can be remapped; then a host path outside every drive has no DOS name.
  map.map('Z', tmp.path().string() + "/z");
  EXPECT_FALSE(map.locate("/etc"));
}

}  // namespace
}  // namespace korva::platform

namespace korva::platform {
namespace {

// A failure says what was being done to which file, and an error made of it
// carries both to the report.
TEST_F(HostFileSystemTest, FailuresSayTheOperationAndThePath) {
  struct Case {
    std::function<DosStatus()> operation;
    std::uint16_t code;
    std::string_view named, path;
  } cases[] = {
      {[&] { return DosStatus(fs->open("C:\\RA\\MISSING.DAT").code()); }, dos::kFileNotFound, "", ""},
      {[&] { return fs->open("C:\\RA\\MISSING.DAT").status(); }, dos::kFileNotFound, "opening",
       "C:\\RA\\MISSING.DAT"},
      {[&] { return fs->create("C:\\NOWHERE\\NEW.DAT").status(); }, dos::kPathNotFound, "creating",
       "C:\\NOWHERE\\NEW.DAT"},
      {[&] { return fs->rename("C:\\RA\\GONE.DAT", "C:\\RA\\NEW.DAT"); }, dos::kFileNotFound, "renaming",
       "C:\\RA\\GONE.DAT"},
      {[&] { return fs->remove("C:\\RA\\GONE.DAT"); }, dos::kFileNotFound, "removing", "C:\\RA\\GONE.DAT"},
      {[&] {
         auto file = std::move(fs->create("C:\\RA\\READ.DAT", {Access::kRead, Share::kDenyNone}))
                         .orThrow("test:create");
         (void)file->close();
         return file->write(bytes("x"));
       },
       dos::kInvalidHandle, "writing", "C:\\RA\\READ.DAT"},
  };
  for (std::size_t i = 1; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const DosStatus failed = c.operation();
    EXPECT_EQ(failed.code(), c.code) << c.path;
    EXPECT_EQ(failed.operation(), c.named) << c.path;
    EXPECT_EQ(failed.path(), c.path);
    try {
      failed.orThrow("test:failure");
      ADD_FAILURE() << "no throw";
    } catch (const DosError& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(e.tag(), "test:failure");
      EXPECT_EQ(e.address(), codeAddress("test:failure"));
      EXPECT_EQ(e.operation(), c.named);
      EXPECT_EQ(e.path(), c.path);
      EXPECT_EQ(std::string(e.what()), std::string(c.named) + " " + std::string(c.path));
    }
  }
  // A status made of a bare code says nothing, and its error names the place.
  const DosStatus bare = cases[0].operation();
  EXPECT_TRUE(bare.operation().empty());
  try {
    bare.orThrow("test:bare");
    ADD_FAILURE() << "no throw";
  } catch (const DosError& e) {
    EXPECT_EQ(std::string(e.what()), "test:bare");
    EXPECT_TRUE(e.path().empty());
  }
}

}  // namespace
}  // namespace korva::platform
