// Sharing between processes and between open file descriptions: the
// in-use test of an area's description file and region locks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/host_file.h"
#include "platform/host_file_system.h"
#include "support/temp_dir.h"

namespace korva::platform {
namespace {

using test::CurrentDirectoryGuard;
using test::TempDir;

constexpr OpenMode kShared{Access::kReadWrite, Share::kDenyNone};
constexpr OpenMode kCompat{Access::kReadWrite, Share::kCompatibility};

// A child process that runs `hold` (open a file, lock a region), tells the
// parent it is ready, and keeps what it holds until the parent lets it go.
class Holder {
 public:
  template <class Hold>
  explicit Holder(Hold hold) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      char status = hold() ? 'y' : 'n';
      (void)!::write(ready[1], &status, 1);
      char c;
      (void)!::read(release[0], &c, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char status = 'n';
    (void)!::read(ready[0], &status, 1);
    ::close(ready[0]);
    held_ = status == 'y';
  }
  ~Holder() { letGo(); }
  [[nodiscard]] bool held() const { return held_; }
  void letGo() {
    if (pid_ <= 0) return;
    ::close(release_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

class SharingTest : public ::testing::Test {
 protected:
  SharingTest() {
    tmp.makeDirectory("c/TXT");
    tmp.writeFile("c/TXT/FDB1.TXT", "description text");
    tmp.writeFile("c/MSGINFO.BBS", std::string(16, '\0'));
    std::filesystem::current_path(tmp.path().string());
    DriveMap map;
    map.map('C', tmp.host("c"));
    fs = std::make_unique<HostFileSystem>(map);
  }

  CurrentDirectoryGuard cwdGuard;
  TempDir tmp;
  std::unique_ptr<HostFileSystem> fs;
};

TEST_F(SharingTest, CompatibilityOpenFailsWhileAnotherProcessHoldsTheFileDenyNone) {
  std::unique_ptr<File> kept;
  {
    Holder node([&] {
      auto f = fs->open("C:\\TXT\\FDB1.TXT", kShared);
      if (!f) return false;
      kept = std::move(*f);
      return true;
    });
    ASSERT_TRUE(node.held());
    auto test = fs->open("C:\\TXT\\fdb1.txt", kCompat);
    EXPECT_FALSE(test.ok());
    EXPECT_EQ(test.code(), dos::kSharingViolation);
    // Other deny-none opens are not disturbed.
    EXPECT_TRUE(fs->open("C:\\TXT\\FDB1.TXT", kShared).ok());
  }
  // Once the other process is gone, the area is free again.
  auto test = fs->open("C:\\TXT\\FDB1.TXT", kCompat);
  ASSERT_TRUE(test.ok());
  // While the in-use test holds it, a deny-none open elsewhere waits out
  // its retries and fails; after the close it works.
  Holder other([&] { return !fs->open("C:\\TXT\\FDB1.TXT", kShared).ok(); });
  EXPECT_TRUE(other.held());
  other.letGo();
  ASSERT_TRUE((*test)->close().ok());
  Holder after([&] { return fs->open("C:\\TXT\\FDB1.TXT", kShared).ok(); });
  EXPECT_TRUE(after.held());
}

TEST_F(SharingTest, OtherNodeSoftwareMayUseClassicRecordLocksOnTheSentinel) {
  // Another program that knows only classic fcntl locks follows the
  // protocol by read-locking the sentinel byte while it has the file open.
  Holder node([&] {
    int fd = ::open((tmp.host("c/TXT/FDB1.TXT")).c_str(), O_RDWR);
    flock lock{};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(kShareSentinelOffset);
    lock.l_len = 1;
    return fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0;
  });
  ASSERT_TRUE(node.held());
  EXPECT_EQ(fs->open("C:\\TXT\\FDB1.TXT", kCompat).code(), dos::kSharingViolation);
  EXPECT_TRUE(fs->open("C:\\TXT\\FDB1.TXT", kShared).ok());
  node.letGo();
  EXPECT_TRUE(fs->open("C:\\TXT\\FDB1.TXT", kCompat).ok());
}

TEST_F(SharingTest, SecondOpenFileDescriptionInOneProcessAlsoCounts) {
  auto held = fs->open("C:\\TXT\\FDB1.TXT", {Access::kRead, Share::kDenyNone});
  ASSERT_TRUE(held.ok());
  EXPECT_EQ(fs->open("C:\\TXT\\FDB1.TXT", kCompat).code(), dos::kSharingViolation);
  EXPECT_EQ(fs->create("C:\\TXT\\FDB1.TXT", kCompat).code(), dos::kSharingViolation);
  // The refused create did not empty the file that is in use.
  EXPECT_EQ(tmp.readFile("c/TXT/FDB1.TXT"), "description text");
  ASSERT_TRUE((*held)->close().ok());
  EXPECT_TRUE(fs->open("C:\\TXT\\FDB1.TXT", kCompat).ok());
}

// The holder removes the file and closes it while a compatibility-mode open
// waits out its sharing retries: that open must not succeed on the file
// that is gone.  (Whether the holder lets go within the retries depends on
// timing; either way the open never succeeds.)
TEST_F(SharingTest, OpenWaitingForAHolderThatRemovesTheFileFindsItGone) {
  for (int round = 0; round < 20; ++round) {
    tmp.writeFile("c/TXT/GONE.TXT", "merged and removed by its owner");
    auto held = fs->open("C:\\TXT\\GONE.TXT", kShared);
    ASSERT_TRUE(held.ok());
    std::thread owner([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      (void)fs->remove("C:\\TXT\\GONE.TXT");
      (void)(*held)->close();
    });
    auto waiting = fs->open("C:\\TXT\\GONE.TXT", kCompat);
    owner.join();
    EXPECT_FALSE(waiting.ok()) << "round " << round;
    if (!waiting.ok()) {
      EXPECT_TRUE(waiting.code() == dos::kFileNotFound || waiting.code() == dos::kSharingViolation)
          << waiting.code();
    }
  }
}

// What cannot be opened is refused with 5 even while another open holds it:
// the refusal comes before the sharing conflict, as it did before any lock.
TEST_F(SharingTest, ARefusedFileIsRefusedAlsoWhileHeld) {
  tmp.writeFile("c/TXT/RO.TXT", "read-only");
  std::filesystem::permissions(tmp.host("c/TXT/RO.TXT"), std::filesystem::perms::owner_read);
  auto held = fs->open("C:\\TXT\\RO.TXT", {Access::kRead, Share::kDenyAll});
  ASSERT_TRUE(held.ok());
  EXPECT_EQ(fs->open("C:\\TXT\\RO.TXT", kShared).code(), dos::kAccessDenied);
  EXPECT_EQ(fs->open("C:\\TXT\\RO.TXT", {Access::kWrite, Share::kCompatibility}).code(), dos::kAccessDenied);
  EXPECT_EQ(fs->open("C:\\TXT\\RO.TXT", {Access::kRead, Share::kDenyNone}).code(), dos::kSharingViolation);

  // A named pipe that another program holds by the protocol.
  ASSERT_EQ(::mkfifo(tmp.host("c/TXT/PIPE.TXT").c_str(), 0644), 0);
  int pipeFd = ::open(tmp.host("c/TXT/PIPE.TXT").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(pipeFd, 0);
  flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(kShareSentinelOffset);
  lock.l_len = 1;
  ASSERT_EQ(::fcntl(pipeFd, F_OFD_SETLK, &lock), 0);
  EXPECT_EQ(fs->open("C:\\TXT\\PIPE.TXT", kShared).code(), dos::kAccessDenied);
  EXPECT_EQ(fs->open("C:\\TXT\\PIPE.TXT", kCompat).code(), dos::kAccessDenied);
  ::close(pipeFd);
}

TEST_F(SharingTest, ExclusiveModesExcludeEachOther) {
  for (Share share : {Share::kDenyAll, Share::kDenyWrite, Share::kDenyRead, Share::kCompatibility}) {
    auto first = fs->open("C:\\TXT\\FDB1.TXT", {Access::kRead, share});
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(fs->open("C:\\TXT\\FDB1.TXT", kShared).code(), dos::kSharingViolation);
    EXPECT_EQ(fs->open("C:\\TXT\\FDB1.TXT", {Access::kRead, share}).code(), dos::kSharingViolation);
  }
}

TEST_F(SharingTest, RegionLockConflictAcrossProcessesIsLockViolation) {
  std::unique_ptr<File> kept;
  Holder node([&] {
    auto f = fs->open("C:\\MSGINFO.BBS", kShared);
    if (!f) return false;
    kept = std::move(*f);
    return kept->lockRegion(0, 4).ok();
  });
  ASSERT_TRUE(node.held());
  auto mine = fs->open("C:\\MSGINFO.BBS", kShared);
  ASSERT_TRUE(mine.ok());
  EXPECT_EQ((*mine)->lockRegion(0, 1).code(), dos::kLockViolation);
  EXPECT_EQ((*mine)->lockRegion(2, 10).code(), dos::kLockViolation);
  // A region beside the locked one is free, and the sharing sentinel never
  // collides with data regions.
  EXPECT_TRUE((*mine)->lockRegion(4, 8).ok());
  EXPECT_TRUE((*mine)->unlockRegion(4, 8).ok());
  node.letGo();
  EXPECT_TRUE((*mine)->lockRegion(0, 16).ok());
  EXPECT_TRUE((*mine)->unlockRegion(0, 16).ok());
  EXPECT_EQ((*mine)->lockRegion(kShareSentinelOffset, 1).code(), dos::kLockViolation);
}

TEST_F(SharingTest, OutsideProgramsDoNotInheritOpenFiles) {
  auto f = fs->open("C:\\TXT\\FDB1.TXT", kShared);
  ASSERT_TRUE(f.ok());
  // A child that execs must not keep the descriptor (and so its locks).
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", "for f in /proc/$$/fd/*; do readlink $f; done > links; exit 0",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::string links = tmp.readFile("links");
  EXPECT_NE(links.find('/'), std::string::npos) << "the listing itself failed";
  EXPECT_EQ(links.find("FDB1.TXT"), std::string::npos) << links;
}

}  // namespace
}  // namespace korva::platform
