// The host services for what outside programs unpack: private directories,
// sweeping everything but plain files without following links, removing
// trees, DOS patterns expanded over every host name, opens that refuse a
// link; and children in a process group of their own with /dev/null input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "platform/dos_path.h"
#include "platform/host_file_system.h"
#include "platform/host_system.h"
#include "platform/overlay_file_system.h"
#include "support/temp_dir.h"

namespace korva::platform {
namespace {

namespace fs = std::filesystem;

// Parents are made first, so a test can name a nested file directly. The temporary stream closes
// at the end of its statement, so the text is written out before the caller goes on.
void put(const fs::path& p, std::string_view text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Members are initialised in the order declared, and the lambda for files reads dir, so dir must
// stay above it. Only dir is mapped to a drive; outside is where the tests' links lead, to show
// that nothing beyond C: is touched.
struct Tree {
  test::TempDir dir{"korvauntrusted"};
  test::TempDir outside{"korvaoutside"};
  HostFileSystem files{[&] {
    DriveMap drives;
    drives.map('C', dir.path().string());
    return drives;
  }()};
};

// A private directory a dead run left is removed; one a live copy holds, one
// made a moment ago, and anything that only looks like one are kept.
TEST(PrivateDirectory, OnlyAbandonedOnesAreRemoved) {
  Tree t;
  const auto settle = [](const fs::path& p) {
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::minutes(5));
  };
  // Left by a dead run: no one holds it.
  put(t.dir.path() / "WORK" / "K0000001" / "GAME.EXE", "unpacked");
  settle(t.dir.path() / "WORK" / "K0000001");
  // Held by a live copy: another file system object, as another process.
  HostFileSystem other{[&] {
    DriveMap drives;
    drives.map('C', t.dir.path().string());
    return drives;
  }()};
  auto live = other.makePrivateDirectory("C:\\WORK");
  ASSERT_TRUE(live.ok());
  const fs::path liveHost = t.dir.path() / "WORK" / std::string(dosFileName(*live));
  put(liveHost / "BUSY.TXT", "being scanned");
  settle(liveHost);
  // Made a moment ago, its hold not yet taken; and names that are no such
  // directory.
  fs::create_directories(t.dir.path() / "WORK" / "K0000002");
  put(t.dir.path() / "WORK" / "K0000003", "a file");
  fs::create_directories(t.dir.path() / "WORK" / "K12345");
  fs::create_directories(t.outside.path() / "target");
  fs::create_directory_symlink(t.outside.path() / "target", t.dir.path() / "WORK" / "K0000004");
  for (const char* name : {"K12345"}) settle(t.dir.path() / "WORK" / name);

  auto removed = t.files.removeAbandonedPrivateDirectories("C:\\WORK");
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ(*removed, std::vector<std::string>{"C:\\WORK\\K0000001"});
  EXPECT_FALSE(fs::exists(t.dir.path() / "WORK" / "K0000001"));
  EXPECT_TRUE(fs::exists(liveHost / "BUSY.TXT"));
  for (const char* kept : {"K0000002", "K0000003", "K12345", "K0000004"})
    EXPECT_TRUE(fs::exists(fs::symlink_status(t.dir.path() / "WORK" / kept))) << kept;
  EXPECT_TRUE(fs::exists(t.outside.path() / "target"));
  // Once the live copy removes its own, nothing of it is left to find.
  ASSERT_TRUE(other.removeTree(*live).ok());
  EXPECT_FALSE(fs::exists(liveHost));
}

TEST(PrivateDirectory, IsNewDigitsOnlyAndOnlyOurs) {
  Tree t;
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    auto made = t.files.makePrivateDirectory("C:\\");
    ASSERT_TRUE(made.ok());
    const std::string name(dosFileName(*made));
    ASSERT_EQ(name.size(), 8u);
    EXPECT_EQ(name[0], 'K');
    // The search starts at index 1, after the K: the other seven characters must all be digits.
    EXPECT_EQ(name.find_first_not_of("0123456789", 1), std::string::npos) << name;
    struct stat st {};
    ASSERT_EQ(::stat((t.dir.path() / name).c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: full access for the owner and
    // none for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    names.insert(name);
  }
  // The set swallows duplicates, so a size of 20 proves that no name came twice.
  EXPECT_EQ(names.size(), 20u);
  EXPECT_FALSE(t.files.makePrivateDirectory("C:\\NOWHERE").ok());
}

TEST(PrivateDirectory, SweepKeepsPlainFilesAndFollowsNoLink) {
  Tree t;
  put(t.outside.path() / "keep.txt", "outside");
  put(t.outside.path() / "dir" / "inner.txt", "outside too");
  const fs::path x = t.dir.path() / "X";
  put(x / "PLAIN.TXT", "plain");
  put(x / "long name.text", "long");
  put(x / "sub" / "deep" / "file.txt", "deep");
  fs::create_symlink(t.outside.path() / "keep.txt", x / "filelink");
  fs::create_symlink(t.outside.path() / "dir", x / "dirlink");
  // This link lies one level down, so it tests the recursive removal of sub rather than the
  // sweep's own look at X.
  fs::create_symlink(t.outside.path() / "dir", x / "sub" / "linkinside");
  fs::create_directories(x / "closed");
  put(x / "closed" / "f", "f");
  // With no permissions, an ordinary user cannot list this directory or delete f in it, yet the
  // sweep must still remove it.
  fs::permissions(x / "closed", fs::perms::none);
  ASSERT_EQ(::mkfifo((x / "pipe").c_str(), 0600), 0);

  auto removed = t.files.removeUnsafeEntries("C:\\X");
  ASSERT_TRUE(removed.ok());
  // Only entries directly in X count: sub is one, although it holds deep, file.txt and a link.
  EXPECT_EQ(*removed, 5u);  // two links, two directories, the pipe
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(x)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"PLAIN.TXT", "long name.text"}));
  EXPECT_TRUE(fs::exists(t.outside.path() / "keep.txt"));
  EXPECT_TRUE(fs::exists(t.outside.path() / "dir" / "inner.txt"));

  // Removing the whole tree: a link to a directory goes as a link.
  fs::create_symlink(t.outside.path() / "dir", x / "again");
  EXPECT_TRUE(t.files.removeTree("C:\\X").ok());
  // symlink_status looks at the name itself, so even a dangling link left at X would be noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(x)));
  EXPECT_TRUE(fs::exists(t.outside.path() / "dir" / "inner.txt"));
  EXPECT_TRUE(t.files.removeTree("C:\\X").ok());  // already gone
}

TEST(PrivateDirectory, NoFollowOpensRefuseALink) {
  Tree t;
  put(t.outside.path() / "secret.txt", "secret");
  put(t.dir.path() / "REAL.TXT", "real");
  fs::create_symlink(t.outside.path() / "secret.txt", t.dir.path() / "LINK.TXT");
  const OpenMode noFollow{Access::kRead, Share::kDenyNone, true};
  EXPECT_TRUE(t.files.open("C:\\REAL.TXT", noFollow).ok());
  EXPECT_FALSE(t.files.open("C:\\LINK.TXT", noFollow).ok());
  // The same link opens without the flag, which shows that the refusal above comes from the flag
  // and not from permissions or a missing target.
  EXPECT_TRUE(t.files.open("C:\\LINK.TXT", OpenMode{Access::kRead, Share::kDenyNone}).ok());
}

TEST(ExpandFiles, DosPatternsOverEveryHostName) {
  Tree t;
  for (const char* n :
       {"USERS.BBS", "usersxi.bbs", "USERSIDX.BBS", "notes.txt", "a long name.txt", ".hidden", "-rf"})
    put(t.dir.path() / "W" / n, n);
  fs::create_directories(t.dir.path() / "W" / "SUBDIR");
  // A failed expansion gives an empty list here, so the error codes are checked below on
  // expandFiles itself.
  auto names = [&](std::string_view pattern) {
    std::vector<std::string> out;
    auto found = t.files.expandFiles(pattern);
    if (found)
      for (const auto& host : *found) out.push_back(fs::path(host).filename().string());
    return out;
  };
  // The order is by byte value: '-' and '.' come first, then capitals, then small letters. *.*
  // also takes -rf, which has no dot, while the directory SUBDIR is left out.
  EXPECT_EQ(names("C:\\W\\*.*"), (std::vector<std::string>{"-rf", ".hidden", "USERS.BBS", "USERSIDX.BBS",
                                                           "a long name.txt", "notes.txt", "usersxi.bbs"}));
  EXPECT_EQ(names("C:\\W\\users*.bbs"),
            (std::vector<std::string>{"USERS.BBS", "USERSIDX.BBS", "usersxi.bbs"}));
  EXPECT_EQ(names("C:\\W\\NOTES.TXT"), (std::vector<std::string>{"notes.txt"}));
  // No match is an error with code 18, not an empty list, and naming a directory counts as no
  // match.
  EXPECT_EQ(t.files.expandFiles("C:\\W\\*.ZIP").code(), 18);
  EXPECT_EQ(t.files.expandFiles("C:\\W\\SUBDIR").code(), 18);

  // The generic forms of a file system that keeps its own tree.
  OverlayFileSystem overlay(t.files);
  auto made = overlay.makePrivateDirectory("C:\\");
  ASSERT_TRUE(made.ok());
  EXPECT_TRUE(overlay.exists(*made));
  EXPECT_TRUE(overlay.removeTree(*made).ok());
  EXPECT_EQ(overlay.expandFiles("C:\\W\\USERS*.BBS")->size(), 3u);
}

TEST(HostProcessRunner, ChildrenGetTheirOwnGroupAndNoTerminalInput) {
  test::TempDir dir;
  HostProcessRunner runner;
  ProcessRequest request;
  request.program = "sh";
  // cat ends only at the end of its input. With an empty input that is at once; waiting on a
  // terminal would last until the timeout and spoil the exit code 3.
  request.args = {"-c", "ps -o pgid= -p $$ > pgid; cat > input; exit 3"};
  request.workingDirectory = dir.path().string();
  request.timeoutSeconds = 30;
  ProcessResult result = runner.execute(request);
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 3);
  std::ifstream pgid(dir.path() / "pgid");
  long group = 0;
  pgid >> group;
  // group stays 0 when ps is not available or prints nothing; the comparison is then skipped.
  if (group != 0) {
    EXPECT_NE(group, static_cast<long>(::getpgrp()));
  }
  EXPECT_EQ(fs::file_size(dir.path() / "input"), 0u);

  request.program = "no-such-program-anywhere";
  result = runner.execute(request);
  EXPECT_FALSE(result.started);
  EXPECT_EQ(result.startError, 2);
}

}  // namespace
}  // namespace korva::platform

namespace korva::platform {
namespace {

// The stop request is the process's own state (a signal handler's), so the
// scenario runs in a child process of the test: the code 0 says it held.
int stopScenario() {
  // Must exist before the signal is sent: under the default handling SIGTERM would end this whole
  // process.
  HostStopSignal stop;  // the run's handling of SIGTERM
  HostProcessRunner runner;
  ProcessRequest request;
  request.program = "sh";
  // The shell waits for a background sleep, so the group holds two processes when the signal is
  // passed on.
  request.args = {"-c", "sleep 30 & wait"};
  // The delay gives execute time to start the child, since a request made earlier would not be
  // passed to it.
  std::thread terminate([] {
    ::usleep(300000);
    ::kill(::getpid(), SIGTERM);
  });
  const auto start = std::chrono::steady_clock::now();
  ProcessResult result = runner.execute(request);
  terminate.join();
  // Five seconds is far below both the sleep of 30 and any normal end of the child, so a pass
  // means the signal cut it short.
  if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= 5.0) return 1;
  // An end by signal is reported as 256 plus its number, so SIGTERM, 15 on Linux, gives 271. It
  // must not be reported as a timeout.
  if (!result.started || result.timedOut || result.signal != SIGTERM || result.exitCode != 256 + SIGTERM)
    return 2;
  if (!stop.stopRequested()) return 3;
  // A child started after the request runs to its end.
  request.args = {"-c", "exit 4"};
  if (runner.execute(request).exitCode != 4) return 4;
  return 0;
}

TEST(HostProcessRunner, ARequestToStopIsPassedToTheChildsGroup) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The scenario's return value becomes the exit code, so a failure shows which of its checks, 1
  // to 4, did not hold.
  EXPECT_EXIT(std::_Exit(stopScenario()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace korva::platform
