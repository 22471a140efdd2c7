/*
 * Runs file changes through an OverlayFileSystem laid over a HostFileSystem and checks that they
 * can be read back and reported while the disk below stays as it was. The fixture builds a small
 * tree in a temporary directory, maps it as C: and records it last of all. Tests then work on DOS
 * paths through the overlay, and typically finish by comparing changes() with what they did and a
 * new snapshot with the recorded one. A test that puts more files on the disk itself must record
 * the tree again before it uses the overlay.
 */
#include "platform/overlay_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/dos_path.h"
#include "platform/host_file_system.h"
#include "support/temp_dir.h"

namespace korva::platform {
namespace {

using test::CurrentDirectoryGuard;
using test::TempDir;

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }
std::string text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

// Every file below a host directory with its content.
std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string rel = std::filesystem::relative(entry.path(), root).string();
    // Directories get a key with a trailing slash, so an empty directory made or removed on the
    // disk also shows up as a difference.
    if (entry.is_directory()) {
      files[rel + "/"] = "";
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    files[rel] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// Writes straight to the disk, past the overlay. The parents are made first because an ofstream
// does not create directories.
void put(const std::filesystem::path& p, std::string_view content) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

// A failed open is returned as its code in angle brackets, so one string comparison covers both
// content and failure: a missing file reads as "<2>".
std::string readAll(FileSystem& fs, std::string_view path) {
  // Deny-none lets this second handle open a file that the test itself still holds open, as the
  // large-file test does after every step.
  auto f = fs.open(path, OpenMode{Access::kRead, Share::kDenyNone});
  if (!f) return "<" + std::to_string(f.code()) + ">";
  auto size = (*f)->size();
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(*size));
  (*f)->readExact(buf, "test:step");
  return text(buf);
}

class OverlayTest : public ::testing::Test {
 protected:
  OverlayTest() {
    put(tmp.host("c/RA/FILES.RA"), "areas");
    put(tmp.host("c/RA/FDB/HDR/FDB1.HDR"), "old header");
    put(tmp.host("c/RA/FDB/IDX/FDB1.IDX"), "old index");
    put(tmp.host("c/RA/LOGS/RA.LOG"), "line 1\r\n");
    put(tmp.host("c/RA/KEEP.TXT"), "unchanged");
    // The process has to stand inside the mapped root before the file systems are built, so that
    // its current directory lies on C:.
    std::filesystem::current_path(tmp.host("c"));
    DriveMap map;
    map.map('C', tmp.host("c"));
    host = std::make_unique<HostFileSystem>(map);
    // The overlay works on *host, so host must outlive it. It is declared before overlay and is
    // therefore destroyed after it.
    overlay = std::make_unique<OverlayFileSystem>(*host);
    // Taken after the last put(), so a later difference can only come from something the test did.
    before = snapshot(tmp.path().string());
  }

  // The default mask leaves directories out. A failed find gives an empty list, so a missing
  // directory and a pattern without matches look alike here; a test that needs the code calls find
  // itself.
  std::vector<std::string> names(std::string_view pattern, std::uint8_t mask = attr::kArchive) {
    std::vector<std::string> out;
    auto found = overlay->find(pattern, mask);
    if (found)
      for (auto& e : *found)
        if (e.name != "." && e.name != "..") out.push_back(e.name);
    return out;
  }

  // Declared first, so it is constructed before the constructor body changes the process's
  // directory and destroyed after the other members.
  CurrentDirectoryGuard cwdGuard;
  TempDir tmp;
  std::unique_ptr<HostFileSystem> host;
  std::unique_ptr<OverlayFileSystem> overlay;
  std::map<std::string, std::string> before;
};

// The way a rebuild puts new files in place: temporaries written, renamed
// over the live names, a journal created and removed.
TEST_F(OverlayTest, RebuildIsSeenByReadsAndReportedButNeverReachesTheDisk) {
  {
    // Both handles of this block are closed at its end, before their names are renamed and
    // removed.
    auto tmpHdr = overlay->create("C:\\RA\\FDB\\HDR\\FDB1.TMP");
    ASSERT_TRUE(tmpHdr);
    (*tmpHdr)->writeAll(bytes("new header, longer"), "test:step");
    (*tmpHdr)->flush().orThrow("test:step");
    auto journal = overlay->create("C:\\RA\\FDB\\HDR\\FDB1.JNL");
    ASSERT_TRUE(journal);
    (*journal)->writeAll(bytes("j"), "test:step");
  }
  ASSERT_TRUE(overlay->rename("C:\\RA\\FDB\\HDR\\FDB1.TMP", "C:\\RA\\FDB\\HDR\\FDB1.HDR"));
  ASSERT_TRUE(overlay->remove("C:\\RA\\FDB\\HDR\\FDB1.JNL"));
  ASSERT_TRUE(overlay->syncDirectory("C:\\RA\\FDB\\HDR\\"));

  // Asked for in lower case although the rename gave the name in upper case: files held by the
  // overlay are found in any case too.
  EXPECT_EQ(readAll(*overlay, "c:\\ra\\fdb\\hdr\\fdb1.hdr"), "new header, longer");
  EXPECT_EQ(readAll(*overlay, "C:\\RA\\FDB\\HDR\\FDB1.TMP"), "<2>");
  EXPECT_EQ(names("C:\\RA\\FDB\\HDR\\*.*"), std::vector<std::string>{"FDB1.HDR"});
  EXPECT_EQ(overlay->stat("C:\\RA\\FDB\\HDR\\FDB1.HDR")->size, 18u);

  EXPECT_EQ(snapshot(tmp.path().string()), before);
  auto changes = overlay->changes();
  // Two creations, a rename and a removal come down to one entry. The temporary counts as new
  // content of the live name, from 10 bytes ("old header") to 18, and the journal, made and
  // removed within the run, leaves nothing.
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].kind, OverlayChange::Kind::kChanged);
  EXPECT_EQ(changes[0].path, "C:\\RA\\FDB\\HDR\\FDB1.HDR");
  EXPECT_EQ(changes[0].oldSize, 10u);
  EXPECT_EQ(changes[0].newSize, 18u);
}

// What an extraction does with its private directory: made, filled, swept,
// listed and removed again, so nothing of it is left to report.
TEST_F(OverlayTest, APrivateDirectoryMadeAndRemovedLeavesNoChange) {
  auto made = overlay->makePrivateDirectory("C:\\RA\\");
  ASSERT_TRUE(made) << made.code();
  {
    auto f = overlay->create(*made + "\\FILE_ID.DIZ");
    ASSERT_TRUE(f);
    (*f)->writeAll(bytes("text"), "test:step");
  }
  // This local hides the fixture's names() for the rest of the test.
  auto names = overlay->listNames(*made);
  ASSERT_TRUE(names) << names.code();
  ASSERT_EQ(names->size(), 1u);
  EXPECT_EQ((*names)[0].name, "FILE_ID.DIZ");
  EXPECT_TRUE((*names)[0].isFile);
  ASSERT_TRUE(overlay->removeUnsafeEntries(*made));
  ASSERT_TRUE(overlay->removeTree(*made));
  EXPECT_FALSE(overlay->stat(*made));
  // An empty one too.
  auto empty = overlay->makePrivateDirectory("C:\\RA\\");
  ASSERT_TRUE(empty);
  ASSERT_TRUE(overlay->removeTree(*empty));
  EXPECT_FALSE(overlay->stat(*empty));
  EXPECT_TRUE(overlay->changes().empty());
  EXPECT_EQ(snapshot(tmp.path()), before);
}

TEST_F(OverlayTest, EachKindOfChangeIsReportedOnce) {
  {
    auto log = overlay->open("C:\\RA\\LOGS\\RA.LOG");
    ASSERT_TRUE(log);
    (*log)->seek(*(*log)->size()).orThrow("test:step");
    (*log)->writeAll(bytes("line 2\r\n"), "test:step");
  }
  {
    auto created = overlay->createNew("C:\\RA\\KORVA.DAT");
    ASSERT_TRUE(created);
    (*created)->writeAll(bytes("state"), "test:step");
  }
  EXPECT_EQ(overlay->createNew("C:\\RA\\KORVA.DAT").code(), dos::kFileExists);
  ASSERT_TRUE(overlay->remove("C:\\RA\\FILES.RA"));
  // The file is still on the disk below, so this failure shows that the overlay remembers the
  // removal and does not fall through to the host.
  EXPECT_EQ(overlay->remove("C:\\RA\\FILES.RA").code(), dos::kFileNotFound);
  // The target name is new, so this is reported as one rename under the new path with fromPath
  // set, not as a deletion and a creation.
  ASSERT_TRUE(overlay->rename("C:\\RA\\FDB\\IDX\\FDB1.IDX", "C:\\RA\\FDB\\IDX\\FDB1.BAK"));
  ASSERT_TRUE(overlay->makeDirectory("C:\\RA\\WORK"));
  {
    auto inNew = overlay->create("C:\\RA\\WORK\\X.TMP");
    ASSERT_TRUE(inNew) << inNew.code();
  }
  ASSERT_TRUE(overlay->remove("C:\\RA\\WORK\\X.TMP"));
  ASSERT_TRUE(overlay->removeDirectory("C:\\RA\\WORK"));
  // Written back as it was: no change.
  {
    // The same 9 bytes are written over the old ones. A file counts as changed by its content, not
    // by having been written to.
    auto keep = overlay->open("C:\\RA\\KEEP.TXT");
    ASSERT_TRUE(keep);
    (*keep)->writeAll(bytes("unchanged"), "test:step");
  }

  EXPECT_EQ(readAll(*overlay, "C:\\RA\\LOGS\\RA.LOG"), "line 1\r\nline 2\r\n");
  EXPECT_EQ(readAll(*overlay, "C:\\RA\\FDB\\IDX\\FDB1.BAK"), "old index");
  // The listing merges both layers: KEEP.TXT lies on the disk, KORVA.DAT only in the overlay, and
  // the removed FILES.RA is hidden.
  EXPECT_EQ(names("C:\\RA\\*.*"), (std::vector<std::string>{"KEEP.TXT", "KORVA.DAT"}));
  EXPECT_EQ(snapshot(tmp.path().string()), before);

  std::map<std::string, OverlayChange> byPath;
  // emplace reports false for a path already present, so a path listed twice fails here instead of
  // being lost in the map.
  for (const OverlayChange& c : overlay->changes()) EXPECT_TRUE(byPath.emplace(c.path, c).second) << c.path;
  ASSERT_EQ(byPath.size(), 4u);
  EXPECT_EQ(byPath["C:\\RA\\LOGS\\RA.LOG"].kind, OverlayChange::Kind::kChanged);
  EXPECT_EQ(byPath["C:\\RA\\KORVA.DAT"].kind, OverlayChange::Kind::kCreated);
  EXPECT_EQ(byPath["C:\\RA\\KORVA.DAT"].newSize, 5u);
  EXPECT_EQ(byPath["C:\\RA\\FILES.RA"].kind, OverlayChange::Kind::kDeleted);
  EXPECT_EQ(byPath["C:\\RA\\FDB\\IDX\\FDB1.BAK"].kind, OverlayChange::Kind::kRenamed);
  EXPECT_EQ(byPath["C:\\RA\\FDB\\IDX\\FDB1.BAK"].fromPath, "C:\\RA\\FDB\\IDX\\FDB1.IDX");
}

// A node's hold on a file is still seen: the in-use test opens in
// compatibility mode, which must fail while another process has the file
// open deny-none.
TEST_F(OverlayTest, AnotherProgramsHoldOnAFileIsSeen) {
  auto held = host->open("C:\\RA\\FDB\\HDR\\FDB1.HDR", OpenMode{Access::kReadWrite, Share::kDenyNone});
  ASSERT_TRUE(held);
  const int fd = ::open((tmp.host("c/RA/FDB/HDR/FDB1.HDR")).c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  const pid_t child = ::fork();
  // The child answers only through its exit status: 0 if the open went through, 1 if it was
  // refused. It leaves by _exit, which runs no destructors, so its copy of the fixture does not
  // clear away the directory the parent is still using.
  if (child == 0) {
    // A second process (a node) would see the file in use.
    DriveMap map;
    map.map('C', tmp.host("c"));
    HostFileSystem fs(map);
    OverlayFileSystem view(fs);
    auto compat = view.open("C:\\RA\\FDB\\HDR\\FDB1.HDR", OpenMode{Access::kRead, Share::kCompatibility});
    ::_exit(compat ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(fd);
  // The exit status has a meaning only if the child ended normally, not by a signal.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "the compatibility open went through a deny-none hold";
}

TEST_F(OverlayTest, TruncateAndMissingPathsBehaveAsOnDisk) {
  {
    auto f = overlay->open("C:\\RA\\KEEP.TXT");
    ASSERT_TRUE(f);
    (*f)->truncate(3).orThrow("test:step");
  }
  EXPECT_EQ(readAll(*overlay, "C:\\RA\\KEEP.TXT"), "unc");
  EXPECT_EQ(overlay->open("C:\\RA\\NONE.TXT").code(), dos::kFileNotFound);
  EXPECT_FALSE(overlay->create("C:\\NOWHERE\\X.TXT"));
  EXPECT_TRUE(names("C:\\RA\\*.ZIP").empty());
  // names() above turns the failure into an empty list; the code itself has to be asked for
  // directly.
  EXPECT_EQ(overlay->find("C:\\RA\\*.ZIP", attr::kArchive).code(), dos::kNoMoreFiles);
  auto read = overlay->open("C:\\RA\\KEEP.TXT", OpenMode{Access::kRead, Share::kDenyNone});
  ASSERT_TRUE(read);
  // The handle's access mode is kept even though a write would only have reached the overlay.
  EXPECT_FALSE((*read)->write(bytes("x")));
  EXPECT_EQ(snapshot(tmp.path().string()), before);
}

// In-place changes of a file larger than the overlay's blocks, against the
// same changes made to a copy in memory: writes across block ends, a write
// past the end (the gap reads as zero), truncation into a block and growth
// again (the cut bytes do not come back), read through the handle that
// wrote and through one opened later.  Written back to its old bytes, the
// file is no change.
TEST_F(OverlayTest, InPlaceChangesOfALargeFileReadBackAsOnDisk) {
  // The letters advance by 7 per byte and by one more every 997 bytes, so the pattern shifts along
  // the file and data taken from a wrong offset is likely to show. Byte 0 is 'a', byte 1 is 'h',
  // and byte 997 is 'm' where the plain pattern would give 'l'.
  std::string original(300000, '\0');
  for (std::size_t i = 0; i < original.size(); ++i)
    original[i] = static_cast<char>('a' + (i * 7 + i / 997) % 26);
  put(tmp.host("c/RA/BIG.DAT"), original);
  // BIG.DAT was put on the disk after the fixture's snapshot, so the tree is recorded again.
  before = snapshot(tmp.path().string());
  struct Step {
    enum { kWrite, kTruncate } kind;
    std::uint64_t at;    // offset written, or the new size
    std::size_t length;  // bytes written
  };
  // The size goes from 300000 to 200000 by the first cut, then to 250010 by a write that leaves
  // 50000 zero bytes before it. It is cut to 70000 and grown to 140000, where the tail must read
  // as zero and not as old data. The last two writes cross the old cut at 70000 and pass the end
  // by one byte, giving 140001.
  const Step steps[] = {
      {Step::kWrite, 65530, 20},    {Step::kWrite, 0, 1},       {Step::kWrite, 131000, 70000},
      {Step::kTruncate, 200000, 0}, {Step::kWrite, 250000, 10}, {Step::kTruncate, 70000, 0},
      {Step::kTruncate, 140000, 0}, {Step::kWrite, 69990, 30},  {Step::kWrite, 139999, 2},
  };
  std::string model = original;
  auto f = overlay->open("C:\\RA\\BIG.DAT", OpenMode{Access::kReadWrite, Share::kDenyNone});
  ASSERT_TRUE(f);
  // Each write takes the next capital letter, which the lower-case original never contains, so a
  // mismatch shows which write is missing or misplaced.
  char fill = 'A';
  for (const Step& step : steps) {
    if (step.kind == Step::kWrite) {
      const std::string piece(step.length, fill++);
      (*f)->seek(step.at).orThrow("test:step");
      (*f)->writeAll(bytes(piece), "test:step");
      // The model must grow first, because std::string::replace throws when the position lies past
      // the end. The zero fill stands for the gap.
      if (model.size() < step.at + piece.size()) model.resize(step.at + piece.size(), '\0');
      model.replace(step.at, piece.size(), piece);
    } else {
      (*f)->truncate(step.at).orThrow("test:step");
      model.resize(step.at, '\0');
    }
    ASSERT_EQ((*f)->size().value(), model.size());
    // '?' occurs in neither the original nor the written pieces, so a byte the read leaves
    // untouched is noticed.
    std::string seen(model.size(), '?');
    (*f)->seek(0).orThrow("test:step");
    (*f)->readExact(std::span(reinterpret_cast<std::uint8_t*>(seen.data()), seen.size()), "test:step");
    ASSERT_EQ(seen, model) << "after the step at " << step.at;
    // Opened while f is still open: written data must be visible to other handles without a close.
    ASSERT_EQ(readAll(*overlay, "C:\\RA\\BIG.DAT"), model);
  }
  EXPECT_EQ(text(*overlay->contentOf("C:\\RA\\BIG.DAT")), model);
  ASSERT_EQ(overlay->changes().size(), 1u);
  EXPECT_EQ(overlay->changes()[0].kind, OverlayChange::Kind::kChanged);
  (*f)->seek(0).orThrow("test:step");
  (*f)->writeAll(bytes(original), "test:step");
  // The original's 300000 bytes cover the 140001 now in the file and bring it back to its old
  // size, so no truncation is needed first.
  EXPECT_EQ(readAll(*overlay, "C:\\RA\\BIG.DAT"), original);
  EXPECT_TRUE(overlay->changes().empty());
  EXPECT_EQ(snapshot(tmp.path().string()), before);
}

// An archive is unpacked into a private directory of the work directory,
// which is removed again, empty or not: a dry run must see it gone too.
TEST_F(OverlayTest, PrivateDirectoryRemovedAsATreeLeavesNoChange) {
  // WORK exists only in the overlay, so the private directories are made inside a directory the
  // disk does not have.
  ASSERT_TRUE(overlay->makeDirectory("C:\\RA\\WORK"));
  for (bool withFile : {false, true}) {
    auto made = overlay->makePrivateDirectory("C:\\RA\\WORK");
    ASSERT_TRUE(made) << made.code();
    if (withFile) {
      auto f = overlay->create(*made + "\\FILE_ID.DIZ");
      ASSERT_TRUE(f);
      (*f)->writeAll(bytes("text"), "test:step");
    }
    ASSERT_TRUE(overlay->removeTree(*made));
    EXPECT_FALSE(overlay->stat(*made)) << *made << (withFile ? " with a file" : " empty");
  }
  ASSERT_TRUE(overlay->removeDirectory("C:\\RA\\WORK"));
  EXPECT_TRUE(overlay->changes().empty());
  EXPECT_EQ(snapshot(tmp.path().string()), before);
}

}  // namespace
}  // namespace korva::platform

namespace korva::platform {
namespace {

// A work directory made and removed by the run (an archive task's private
// directory) is gone afterwards, however its name is written.
TEST_F(OverlayTest, ARemovedDirectoryIsGoneUnderEverySpelling) {
  auto made = overlay->makePrivateDirectory("C:\\RA");
  ASSERT_TRUE(made) << made.code();
  const std::string dir = *made;
  // Shows that the name was found before the removal, so the failures to find it below mean
  // something.
  EXPECT_TRUE(overlay->exists(dir));
  {
    auto f = overlay->create(joinDosPath(dir, "FILE_ID.DIZ"));
    ASSERT_TRUE(f) << f.code();
  }
  ASSERT_TRUE(overlay->removeTree(dir));
  // The path as returned and in upper case, each with and without a trailing backslash.
  for (const std::string& spelling : {dir, dir + "\\", dosUpper(dir), dosUpper(dir) + "\\"})
    EXPECT_FALSE(overlay->exists(spelling)) << spelling;
  EXPECT_TRUE(overlay->changes().empty());
  EXPECT_EQ(snapshot(tmp.path()), before);
}

TEST_F(OverlayTest, ADirectoryRemovedBelowIsGoneUnderEverySpelling) {
  std::filesystem::create_directories(tmp / "c/RA/OLD");
  // OLD was made directly on the disk, so the tree is recorded again with it.
  before = snapshot(tmp.path());
  ASSERT_TRUE(overlay->removeDirectory("C:\\RA\\OLD\\"));
  for (const char* spelling : {"C:\\RA\\OLD", "C:\\RA\\OLD\\", "c:\\ra\\old\\"})
    EXPECT_FALSE(overlay->exists(spelling)) << spelling;
  const auto listed = names("C:\\RA\\*.*", attr::kAny);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "OLD"), 0);
  // LOGS is the counter-check: the listing does include directories, so the zero for OLD comes
  // from its removal.
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "LOGS"), 1);
  ASSERT_EQ(overlay->changes().size(), 1u);
  // Unlike a directory made during the run, this one exists on the disk, so its removal is a
  // change to report.
  EXPECT_EQ(overlay->changes()[0].kind, OverlayChange::Kind::kDirectoryRemoved);
  EXPECT_EQ(snapshot(tmp.path()), before);
}

}  // namespace
}  // namespace korva::platform
