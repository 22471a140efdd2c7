// The region lock against another program that uses classic POSIX record
// locks on MSGINFO.BBS, as message readers and tossers on Linux do: a child
// process holds an fcntl lock while the base is posted to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "messages/post_fixture.h"

namespace korva::messages {
namespace {

using testing::PostFixture;

// A child process that holds a write lock on [offset, offset + length) of a
// file until the object goes.
class ForeignLock {
 public:
  ForeignLock(const std::filesystem::path& file, off_t offset, off_t length) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) throw std::runtime_error("pipe");
    child_ = fork();
    if (child_ < 0) throw std::runtime_error("fork");
    if (child_ == 0) {
      close(ready[0]);
      close(release[1]);
      const int fd = open(file.c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      lock.l_start = offset;
      lock.l_len = length;
      const char answer = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
      (void)!write(ready[1], &answer, 1);
      char c;
      while (read(release[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char answer = 'n';
    if (read(ready[0], &answer, 1) != 1) answer = 'n';
    close(ready[0]);
    held_ = answer == 'y';
  }
  ForeignLock(const ForeignLock&) = delete;
  ForeignLock& operator=(const ForeignLock&) = delete;
  ~ForeignLock() {
    close(release_);
    int status = 0;
    waitpid(child_, &status, 0);
  }
  [[nodiscard]] bool held() const { return held_; }

 private:
  pid_t child_ = -1;
  int release_ = -1;
  bool held_ = false;
};

TEST(PostLock, AForeignPosixLockOnTheRegionRefusesThePost) {
  // The region is 407 to 814.
  const std::string inUse = "! (UPLOADS) Message base in use by another program.  Denied access";
  const struct {
    off_t offset;
    off_t length;
    std::string line;  // empty: posted
  } cases[] = {
      {407, 1, inUse},
      {814, 1, inUse},
      // A lock of the whole file takes the file from every deny-none open.
      {0, 0, "! (UPLOADS) Error opening C:\\RA\\MSGBASE\\MSGINFO.BBS"},
      {406, 1, ""},
      {0, 406, ""},
      {815, 10, ""},
      {2, 4, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("lock at " + std::to_string(c.offset) + " length " + std::to_string(c.length));
    PostFixture f;
    f.shared = true;
    ASSERT_TRUE(f.post("Earlier User"));
    f.clearLog();
    const auto before = f.snapshot();
    {
      ForeignLock lock(f.baseFile("MSGINFO.BBS"), c.offset, c.length);
      ASSERT_TRUE(lock.held());
      EXPECT_EQ(f.post("John Doe"), c.line.empty());
      EXPECT_FALSE(f.semaphoreExists());
    }
    if (c.line.empty()) {
      EXPECT_TRUE(f.logMessages().empty());
      const auto base = f.read();
      ASSERT_EQ(base.messages.size(), 2u);
      EXPECT_EQ(base.messages[1].to, "John Doe");
    } else {
      EXPECT_EQ(f.logMessages(), std::vector<std::string>{c.line});
      EXPECT_EQ(f.snapshot(), before);
    }
  }
}

// A base not marked shared is still written by other programs (another
// copy of this one among them): the lock is taken all the same, only the
// semaphore file is left out.
TEST(PostLock, WithoutSharingTheLockIsTakenAllTheSame) {
  PostFixture f;
  f.shared = false;
  ASSERT_TRUE(f.post("Earlier User"));
  f.clearLog();
  const auto before = f.snapshot();
  {
    ForeignLock lock(f.baseFile("MSGINFO.BBS"), 407, 408);
    ASSERT_TRUE(lock.held());
    EXPECT_FALSE(f.post("John Doe"));
    EXPECT_FALSE(f.semaphoreExists());
  }
  EXPECT_EQ(f.logMessages(),
            std::vector<std::string>{"! (UPLOADS) Message base in use by another program.  Denied access"});
  EXPECT_EQ(f.snapshot(), before);
  // Once the other writer is done, the post goes in.
  EXPECT_TRUE(f.post("John Doe"));
  EXPECT_EQ(f.read().messages.size(), 2u);
}

TEST(PostLock, ThePostHoldsTheRegionSoAnotherProgramIsKeptOut) {
  // While this process holds the lock (from a first open), a child cannot
  // take a POSIX lock on the region.
  PostFixture f;
  auto info = std::move(f.host.files().open("C:\\RA\\MSGBASE\\MSGINFO.BBS")).orThrow("test:step");
  ASSERT_TRUE(info->lockRegion(407, 408).ok());
  {
    ForeignLock lock(f.baseFile("MSGINFO.BBS"), 500, 1);
    EXPECT_FALSE(lock.held());
  }
  (void)info->unlockRegion(407, 408);
  ForeignLock lock(f.baseFile("MSGINFO.BBS"), 500, 1);
  EXPECT_TRUE(lock.held());
}

}  // namespace
}  // namespace korva::messages
