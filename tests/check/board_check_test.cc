// korvachk on korvagen boards damaged in one way each: the damage is found,
// a repair mends what can be mended (a second check finds nothing) and
// leaves the rest as it was.
#include "korva/check/board_check.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "korva/radata/area_rebuild.h"
#include "korva/radata/file_header_record.h"
#include "korva/radata/file_index_record.h"
#include "korva/radata/hudson_records.h"
#include "platform/drive_map.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/host_file_system.h"
#include "support/board.h"
#include "support/file_bytes.h"
#include "support/run_program.h"

namespace korva::test {
namespace {

namespace fs = std::filesystem;
using namespace radata;

// Runs the real program with the configuration path first and the host root as its working
// directory. The tests expect exit code 0 for no findings, 1 for findings, 2 when the check cannot
// be made and 143 after a termination request. A repair that mends its finding may still end with
// 1, so soundness is shown by a second run.
ProgramResult korvachk(const Board& board, std::vector<std::string> extra = {}) {
  std::vector<std::string> args{board.generated().korvaConfig};
  args.insert(args.end(), extra.begin(), extra.end());
  return runProgram(KORVA_BINARY_DIR "/korvachk", args, board.env(), board.hostRoot());
}

fs::path messageBase(const Board& board) { return board.host("C:\\RA\\MSGBASE\\"); }

// Rewrites the whole file with the encoded record at its end; a missing file counts as empty and
// is created. The caller has to remove an older file first if the new records are to stand alone.
template <class Record>
void appendRecord(const fs::path& path, const Record& record) {
  std::vector<std::uint8_t> bytes = fs::exists(path) ? readFileBytes(path) : std::vector<std::uint8_t>{};
  const auto encoded = record.encode();
  bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  writeFileBytes(path, bytes);
}

// A Hudson base of three messages in areas 1, 1 and 2, numbered 5, 7 and 9
// (numbers 6 and 8 deleted), each with one text record.
void writeHudsonBase(const Board& board) {
  const fs::path dir = messageBase(board);
  // The records below are appended, so messages the generated board already had would otherwise
  // stay in front of them. MSGINFO.BBS is not in the list because it is overwritten whole.
  for (const char* name : {"MSGIDX.BBS", "MSGTOIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"}) fs::remove(dir / name);
  MessageInfoRecord info;
  info.lowMessage = 1;
  info.highMessage = 9;
  info.totalMessages = 3;
  // Area n is counted at index n - 1: two messages in area 1 and one in area 2, which add up to
  // the total of 3.
  info.areaMessages[0] = 2;
  info.areaMessages[1] = 1;
  writeFileBytes(dir / "MSGINFO.BBS", info.encode());
  const std::uint16_t numbers[] = {5, 7, 9};
  const std::uint8_t areas[] = {1, 1, 2};
  // Record i of the index, the to-index and the header file must describe the same message, and
  // header i points to text record i. The checker compares these files with each other, so a
  // change to one of them here has to be made in the others too.
  for (int i = 0; i < 3; ++i) {
    appendRecord(dir / "MSGIDX.BBS", MessageIndexRecord{numbers[i], areas[i]});
    MessageToIndexRecord to;
    to.to.assign("Caller " + std::to_string(i));
    appendRecord(dir / "MSGTOIDX.BBS", to);
    MessageHeaderRecord header;
    header.number = numbers[i];
    header.area = areas[i];
    header.firstTextRecord = static_cast<std::uint16_t>(i);
    header.textRecords = 1;
    header.to.assign("Caller " + std::to_string(i));
    header.from.assign("Sam Sysop");
    appendRecord(dir / "MSGHDR.BBS", header);
    MessageTextRecord text;
    // With its length byte the text takes 256 bytes, so cutting 256 bytes off MSGTXT.BBS later
    // removes exactly the last message's text.
    text.text.assign(std::string(255, 'x'));
    appendRecord(dir / "MSGTXT.BBS", text);
  }
}

// The count must not exceed the file's size, because the unsigned difference would wrap to a huge
// length.
void truncateBy(const fs::path& path, std::uintmax_t bytes) {
  fs::resize_file(path, fs::file_size(path) - bytes);
}

// One way to damage a sound board and what the checker has to say about it. With repairable set, a
// check after the repair must find nothing; without it, the same finding must still be there.
struct DamageCase {
  const char* name;
  std::function<void(const Board&)> damage;
  const char* finding;  // a piece of the line that must appear
  bool repairable;
};

class BoardCheckTest : public ::testing::TestWithParam<DamageCase> {};

TEST(BoardCheck, AFreshBoardIsSound) {
  Board board;
  writeHudsonBase(board);
  const ProgramResult r = korvachk(board);
  EXPECT_EQ(r.exitCode, 0) << r.stdoutText;
  EXPECT_NE(r.stdoutText.find("korvachk: 0 findings"), std::string::npos) << r.stdoutText;
}

// A termination request ends the check between two areas (and before the
// message base and the state files): the report holds what was checked,
// then the line that says it stopped.
TEST(BoardCheck, ATerminationRequestStopsTheCheckBetweenAreas) {
  Board board;
  writeHudsonBase(board);
  fs::remove(board.fdbFile("IDX", 2));  // a finding in area 2 only
  platform::DriveMap drives;
  drives.map('C', board.hostRoot().string());
  platform::HostFileSystem host(drives);
  // The checker runs inside the test process here, so the test moves to the host root itself, as
  // korvachk() does for the program. The old directory is put back below so that later tests are
  // not affected.
  const auto cwd = fs::current_path();
  fs::current_path(board.hostRoot());
  struct Case {
    int asksBeforeStop;  // the stop comes at this ask
    bool area2Checked;
  };
  // The first two asks come before area 2 is checked, so its missing index goes unreported. A stop
  // at the third ask comes after area 2, and the finding is in the report.
  for (const Case& c : {Case{1, false}, Case{2, false}, Case{3, true}}) {
    SCOPED_TRACE(c.asksBeforeStop);
    int asks = 0;
    // The empty list names no particular area, so the whole board is meant; false leaves repair
    // off. The callback counts its calls, which lets the test see that nobody asks again once it
    // has answered true.
    check::CheckOptions options{
        board.generated().korvaConfig, "C:\\RA\\", {}, false, [&] { return ++asks >= c.asksBeforeStop; }};
    const check::CheckReport report = check::checkBoard(host, options);
    EXPECT_TRUE(report.stopped());
    EXPECT_EQ(asks, c.asksBeforeStop) << "nothing more is checked after the stop";
    ASSERT_FALSE(report.lines().empty());
    EXPECT_EQ(report.lines().back().text, "! Check stopped on a termination request");
    bool area2Finding = false;
    // The fault is in area 2 alone, so a line naming that area shows that it was reached before
    // the stop.
    for (const auto& line : report.lines()) area2Finding |= line.text.find("Area #2") != std::string::npos;
    EXPECT_EQ(area2Finding, c.area2Checked);
  }
  // Not asked to stop: the whole board is checked.
  check::CheckOptions whole{board.generated().korvaConfig, "C:\\RA\\", {}, false, [] { return false; }};
  const check::CheckReport report = check::checkBoard(host, whole);
  fs::current_path(cwd);
  EXPECT_FALSE(report.stopped());
  EXPECT_GE(report.findings(), 1u);
}

// The real program: a SIGTERM that is waiting when the check starts (sent
// while the program still had it blocked) stops it before the first area,
// even with --repair on a damaged board: 143, the stop line, nothing
// repaired.
TEST(BoardCheck, ATerminationRequestEndsTheProgramWithTheSignalsCode) {
  Board board;
  writeHudsonBase(board);
  const fs::path idx = board.fdbFile("IDX", 2);
  fs::remove(idx);
  std::vector<std::string> words{KORVA_BINARY_DIR "/korvachk", board.generated().korvaConfig, "--repair"};
  // argv and envp will hold pointers into these strings, so both lists must be complete before the
  // pointers are taken; a later push_back could move the strings. Everything is built before the
  // fork, which leaves the child only simple system calls to make.
  std::vector<std::string> env;
  for (const auto& [name, value] : board.env()) env.push_back(name + "=" + value);
  env.push_back("TERM=dumb");
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string root = board.hostRoot().string();
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A blocked signal stays pending, and both the mask and the pending signal survive execve. The
    // program therefore starts with the request already waiting, and the test does not depend on
    // timing. Without the block, kill would end the child before the exec.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &term, nullptr);
    ::kill(::getpid(), SIGTERM);  // pending through the exec
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    // 126 and 127 tell a failed chdir or execve apart from the expected 143.
    if (::chdir(root.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // The parent then closes its own copy of the write end; while that stayed open, the reading loop
  // below would never see the end of the output.
  ASSERT_GT(pid, 0);
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  // The output is read to its end before waitpid, because a child blocked on a full pipe would
  // never exit.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // The program has to catch the request and exit by itself with 128 + 15 = 143. A child killed by
  // the signal would fail here.
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 143) << text;
  EXPECT_NE(text.find("! Check stopped on a termination request"), std::string::npos) << text;
  EXPECT_EQ(text.find("Area #"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(idx)) << "nothing is repaired after the request";
  // Without the request the same repair is made.
  EXPECT_EQ(korvachk(board, {"--repair"}).exitCode, 1);
  // This shows that the damage was repairable, so the index stayed missing above because of the
  // request and not for another reason.
  EXPECT_TRUE(fs::exists(idx));
}

TEST(BoardCheck, AMissingConfigurationCannotBeChecked) {
  Board board;
  fs::remove(board.host(board.generated().korvaConfig));
  const ProgramResult r = korvachk(board);
  EXPECT_EQ(r.exitCode, 2) << r.stdoutText;
  // A call without a configuration path gets the same code as one whose configuration is missing.
  EXPECT_EQ(runProgram(KORVA_BINARY_DIR "/korvachk", {}, board.env(), board.hostRoot()).exitCode, 2);
}

TEST_P(BoardCheckTest, FindsTheDamageAndRepairsWhatCanBeRepaired) {
  const DamageCase& c = GetParam();
  Board board;
  writeHudsonBase(board);
  // The undamaged board has to pass first, so that whatever is found afterwards comes from the
  // damage.
  ASSERT_EQ(korvachk(board).exitCode, 0);
  c.damage(board);

  const ProgramResult found = korvachk(board);
  EXPECT_EQ(found.exitCode, 1) << found.stdoutText;
  EXPECT_NE(found.stdoutText.find(c.finding), std::string::npos) << found.stdoutText;

  // Taken after the damage and before the repair: even a damaged header or description file, such
  // as one with a partial last record, has to come through the repair byte for byte.
  const auto headerBefore = readFileBytes(board.fdbFile("HDR", 2));
  const auto textBefore = readFileBytes(board.fdbFile("TXT", 2));
  const ProgramResult repair = korvachk(board, {"--repair"});
  // Only the code for an impossible check is ruled out here; whether the repair worked is decided
  // by the check that follows.
  EXPECT_NE(repair.exitCode, 2) << repair.stdoutText;
  const ProgramResult after = korvachk(board);
  if (c.repairable) {
    EXPECT_NE(repair.stdoutText.find("Repaired: "), std::string::npos) << repair.stdoutText;
    EXPECT_EQ(after.exitCode, 0) << "after the repair:\n"
                                 << repair.stdoutText << "\nsecond check:\n"
                                 << after.stdoutText;
  } else {
    EXPECT_EQ(after.exitCode, 1) << after.stdoutText;
    EXPECT_NE(after.stdoutText.find(c.finding), std::string::npos) << after.stdoutText;
  }
  // A repair never removes a record or a description.
  EXPECT_EQ(readFileBytes(board.fdbFile("HDR", 2)), headerBefore);
  EXPECT_EQ(readFileBytes(board.fdbFile("TXT", 2)), textBefore);
}

// Rewrites record i of area 2's index with another name.
void renameIndexRecord(const Board& b, std::size_t i, const std::string& name) {
  // i counts from 0 while the report counts from 1, so i = 5 appears as index record 6. The record
  // must exist, and its other fields are written back as they were read.
  auto bytes = readFileBytes(b.fdbFile("IDX", 2));
  auto record = FileIndexRecord::decode(std::span(bytes).subspan(i * FileIndexRecord::kSize)).value();
  record.name.assign(name);
  record.encode(std::span(bytes).subspan(i * FileIndexRecord::kSize, FileIndexRecord::kSize));
  writeFileBytes(b.fdbFile("IDX", 2), bytes);
}

// Points record i of area 2's header file (and its index record) at offset.
void pointDescription(const Board& b, std::size_t i, std::uint32_t offset) {
  // Header and index get the same offset, so the two still agree and the bad offset is the only
  // damage. Changed in the header alone, it would add a mismatch between the files.
  auto hdr = readFileBytes(b.fdbFile("HDR", 2));
  auto header = FileHeaderRecord::decode(std::span(hdr).subspan(i * FileHeaderRecord::kSize)).value();
  header.descriptionOffset = offset;
  header.encode(std::span(hdr).subspan(i * FileHeaderRecord::kSize, FileHeaderRecord::kSize));
  writeFileBytes(b.fdbFile("HDR", 2), hdr);
  auto idx = readFileBytes(b.fdbFile("IDX", 2));
  auto index = FileIndexRecord::decode(std::span(idx).subspan(i * FileIndexRecord::kSize)).value();
  index.descriptionOffset = offset;
  index.encode(std::span(idx).subspan(i * FileIndexRecord::kSize, FileIndexRecord::kSize));
  writeFileBytes(b.fdbFile("IDX", 2), idx);
}

// Damage to files that can be derived from others, such as the index from the headers, is marked
// repairable. Where a repair would have to drop or invent data, as with a partial header record,
// the finding stays. The names become test names, so they have to be unique and made of letters
// and digits.
const DamageCase kCases[] = {
    {"IndexNamesAnotherFile", [](const Board& b) { renameIndexRecord(b, 5, "OTHER.ZIP"); },
     "Area #2: index record 6 names OTHER.ZIP, header record names", true},
    {"IndexLacksItsLastRecord",
     [](const Board& b) { truncateBy(b.fdbFile("IDX", 2), FileIndexRecord::kSize); },
     "Area #2: index holds 13 records, header file 14", true},
    {"IndexEndsInAPartialRecord", [](const Board& b) { truncateBy(b.fdbFile("IDX", 2), 7); },
     "IDX\\FDB2.IDX ends in a partial record", true},
    {"HeaderFileEndsInAPartialRecord",
     [](const Board& b) {
       // The 20 zero bytes are less than a header record, so they form a partial record behind the
       // whole ones.
       auto bytes = readFileBytes(b.fdbFile("HDR", 2));
       bytes.resize(bytes.size() + 20, 0);
       writeFileBytes(b.fdbFile("HDR", 2), bytes);
     },
     "HDR\\FDB2.HDR ends in a partial record", false},
    {"DescriptionPastTheEnd", [](const Board& b) { pointDescription(b, 4, 999999); },
     "lies past the end of the description file", false},
    {"DescriptionWithoutItsZeroByte",
     [](const Board& b) {
       auto txt = readFileBytes(b.fdbFile("TXT", 2));
       // The old size is kept before the file grows, so the description starts at the first added
       // byte. None of the 20000 letters is a zero byte, which exceeds the 16384 bytes searched.
       const auto at = static_cast<std::uint32_t>(txt.size());
       txt.resize(txt.size() + 20000, 'A');
       writeFileBytes(b.fdbFile("TXT", 2), txt);
       pointDescription(b, 4, at);
     },
     "has no zero byte within 16384 bytes", false},
    {"LeftoverWorkFileOfADeadRun",
     [](const Board& b) { writeFileText(b.fdbFile("HDR", 2).parent_path() / "FDB2.TMP", "half a rebuild"); },
     "FDB2.TMP of a run that died is left over", true},
    {"MessageHeaderFileLacksItsLastRecord",
     [](const Board& b) { truncateBy(messageBase(b) / "MSGHDR.BBS", MessageHeaderRecord::kSize); },
     "MSGIDX.BBS holds 3 records, MSGTOIDX.BBS 3, MSGHDR.BBS 2", true},
    {"MessageCountersDisagreeWithTheIndex",
     [](const Board& b) {
       auto bytes = readFileBytes(messageBase(b) / "MSGINFO.BBS");
       auto info = MessageInfoRecord::decode(bytes).value();
       // 40 disagrees with the three index records, and the zero below disagrees with the one
       // message in area 2, so the total and an area counter are both wrong.
       info.totalMessages = 40;
       info.areaMessages[1] = 0;
       writeFileBytes(messageBase(b) / "MSGINFO.BBS", info.encode());
     },
     "MSGINFO.BBS counts 40 messages, the index holds 3", true},
    {"MessageIndexIsCorrupt",
     [](const Board& b) {
       // The file keeps its length of three records, so the record counts still agree and only a
       // comparison of the contents can find the damage.
       writeFileBytes(messageBase(b) / "MSGIDX.BBS",
                      std::vector<std::uint8_t>(3 * MessageIndexRecord::kSize, 0x41));
     },
     "MSGIDX.BBS, MSGTOIDX.BBS and MSGHDR.BBS describe different messages", true},
    {"LeftoverPrivateWorkDirectory",
     [](const Board& b) {
       fs::create_directories(b.host(b.generated().workDirectory) / "K0012345" / "inside");
       fs::create_directories(b.host(b.generated().workDirectory) / "KEEPME12");
     },
     "K0012345 of a run that ended early is left over", false},
    {"NewArchiveOfAnUnfinishedRearcBesideTheListedOne",
     [](const Board& b) {
       // A listed archive of another type than REARC's ARJ, with an unlisted
       // ARJ of its name beside it.
       for (const auto& e : b.area(2).entries) {
         // The test for npos has to come before substr, which would throw for a name without a
         // dot. A listed GAME.ZIP, for example, gets an unlisted GAME.ARJ beside it.
         const auto dot = e.name.rfind('.');
         if (e.name.empty() || dot == std::string::npos || e.name.substr(dot) != ".ZIP") continue;
         writeFileText(b.area(2).hostPath / (e.name.substr(0, dot) + ".ARJ"), "new archive");
         return;
       }
       // Without a listed ZIP there would be no damage to find, so the case fails with this reason
       // instead of a misleading one later.
       FAIL() << "no listed ZIP in area 2";
     },
     ".ARJ beside the listed ", false},
    {"EmptyDailyLogArchive",
     [](const Board& b) {
       fs::create_directories(b.host("C:\\RA\\RALOGS"));
       // Only the archive of zero bytes is named in the finding; its neighbour holds two bytes.
       writeFileText(b.host("C:\\RA\\RALOGS\\RA960615.ZIP"), "");
       writeFileText(b.host("C:\\RA\\RALOGS\\RA960614.ZIP"), "PK");
     },
     "Archive C:\\RA\\RALOGS\\RA960615.ZIP is empty", false},
    {"MessageTextPastTheEnd", [](const Board& b) { truncateBy(messageBase(b) / "MSGTXT.BBS", 256); },
     "lies past the end of MSGTXT.BBS", false},
    {"UserFileEndsInAPartialRecord",
     [](const Board& b) {
       auto bytes = readFileBytes(messageBase(b) / "USERS.BBS");
       bytes.resize(bytes.size() + 100, 0);
       writeFileBytes(messageBase(b) / "USERS.BBS", bytes);
     },
     "USERS.BBS ends in a partial record", false},
    {"MessageStatisticsOfTheWrongSize",
     [](const Board& b) { writeFileText(b.host("C:\\RA\\KORVA\\KORVA.MSG"), "short"); },
     "KORVA.MSG holds 5 bytes, its layout 2102", false},
    {"AlarmListEndsInAPartialRecord",
     [](const Board& b) { writeFileText(b.host("C:\\RA\\KORVA\\KORVA.ALM"), std::string(300, 'x')); },
     "KORVA.ALM ends in a partial record", false},
    {"LogMarksEndInAPartialRecord", [](const Board& b) { writeFileText(b.host("C:\\KORVA.LGM"), "short"); },
     "KORVA.LGM ends in a partial record", false},
};

// The counters are recomputed from the index rebuilt from the headers, not
// from the corrupt one.
TEST(BoardCheck, ARepairRebuildsACorruptMessageIndexBeforeTheCounters) {
  Board board;
  writeHudsonBase(board);
  const auto index = messageBase(board) / "MSGIDX.BBS";
  const auto sound = readFileBytes(index);
  const auto info = readFileBytes(messageBase(board) / "MSGINFO.BBS");
  // The counters in MSGINFO.BBS are still right at this point. Had the repair recomputed them from
  // these bytes before rebuilding the index, the comparison with the saved info below would fail.
  writeFileBytes(index, std::vector<std::uint8_t>(sound.size(), 0x41));
  const ProgramResult repair = korvachk(board, {"--repair"});
  EXPECT_NE(repair.stdoutText.find("Repaired: MSGIDX.BBS rebuilt from MSGHDR.BBS (3 records)"),
            std::string::npos)
      << repair.stdoutText;
  EXPECT_EQ(readFileBytes(index), sound);
  EXPECT_EQ(readFileBytes(messageBase(board) / "MSGINFO.BBS"), info);
  EXPECT_EQ(korvachk(board).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Damage, BoardCheckTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// The index repair goes through the rebuild switch: a repair that dies at
// any file operation leaves the area wholly old or wholly repaired, and the
// next start-up's recovery plus a second repair leave it sound.
TEST(BoardCheck, AnIndexRepairThatDiesAnywhereLeavesTheAreaRecoverable) {
  Board board;
  writeHudsonBase(board);
  const fs::path idx = board.fdbFile("IDX", 2);
  const auto sound = readFileBytes(idx);
  platform::DriveMap drives;
  drives.map('C', board.hostRoot().string());
  platform::HostFileSystem host(drives);
  const auto cwd = fs::current_path();
  fs::current_path(board.hostRoot());
  // The repair is limited to area 2, and the empty callback means that no stop is ever requested.
  check::CheckOptions options{board.generated().korvaConfig, "C:\\RA\\", {2}, true, {}};
  std::vector<std::uint8_t> damaged;
  const std::uint64_t operations = platform::sweepCrashPoints(
      host, platform::CrashSweep{
                [&] {
                  // Each crash point starts from the sound index with the same damage applied.
                  // These writes go straight to the host and not through the file system with the
                  // faults, so they are not among the operations at which the repair can die.
                  writeFileBytes(idx, sound);
                  renameIndexRecord(board, 3, "OTHER.ZIP");
                  damaged = readFileBytes(idx);
                },
                [&](platform::FileSystem& files) { (void)check::checkBoard(files, options); },
                [&](std::uint64_t) {
                  const auto now = readFileBytes(idx);
                  // Record 3 differs between the two generations, so a half-written or mixed index
                  // equals neither.
                  EXPECT_TRUE(now == sound || now == damaged) << "the index is of neither generation";
                  (void)recoverInterruptedRebuilds(host, "C:\\RA\\FDB\\", [](std::string_view) {});
                  (void)check::checkBoard(host, options);
                  // Recovery and the second repair have run on the host without faults. The result
                  // is judged by a further check with repair off, which can only report and not
                  // mend what is left.
                  check::CheckOptions plain = options;
                  plain.repair = false;
                  EXPECT_EQ(check::checkBoard(host, plain).findings(), 0u);
                  // The rebuilt index has to match the original byte for byte, not merely pass the
                  // check.
                  EXPECT_EQ(readFileBytes(idx), sound);
                }});
  fs::current_path(cwd);
  // A repair that did next to nothing would pass every comparison above, so the sweep must have
  // covered more than three operations.
  EXPECT_GT(operations, 3u);
}

}  // namespace
}  // namespace korva::test
