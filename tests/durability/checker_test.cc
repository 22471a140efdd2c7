// The trace reader and the rule checker on small hand-written traces, in the
// form `strace -f -s 0` writes them: each rule broken and kept.
#include <gtest/gtest.h>

#include <sstream>

#include "durability/durability_checker.h"
#include "durability/known_violations.h"
#include "durability/trace_parser.h"

namespace korva::durability {
namespace {

// A board at /b with RA/, RA/KORVA/ and RA/KORVA/TEMP/, FILES/A1/ and the
// files given, the run starting in /b/RA/KORVA.
std::vector<Violation> check(const std::string& trace, std::set<std::string> files = {},
                             std::vector<std::string> exempt = {}) {
  // Files and directories are given relative to the root, while the traces use absolute names or
  // ones relative to the start directory. A file not listed in `files` counts as made by the run
  // once the trace creates it, and several rules depend on that difference.
  RunSetting s;
  s.root = "/b";
  s.startDirectory = "/b/RA/KORVA";
  s.existingFiles = std::move(files);
  s.existingDirectories = {"RA", "RA/KORVA", "RA/KORVA/TEMP", "FILES", "FILES/A1"};
  s.exemptFromFlush = std::move(exempt);
  std::istringstream in(trace);
  return checkTrace(parseTrace(in), s);
}

// Puts the findings into one string in the order found, such as "R2:RA/DAILY.ZIP R3:RA", so a
// comparison checks rule, path, number and order at once. An empty string means nothing was found.
std::string rules(const std::vector<Violation>& found) {
  std::string out;
  for (const auto& v : found) out += (out.empty() ? "" : " ") + v.rule + ":" + v.path;
  return out;
}

constexpr const char* kStart = "10 execve(\"/build/korva\", [...], 0x7ffd /* 9 vars */) = 0\n";
// Syncs the directory /b/RA/KORVA (fd 9).
constexpr const char* kSyncKorva =
    "10 openat(AT_FDCWD, \"/b/RA/KORVA\", O_RDONLY|O_CLOEXEC|O_DIRECTORY) = 9\n"
    "10 fsync(9) = 0\n"
    "10 close(9) = 0\n";

TEST(TraceParser, JoinsInterruptedCallsAndReadsArguments) {
  std::istringstream in(
      "10 openat(AT_FDCWD, \"/b/a\\\"b\\303\\251\", O_WRONLY|O_CREAT|O_TRUNC, 0666 <unfinished ...>\n"
      "11 write(1, \"\"..., 12) = 12\n"
      "10 <... openat resumed>) = 3\n"
      "10 --- SIGCHLD {si_signo=SIGCHLD} ---\n"
      "11 +++ exited with 0 +++\n"
      "10 unlink(\"/b/x\") = -1 ENOENT (No such file or directory)\n"
      "10 fcntl(3, F_GETFL) = 0x8001 (flags O_WRONLY|O_LARGEFILE)\n");
  // Seven lines give four calls: the two halves of openat become one, and the signal and exit
  // lines give none.
  const auto calls = parseTrace(in);
  ASSERT_EQ(calls.size(), 4u);
  // Calls are ordered by when they finish. The write of process 11 completes while the openat of
  // process 10 is still open, so it comes first, and the openat carries the number of the line
  // that resumes it, 3.
  EXPECT_EQ(calls[0].pid, 11);
  EXPECT_EQ(calls[1].name, "openat");
  EXPECT_EQ(calls[1].line, 3u);
  ASSERT_EQ(calls[1].args.size(), 4u);
  // The quote and the octal escapes come back as the bytes of the name, here the two UTF-8 bytes
  // C3 A9.
  EXPECT_EQ(decodeString(calls[1].args[1]), std::optional<std::string>("/b/a\"b\xC3\xA9"));
  EXPECT_TRUE(hasFlag(calls[1].args[2], "O_TRUNC"));
  EXPECT_FALSE(hasFlag(calls[1].args[2], "O_EXCL"));
  EXPECT_EQ(calls[1].result, 3);
  EXPECT_TRUE(calls[1].ok);
  // The unlink returned -1, so it is kept as a call but marked as failed.
  EXPECT_FALSE(calls[2].ok);
  // The result may be hexadecimal and be followed by an explanation in brackets, which is not part
  // of the number.
  EXPECT_EQ(calls[3].result, 0x8001);
  EXPECT_EQ(decodeString("\"a\\tb\\x41\\\\\""), std::optional<std::string>("a\tbA\\"));
  // An argument without quotes is a bare pointer and holds no text, which must differ from an
  // empty string.
  EXPECT_EQ(decodeString("0x7ffd"), std::nullopt);
}

TEST(DurabilityChecker, R1RenameOfAnUnflushedFile) {
  const std::string made = std::string(kStart) +
                           "10 openat(AT_FDCWD, \"KORVA.$$$\", O_WRONLY|O_CREAT|O_EXCL, 0666) = 3\n"
                           "10 write(3, \"\"..., 512) = 512\n";
  const std::string rename = "10 rename(\"KORVA.$$$\", \"KORVA.DAT\") = 0\n";
  // The directory is synced at the end so that R3 stays silent and the missing flush is the one
  // thing left to find.
  const auto broken = check(made + "10 close(3) = 0\n" + rename + kSyncKorva, {"RA/KORVA/KORVA.DAT"});
  EXPECT_EQ(rules(broken), "R1:RA/KORVA/KORVA.DAT");
  ASSERT_FALSE(broken.empty());
  EXPECT_EQ(broken[0].program, "korva");
  EXPECT_EQ(broken[0].pid, 10);
  EXPECT_EQ(broken[0].line, 5u);
  // The call is quoted with its result but without the process number, which has a field of its
  // own.
  EXPECT_EQ(broken[0].call, "rename(\"KORVA.$$$\", \"KORVA.DAT\") = 0");
  // A flush before the rename keeps it; a write after the flush breaks it again.
  EXPECT_EQ(rules(check(made + "10 fdatasync(3) = 0\n10 close(3) = 0\n" + rename + kSyncKorva)), "");
  // The flush covers what was written before it; the single byte written afterwards makes the file
  // unflushed again.
  EXPECT_EQ(rules(check(made + "10 fsync(3) = 0\n10 write(3, \"\"..., 1) = 1\n" + rename + kSyncKorva)),
            "R1:RA/KORVA/KORVA.DAT");
  // A temporary renamed and removed again is not judged.
  EXPECT_EQ(rules(check(made + rename + "10 unlink(\"KORVA.DAT\") = 0\n" + kSyncKorva)), "");
  // Through a duplicate of the descriptor, and with the file opened O_SYNC.
  EXPECT_EQ(
      rules(check(made + "10 dup2(3, 7) = 7\n10 close(3) = 0\n10 fsync(7) = 0\n" + rename + kSyncKorva)), "");
  // With O_SYNC each write reaches the disk before it returns, so no separate flush is asked for.
  EXPECT_EQ(rules(check(std::string(kStart) +
                        "10 openat(AT_FDCWD, \"KORVA.$$$\", O_WRONLY|O_CREAT|O_SYNC) = 3\n"
                        "10 write(3, \"\"..., 512) = 512\n" +
                        rename + kSyncKorva)),
            "");
}

TEST(DurabilityChecker, R1JudgesOurProgramsNotTheArchivers) {
  // zip replaces its own temporary; what it wrote is judged when korva
  // removes something (R2), not here.
  const auto found = check(std::string(kStart) +
                           "10 clone(child_stack=NULL, flags=CLONE_CHILD_CLEARTID|SIGCHLD) = 20\n"
                           "20 execve(\"/usr/bin/zip\", [...], 0x1 /* 3 vars */) = 0\n"
                           "20 openat(AT_FDCWD, \"/b/RA/KORVA/zi123\", O_RDWR|O_CREAT|O_EXCL, 0600) = 3\n"
                           "20 write(3, \"\"..., 100) = 100\n"
                           "20 rename(\"/b/RA/KORVA/zi123\", \"/b/RA/KORVA/A.ZIP\") = 0\n" +
                           kSyncKorva);
  // Process 20 became zip with its execve before it wrote and renamed, so the unflushed rename is
  // not charged to korva, although korva started it.
  EXPECT_EQ(rules(found), "");
}

TEST(DurabilityChecker, R2RemovalWhileAKeptFileIsUnflushed) {
  const std::string append = std::string(kStart) +
                             "10 openat(AT_FDCWD, \"/b/RA/KORVA/korva.ul\", O_WRONLY|O_APPEND) = 3\n"
                             "10 write(3, \"\"..., 20) = 20\n";
  const std::string remove = "10 unlink(\"/b/FILES/A1/OLD.ZIP\") = 0\n";
  // All three are there before the run. That matters most for OLD.ZIP, since removing a file that
  // was there is what makes the checker look for unflushed ones.
  const std::set<std::string> files{"RA/KORVA/korva.ul", "FILES/A1/OLD.ZIP", "RA/KORVA/KORVA.LOG"};
  const auto broken = check(append + remove, files);
  // The finding names the file left unflushed, not the one removed; that one appears in the
  // detail.
  EXPECT_EQ(rules(broken), "R2:RA/KORVA/korva.ul");
  ASSERT_FALSE(broken.empty());
  EXPECT_NE(broken[0].detail.find("removes FILES/A1/OLD.ZIP"), std::string::npos) << broken[0].detail;
  EXPECT_EQ(broken[0].line, 4u);
  EXPECT_EQ(rules(check(append + "10 fsync(3) = 0\n" + remove, files)), "");
  // Removing a file the run made is no trigger; a temporary removed again and
  // the activity log need no flush.
  EXPECT_EQ(rules(check(append + "10 openat(AT_FDCWD, \"X.TMP\", O_WRONLY|O_CREAT, 0666) = 4\n"
                                 "10 unlink(\"X.TMP\") = 0\n",
                        files)),
            "");
  // At the first unlink korva.ul is unflushed, yet it is removed itself one line later. A finding
  // therefore depends on what follows in the trace and cannot be settled at the removal alone.
  EXPECT_EQ(rules(check(append + remove + "10 unlink(\"/b/RA/KORVA/korva.ul\") = 0\n", files)), "");
  EXPECT_EQ(rules(check(std::string(kStart) +
                            "10 openat(AT_FDCWD, \"KORVA.LOG\", O_WRONLY|O_APPEND) = 3\n"
                            "10 write(3, \"\"..., 20) = 20\n" +
                            remove,
                        files, {"RA/KORVA/KORVA.LOG"})),
            "");
}

// The child's execve stands in the trace before the clone3 that returns its number 21, so the
// checker has to cope with a process it meets before it learns who started it. The child's chdir
// then turns OLD.ZIP into FILES/A1/OLD.ZIP.
TEST(DurabilityChecker, R2CountsWhatTheArchiversWroteAndRenamesOverOldFiles) {
  // korva starts zip (a vfork-like clone that copies the descriptors), zip
  // writes the new archive, korva removes the old one without flushing it.
  const std::string archive =
      std::string(kStart) +
      "10 clone3({flags=CLONE_VM|CLONE_VFORK, exit_signal=SIGCHLD, stack=0x7f, stack_size=0x9000}, 88 "
      "<unfinished ...>\n"
      "21 execve(\"/usr/bin/zip\", [...], 0x1 /* 3 vars */) = 0\n"
      "10 <... clone3 resumed>) = 21\n"
      "21 chdir(\"/b/FILES/A1\") = 0\n"
      "21 openat(AT_FDCWD, \"OLD.ARJ\", O_RDONLY) = 3\n"
      "21 read(3, \"\"..., 4096) = 900\n"
      "21 openat(AT_FDCWD, \"OLD.ZIP\", O_WRONLY|O_CREAT|O_TRUNC, 0666) = 4\n"
      "21 write(4, \"\"..., 950) = 950\n"
      "21 close(4) = 0\n";
  // Syncing the directory settles R3 for the new archive, so that what is left to find is the
  // unflushed contents.
  const std::string syncArea =
      "10 openat(AT_FDCWD, \"/b/FILES/A1\", O_RDONLY|O_DIRECTORY) = 5\n10 fsync(5) = 0\n";
  const std::set<std::string> files{"FILES/A1/OLD.ARJ"};
  const auto broken = check(archive + syncArea + "10 unlink(\"/b/FILES/A1/OLD.ARJ\") = 0\n", files);
  EXPECT_EQ(rules(broken), "R2:FILES/A1/OLD.ZIP");
  ASSERT_FALSE(broken.empty());
  // The program is the one that did the removal, as it should have flushed first; the detail says
  // who wrote the bytes.
  EXPECT_EQ(broken[0].program, "korva");
  EXPECT_NE(broken[0].detail.find("by zip"), std::string::npos) << broken[0].detail;
  // The flush is made by another process, on a descriptor opened for reading after zip had closed
  // its own. It still counts, because flushing is kept track of by file and not by descriptor.
  const std::string flush = "10 openat(AT_FDCWD, \"/b/FILES/A1/OLD.ZIP\", O_RDONLY) = 6\n10 fsync(6) = 0\n";
  EXPECT_EQ(rules(check(archive + flush + syncArea + "10 unlink(\"/b/FILES/A1/OLD.ARJ\") = 0\n", files)), "");
  // A rename by korva over a file that was there is a trigger too.
  const std::string over =
      "10 openat(AT_FDCWD, \"N.TMP\", O_WRONLY|O_CREAT, 0666) = 7\n10 fsync(7) = 0\n"
      "10 rename(\"N.TMP\", \"MENU.MNU\") = 0\n" +
      std::string(kSyncKorva);
  // N.TMP is flushed and its directory synced, so the rename itself is in order; what it triggers
  // is the finding on the archive left unflushed earlier.
  EXPECT_EQ(rules(check(archive + syncArea + over, {"FILES/A1/OLD.ARJ", "RA/KORVA/MENU.MNU"})),
            "R2:FILES/A1/OLD.ZIP");
  // So is a rename over a file the run made itself (a state file saved twice).
  EXPECT_EQ(rules(check(archive + syncArea +
                        "10 openat(AT_FDCWD, \"MENU.MNU\", O_WRONLY|O_CREAT|O_EXCL, 0666) = 8\n" +
                        "10 fsync(8) = 0\n" + over)),
            "R2:FILES/A1/OLD.ZIP");
}

TEST(DurabilityChecker, R2AFileRemovedLaterCountsWhileItHoldsTheOnlyCopy) {
  // The log goes into a daily archive, the log is removed, the daily archive
  // goes into the monthly one (flushed) and is removed in turn.
  const auto found = check(std::string(kStart) +
                               "10 vfork() = 30\n"
                               "30 execve(\"/usr/bin/zip\", [...], 0x1 /* 3 vars */) = 0\n"
                               "30 openat(AT_FDCWD, \"/b/RA/RA.LOG\", O_RDONLY) = 3\n"
                               "30 read(3, \"\"..., 4096) = 900\n"
                               "30 openat(AT_FDCWD, \"/b/RA/DAILY.ZIP\", O_RDWR|O_CREAT|O_EXCL, 0600) = 4\n"
                               "30 write(4, \"\"..., 300) = 300\n"
                               "10 unlink(\"/b/RA/RA.LOG\") = 0\n"
                               "10 vfork() = 31\n"
                               "31 execve(\"/usr/bin/zip\", [...], 0x1 /* 3 vars */) = 0\n"
                               "31 openat(AT_FDCWD, \"/b/RA/DAILY.ZIP\", O_RDONLY) = 3\n"
                               "31 read(3, \"\"..., 4096) = 300\n"
                               "31 openat(AT_FDCWD, \"/b/RA/MONTHLY.ZIP\", O_RDWR|O_CREAT|O_EXCL, 0600) = 4\n"
                               "31 write(4, \"\"..., 300) = 300\n"
                               "10 openat(AT_FDCWD, \"/b/RA/MONTHLY.ZIP\", O_RDONLY) = 5\n"
                               "10 fsync(5) = 0\n"
                               "10 openat(AT_FDCWD, \"/b/RA\", O_RDONLY|O_DIRECTORY) = 6\n"
                               "10 fsync(6) = 0\n"
                               "10 unlink(\"/b/RA/DAILY.ZIP\") = 0\n"
                               "10 fsync(6) = 0\n",
                           {"RA/RA.LOG"});
  // Both findings arise when RA.LOG goes: DAILY.ZIP, by then the one file holding its contents, is
  // not flushed, and RA is not synced for its new name. Removing DAILY.ZIP later is in order, as
  // MONTHLY.ZIP was flushed and RA synced before that.
  EXPECT_EQ(rules(found), "R2:RA/DAILY.ZIP R3:RA");
  ASSERT_EQ(found.size(), 2u);
  // Being removed later excused korva.ul in the test above, but it does not excuse a file into
  // which the removed one had been copied.
  EXPECT_NE(found[0].detail.find("removed later"), std::string::npos) << found[0].detail;
  EXPECT_NE(found[1].detail.find("copied from"), std::string::npos) << found[1].detail;
}

TEST(DurabilityChecker, R3DirectoriesOfMadeFilesAreSynced) {
  // A file opened with O_TMPFILE has no name until linkat gives it one through its descriptor. The
  // checker must follow that link to know which file was made and in which directory.
  const std::string made = std::string(kStart) +
                           "10 openat(AT_FDCWD, \"/b/RA/KORVA\", O_RDWR|O_CLOEXEC|O_TMPFILE, 0666) = 3\n"
                           "10 write(3, \"\"..., 10) = 10\n"
                           "10 fsync(3) = 0\n"
                           "10 linkat(AT_FDCWD, \"/proc/self/fd/3\", AT_FDCWD, \"/b/RA/KORVA/TOPUL.ASC\", "
                           "AT_SYMLINK_FOLLOW) = 0\n";
  const auto broken = check(made);
  // The contents are flushed, but the new name lives in the directory, so the directory is what
  // the finding names. The file is mentioned in the detail.
  EXPECT_EQ(rules(broken), "R3:RA/KORVA");
  ASSERT_FALSE(broken.empty());
  EXPECT_NE(broken[0].detail.find("RA/KORVA/TOPUL.ASC"), std::string::npos);
  EXPECT_EQ(broken[0].line, 5u);
  EXPECT_EQ(rules(check(made + kSyncKorva)), "");
  // A sync before the name was made does not count; a directory the run
  // makes needs its parent synced; removed temporaries need nothing.
  EXPECT_EQ(rules(check(std::string(kSyncKorva) + made)), "R3:RA/KORVA");
  // Here the unsynced name is that of the directory NEW itself, so the sync is due on RA/KORVA,
  // which holds it.
  EXPECT_EQ(rules(check(std::string(kStart) + "10 mkdir(\"/b/RA/KORVA/NEW\", 0777) = 0\n")), "R3:RA/KORVA");
  // Both the directory and the file in it are gone by the end, so there is no name left that a
  // sync would have to keep.
  EXPECT_EQ(
      rules(check(std::string(kStart) + "10 mkdir(\"/b/RA/KORVA/K1234567\", 0700) = 0\n"
                                        "10 openat(AT_FDCWD, \"K1234567/A\", O_WRONLY|O_CREAT, 0666) = 3\n"
                                        "10 unlinkat(AT_FDCWD, \"K1234567/A\", 0) = 0\n"
                                        "10 rmdir(\"/b/RA/KORVA/K1234567\") = 0\n")),
      "");
}

TEST(DurabilityChecker, R3TheCopyIsSyncedBeforeTheOriginalGoes) {
  // A move: the file is copied into TEMP, the copy flushed, the original
  // removed, and TEMP synced only afterwards.
  const std::string copy =
      std::string(kStart) +
      "10 openat(AT_FDCWD, \"/b/FILES/A1/OLD.ZIP\", O_RDONLY) = 3\n"
      "10 openat(AT_FDCWD, \"/b/RA/KORVA/TEMP/OLD.ZIP\", O_WRONLY|O_CREAT|O_EXCL, 0666) = 4\n"
      "10 read(3, \"\"..., 512) = 512\n"
      "10 write(4, \"\"..., 512) = 512\n"
      "10 fsync(4) = 0\n";
  const std::string syncTemp =
      "10 openat(AT_FDCWD, \"/b/RA/KORVA/TEMP\", O_RDONLY|O_DIRECTORY) = 5\n10 fsync(5) = 0\n";
  const std::string remove = "10 unlink(\"/b/FILES/A1/OLD.ZIP\") = 0\n";
  const std::set<std::string> files{"FILES/A1/OLD.ZIP"};
  // The late sync would do for a file that was simply made. For a copy it comes too late: between
  // the removal and the sync, a crash could leave neither name on disk.
  const auto broken = check(copy + remove + syncTemp, files);
  EXPECT_EQ(rules(broken), "R3:RA/KORVA/TEMP");
  ASSERT_FALSE(broken.empty());
  EXPECT_NE(broken[0].detail.find("copied from"), std::string::npos) << broken[0].detail;
  // The same calls with the sync moved ahead of the removal, so the order is all that separates
  // the two results.
  EXPECT_EQ(rules(check(copy + syncTemp + remove, files)), "");
  // In the kernel (copy_file_range) the same.
  const std::string inKernel =
      std::string(kStart) +
      "10 openat(AT_FDCWD, \"/b/FILES/A1/OLD.ZIP\", O_RDONLY) = 3\n"
      "10 openat(AT_FDCWD, \"/b/RA/KORVA/TEMP/OLD.ZIP\", O_WRONLY|O_CREAT|O_EXCL, 0666) = 4\n"
      "10 copy_file_range(3, NULL, 4, NULL, 1048576, 0) = 512\n"
      "10 fsync(4) = 0\n";
  // No read or write appears in this trace, so the link between the two files has to come from the
  // descriptors of copy_file_range, 3 as source and 4 as target.
  EXPECT_EQ(rules(check(inKernel + remove + syncTemp, files)), "R3:RA/KORVA/TEMP");
  // Without the copy the removal asks for no sync (a killed file).
  EXPECT_EQ(rules(check(std::string(kStart) + remove, files)), "");
}

TEST(DurabilityChecker, R4CutAndWrittenAgainInPlace) {
  const std::set<std::string> files{"RA/KORVA/BULLETIN.ASC"};
  const auto broken = check(std::string(kStart) +
                                "10 openat(AT_FDCWD, \"BULLETIN.ASC\", O_WRONLY|O_CREAT|O_TRUNC, 0666) = 3\n"
                                "10 write(3, \"\"..., 80) = 80\n"
                                "10 fsync(3) = 0\n",
                            files);
  // The fsync at the end does not help. From the cut until the new bytes are on disk, the old
  // contents are gone and the new ones not yet kept.
  EXPECT_EQ(rules(broken), "R4:RA/KORVA/BULLETIN.ASC");
  ASSERT_FALSE(broken.empty());
  EXPECT_EQ(broken[0].line, 3u);
  // The same rewrite in two separate steps: the file is opened without O_TRUNC, cut to 0 and then
  // written from the start.
  EXPECT_EQ(rules(check(std::string(kStart) + "10 openat(AT_FDCWD, \"BULLETIN.ASC\", O_RDWR) = 3\n"
                                              "10 ftruncate(3, 0) = 0\n"
                                              "10 pwrite64(3, \"\"..., 80, 0) = 80\n",
                        files)),
            "R4:RA/KORVA/BULLETIN.ASC");
  // Records rewritten in place, a file the run made itself, and a file cut
  // and left empty are no rewrite.
  EXPECT_EQ(rules(check(std::string(kStart) + "10 openat(AT_FDCWD, \"BULLETIN.ASC\", O_RDWR) = 3\n"
                                              "10 pwrite64(3, \"\"..., 80, 160) = 80\n"
                                              "10 fsync(3) = 0\n",
                        files)),
            "");
  // N.ASC was not there before the run, so cutting it loses nothing old. The directory sync is
  // there for R3, which does apply to a new file.
  EXPECT_EQ(rules(check(std::string(kStart) +
                        "10 openat(AT_FDCWD, \"N.ASC\", O_WRONLY|O_CREAT|O_TRUNC, 0666) = 3\n"
                        "10 ftruncate(3, 0) = 0\n"
                        "10 write(3, \"\"..., 80) = 80\n"
                        "10 fsync(3) = 0\n" +
                        kSyncKorva)),
            "");
  // Nothing is written after the cut, so the file is meant to end up empty.
  EXPECT_EQ(rules(check(std::string(kStart) + "10 truncate(\"BULLETIN.ASC\", 0) = 0\n", files)), "");
}

TEST(DurabilityChecker, FollowsThreadsCurrentDirectoriesAndExec) {
  // A thread shares the descriptors; a child copies them and loses the
  // close-on-exec ones at exec; relative names follow chdir and fchdir.
  const std::set<std::string> files{"RA/KORVA/A.DAT", "FILES/A1/F.TXT"};
  // Descriptor 3 goes from process 10 to its thread 11, and descriptor 4 back from 11 to 10, which
  // works because CLONE_FILES gives them one table. Process 12 has a copy instead and loses 3 at
  // its execve, so its write to 3 must not be taken for one to A.DAT.
  const auto found =
      check(std::string(kStart) +
                "10 openat(AT_FDCWD, \"A.DAT\", O_RDWR|O_CLOEXEC) = 3\n"
                "10 clone3({flags=CLONE_VM|CLONE_FS|CLONE_FILES|CLONE_THREAD, stack=0x1}, 88) = 11\n"
                "11 write(3, \"\"..., 10) = 10\n"
                "11 openat(AT_FDCWD, \"/b/FILES/A1\", O_RDONLY|O_DIRECTORY) = 4\n"
                "10 fchdir(4) = 0\n"
                "10 openat(AT_FDCWD, \"F.TXT\", O_WRONLY|O_TRUNC) = 5\n"
                "10 write(5, \"\"..., 1) = 1\n"
                "10 vfork() = 12\n"
                "12 execve(\"/bin/sh\", [...], 0x1 /* 1 var */) = 0\n"
                "12 write(3, \"\"..., 10) = 10\n"
                "12 unlink(\"/b/FILES/A1/F.TXT\") = 0\n",
            files);
  // The unlink by the shell finds A.DAT unflushed (written by the thread);
  // F.TXT, cut and rewritten in place through the fchdir'd name, is R4.
  EXPECT_EQ(rules(found), "R4:FILES/A1/F.TXT R2:RA/KORVA/A.DAT");
  ASSERT_EQ(found.size(), 2u);
  // The shell did the removal and is named as the program, while the detail names korva as the
  // writer. Had descriptor 3 outlived the execve, the shell's own write would have counted as
  // well.
  EXPECT_EQ(found[1].program, "sh");
  EXPECT_NE(found[1].detail.find("by korva"), std::string::npos) << found[1].detail;
}

TEST(KnownViolations, ParsesMatchesAndFindsWhatIsGone) {
  std::istringstream in(
      "# today\n"
      "\n"
      "R2  demo     RA/KORVA/korva.ul\n"
      "R3  xdays-*  RA/KORVA/TEMP\n"
      "R4  demo     FILES/A1/Read me*\n"
      "R1  other    X\n");
  const auto list = parseKnownViolations(in);
  ASSERT_EQ(list.size(), 4u);
  // The path is the rest of the line after the second column, so it may contain spaces.
  EXPECT_EQ(list[2].path, "FILES/A1/Read me*");
  EXPECT_EQ(list[1].line, 4u);
  // A star also matches across slashes, so one pattern can cover a whole tree.
  EXPECT_TRUE(globMatch("RA/*", "RA/KORVA/X"));
  EXPECT_TRUE(globMatch("R?/K*A", "RA/KORVA"));
  // The pattern must match to the very end of the text; a leading part, here or in the next line,
  // is not enough.
  EXPECT_FALSE(globMatch("RA/*.ZIP", "RA/A.ZIPX"));
  EXPECT_FALSE(globMatch("demo", "demo-again"));

  std::vector<Violation> found(2);
  found[0].rule = "R2";
  found[0].path = "RA/KORVA/korva.ul";
  found[1].rule = "R2";
  found[1].path = "RA/KORVA/korva.lc";
  // Of the four entries two apply to the run "demo". The R2 entry matches korva.ul, the R4 entry
  // matches nothing and is reported as gone, and korva.lc has no entry and is unexpected. Entries
  // for other runs are not called gone.
  const auto c = compareWithKnown(found, list, "demo");
  ASSERT_EQ(c.unexpected.size(), 1u);
  EXPECT_EQ(c.unexpected[0].path, "RA/KORVA/korva.lc");
  ASSERT_EQ(c.known.size(), 1u);
  ASSERT_EQ(c.gone.size(), 1u);
  EXPECT_EQ(c.gone[0].rule, "R4");
  // With no findings at all, the one entry whose pattern xdays-* fits this run is gone; the other
  // three belong to other runs.
  EXPECT_EQ(compareWithKnown({}, list, "xdays-move").gone.size(), 1u);
  // Gives a finding in the form the list is read in, so the line can be put into the list as it
  // is.
  EXPECT_EQ(listLine(found[1], "demo"), "R2  demo  RA/KORVA/korva.lc");
  // Parts of a name that vary from run to run become stars, here six digits and below a directory
  // name of eight. The short numbers in AREA12 and F123 stay, as they tell one area or file from
  // another.
  EXPECT_EQ(generalPath("RA/RALOGS/RA010427.ZIP"), "RA/RALOGS/RA*.ZIP");
  EXPECT_EQ(generalPath("RA/KORVA/37449436/USERS.BBS"), "RA/KORVA/*/USERS.BBS");
  EXPECT_EQ(generalPath("FILES/AREA12/F123.ZIP"), "FILES/AREA12/F123.ZIP");

  // A rule outside the known ones is refused, as is a line without a path below, so a slip in the
  // list cannot pass for an entry that matches nothing.
  std::istringstream bad("R5 demo X\n");
  EXPECT_THROW((void)parseKnownViolations(bad), std::runtime_error);
  std::istringstream shortLine("R2 demo\n");
  EXPECT_THROW((void)parseKnownViolations(shortLine), std::runtime_error);
}

}  // namespace
}  // namespace korva::durability
