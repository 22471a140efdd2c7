// The durability rules on the built programs: each scenario generates a
// board, then runs korva (or korvachk, korvaupg) on it under `strace -f`,
// the archivers and the scanner it starts included, and checks the four
// rules of durability/durability_checker.h on every run.  What is found and
// not in known_violations.txt fails the run; so does a line of that list
// that its run no longer shows.
//
// With KORVA_DURABILITY_FOUND=FILE every run appends the list lines of all
// it found to FILE (to write the list anew); with KORVA_DURABILITY_KEEP set
// the traces are kept (the test says where) and all that is found, listed
// or not, is printed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/configuration.h"
#include "durability/durability_checker.h"
#include "durability/known_violations.h"
#include "durability/trace_parser.h"
#include "korvaupg/old_layout.h"
#include "platform/drive_map.h"
#include "platform/host_file_system.h"
#include "support/board.h"
#include "support/file_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "tools/board_generator.h"

namespace korva::durability {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStrace = "/usr/bin/strace";
// The checker sees only the calls named here. A call that opens, copies or closes a descriptor,
// changes the directory or starts a process must stay in the list, or the model loses track of
// which file a later write or flush belongs to.
constexpr const char* kTraced =
    "execve,execveat,clone,clone3,fork,vfork,chdir,fchdir,open,openat,openat2,creat,close,close_range,dup,"
    "dup2,"
    "dup3,fcntl,read,pread64,readv,preadv,preadv2,write,pwrite64,writev,pwritev,pwritev2,copy_file_range,"
    "sendfile,ftruncate,truncate,fsync,fdatasync,sync,syncfs,rename,renameat,renameat2,unlink,unlinkat,rmdir,"
    "mkdir,mkdirat,link,linkat";

// One traced run of a program on the board.
struct Step {
  std::string name;  // the scenario name in known_violations.txt
  std::string program;
  std::vector<std::string> args;
  // The status the run must end with; it need not be 0, as the repairing korvachk step expects 1.
  int exitCode = 0;
  // Searched for only in what this run added to the log; when empty, the log is not looked at.
  std::string logHas;  // a piece of the activity log that shows the run did its work
  // Runs before the board is listed for the checker, so files it writes count as there before the
  // run.
  std::function<void(const test::Board&)> before;  // may be empty
};

// A board and the runs made on it one after the other. The board is generated from plan, then edit
// changes its configuration, then prepare touches its files, and only then do the steps start.
struct Scenario {
  // Becomes the last part of the test's name, so it must be unique and hold only letters and
  // digits; the list of known violations goes by the step names instead.
  std::string name;
  std::function<fixture::BoardPlan()> plan;
  std::function<void(ConfigurationRecord&)> edit;   // may be empty
  std::function<void(const test::Board&)> prepare;  // may be empty
  std::vector<Step> steps;
};

// GoogleTest finds this by its name and argument type and prints the scenario's name with a
// failure, where it would otherwise dump the bytes of the struct.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// The path as the programs see it, on the board's drive C:. It is their first argument, and
// editConfiguration opens the same file through a drive map.
const std::string kConfig = "C:\\RA\\KORVA\\KORVA.CFG";

// Makes a step that runs korva with the configuration path first and the task keywords after it,
// and that must exit with 0.
Step korva(std::string name, std::vector<std::string> keywords, std::string logHas,
           std::function<void(const test::Board&)> before = {}) {
  std::vector<std::string> args{kConfig};
  args.insert(args.end(), keywords.begin(), keywords.end());
  return Step{std::move(name),   KORVA_BINARY_DIR "/korva", std::move(args), 0,
              std::move(logHas), std::move(before)};
}

// RemoteAccess started a new RA.LOG: the same sessions under another first
// line, so the notices go out again.
void newRemoteAccessLog(const test::Board& board) {
  const fs::path log = board.host(board.generated().raLog);
  const std::string text = test::readFileText(log);
  // Everything from the first carriage return on is kept, so only the text of the first line
  // changes and its line end stays. The log must hold a carriage return: without one, substr
  // throws.
  test::writeFileText(
      log, "----------  Sun 16 Jun 1996, RemoteAccess 2.00 (a new log)" + text.substr(text.find('\r')));
}

// The small board most scenarios start from; they add to the returned plan what their tasks need.
// The tasks are the ones enabled in the plan, while the step's keywords are passed to korva
// separately, so a scenario names them in both places.
fixture::BoardPlan basePlan(std::vector<std::string> tasks = {}) {
  auto plan = test::Board::smallPlan();
  plan.areas = 2;
  plan.filesPerArea = 8;
  plan.linuxPrograms = true;
  plan.enabledTasks = std::move(tasks);
  return plan;
}

// The demo's board (scripts/demo.sh), smaller (every archive is scanned
// by a clamscan of its own): the same tasks, uploads, control files and
// the scanner through a script with a signature file of its own.
fixture::BoardPlan demoPlan() {
  auto plan = test::Board::smallPlan();
  plan.areas = 2;
  plan.filesPerArea = 8;
  plan.users = 40;
  plan.logLines = 400;
  plan.unlistedUploads = true;
  plan.maintenanceFiles = true;
  plan.linuxPrograms = true;
  // This is the script writeScanner puts on the board, so a scenario with this path needs
  // writeScanner as its prepare function.
  plan.virusScanner = "C:\\RA\\KORVA\\CLAMSCAN";
  plan.enabledTasks = {"BACKUP",   "BAK",     "CLEAN",     "KILLORP", "ADDMSNG", "REARC",
                       "ABC",      "DLCOUNT", "FREQCOUNT", "FILERPT", "MSGACT",  "ALLFILE1",
                       "NEWFILE1", "SWITCH",  "UPLOAD",    "CARRIER", "NEWUSER", "DLREPORT",
                       "ULREPORT", "TOPUL",   "TOPDL",     "TOPPOST", "TOPCALL", "LOWUL",
                       "TOPFILE",  "LOWFILE", "ADDHEAD",   "ARCLOG",  "PACK",    "SCANA"};
  return plan;
}

// clamscan with a one-line signature database of the board's own.
void writeScanner(const test::Board& board) {
  const fs::path dir = board.host("C:\\RA\\KORVA\\");
  const std::string marker = std::string("EICAR-STANDARD-") + "ANTIVIRUS-";
  std::string hex;
  // Writes each byte as two hex digits, the high half first: `E` is 0x45 and gives `45`. The
  // unsigned type keeps the shift and the index within 0 to 15.
  for (unsigned char c : marker) {
    static const char* digits = "0123456789abcdef";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  // The fields are the signature's name, target 0 for a file of whatever type, `*` for a match at
  // whatever offset, and the marker's bytes in hex.
  test::writeFileText(dir / "DEMO.NDB", "KorvaDemo.TestFile:0:*:" + hex + "\n");
  // With exec, clamscan takes the place of the shell, so its exit status goes straight to the
  // caller; the quoted "$@" keeps arguments with blanks whole.
  test::writeFileText(dir / "CLAMSCAN",
                      "#!/bin/sh\nexec clamscan -d \"" + (dir / "DEMO.NDB").string() + "\" \"$@\"\n");
  // The script is started as a program, so it needs the execute bits, which a plainly written file
  // does not get.
  fs::permissions(dir / "CLAMSCAN", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
}

void zipEverything(ConfigurationRecord& r) {
  for (auto* type : {&r.allfilesArchiveType, &r.newfilesArchiveType, &r.logfileArchiveType,
                     &r.backupArchiveType, &r.rearchiveType})
    type->assign("ZIP");
}

// Builds the table of scenarios. The plan, edit and prepare functions are only stored here and
// called later by the test, so the lambdas capture what they use by value. Steps named with
// `-again` repeat a run on the board the first one left, where files the first run made now count
// as there before.
std::vector<Scenario> scenarios() {
  std::vector<Scenario> list;
  list.push_back({"Demo",
                  demoPlan,
                  zipEverything,
                  writeScanner,
                  {korva("demo", {}, "PACK"), korva("demo-again", {}, "PACK")}});
  // Gives two scenarios that differ only in one setting, with the steps `xdays-move` and
  // `xdays-kill`. A known violation listed for `xdays-*` must therefore show up in both, or the
  // one without it fails.
  for (const bool move : {true, false}) {
    const std::string mode = move ? "move" : "kill";
    list.push_back({move ? "XdaysMove" : "XdaysKill",
                    [] {
                      return basePlan({"XDAYS", "XDAYSDL"});
                    },
                    [move](ConfigurationRecord& r) {
                      r.killDays = 30;
                      r.killDaysNoDownload = 30;
                      r.moveInsteadOfKill = yesNo(move);
                    },
                    {},
                    {korva("xdays-" + mode, {"XDAYS", "XDAYSDL"}, "XDAYS")}});
  }
  list.push_back({"Rearc",
                  [] {
                    auto plan = basePlan({"ADDMSNG", "REARC"});
                    plan.unlistedUploads = true;
                    return plan;
                  },
                  zipEverything,
                  {},
                  {korva("rearc", {"ADDMSNG", "REARC"}, "REARC")}});
  list.push_back({"ArcLog",
                  [] {
                    auto plan = basePlan({"ARCLOG"});
                    plan.maintenanceFiles = true;
                    return plan;
                  },
                  [](ConfigurationRecord& r) {
                    // The archive types are set first, then the switches of this scenario; an edit
                    // function is the only hook that changes the configuration, so it has to do
                    // both.
                    zipEverything(r);
                    r.deleteLogfilesAfterArchive = kYes;
                    r.monthlyLogArchive = 1;
                    r.deleteDailyLogArchives = kYes;
                  },
                  {},
                  {korva("arclog", {"ARCLOG"}, "ARCLOG")}});
  list.push_back({"Backup",
                  [] { return basePlan({"BACKUP"}); },
                  [](ConfigurationRecord& r) {
                    zipEverything(r);
                    r.monthlyUserFileArchive = 1;
                    r.deleteDailyUserFileArchives = kYes;
                  },
                  {},
                  {korva("backup", {"BACKUP"}, "BACKUP"), korva("backup-again", {"BACKUP"}, "BACKUP")}});
  list.push_back({"Switch",
                  [] {
                    auto plan = basePlan({"SWITCH"});
                    plan.maintenanceFiles = true;
                    return plan;
                  },
                  {},
                  {},
                  {korva("switch", {"SWITCH"}, "SWITCH")}});
  list.push_back(
      {"Comment", [] { return basePlan({"COMMENT"}); }, {}, {}, {korva("comment", {"COMMENT"}, "COMMENT")}});
  // The second step gets a changed log first, and it looks for `Message posted` rather than a task
  // name, so a run that starts its tasks but posts nothing does not pass.
  list.push_back(
      {"Notices",
       [] {
         return basePlan({"UPLOAD", "CARRIER", "NEWUSER"});
       },
       {},
       {},
       {korva("notices", {"UPLOAD", "CARRIER", "NEWUSER"}, "UPLOAD"),
        korva("notices-again", {"UPLOAD", "CARRIER", "NEWUSER"}, "Message posted", newRemoteAccessLog)}});
  list.push_back({"Counters",
                  [] {
                    return basePlan({"DLCOUNT", "FREQCOUNT"});
                  },
                  {},
                  {},
                  {korva("counters", {"DLCOUNT", "FREQCOUNT"}, "DLCOUNT"),
                   korva("counters-again", {"DLCOUNT", "FREQCOUNT"}, "DLCOUNT")}});
  list.push_back({"ScanA",
                  [] {
                    auto plan = basePlan({"SCANA"});
                    plan.areas = 1;
                    plan.filesPerArea = 5;
                    plan.virusScanner = "C:\\RA\\KORVA\\CLAMSCAN";
                    return plan;
                  },
                  {},
                  writeScanner,
                  {korva("scana", {"SCANA"}, "SCANA")}});
  list.push_back({"Listings",
                  [] {
                    return basePlan({"ALLFILE1", "NEWFILE1"});
                  },
                  [](ConfigurationRecord& r) {
                    zipEverything(r);
                    r.deleteAllfilesAfterArchive = kYes;
                    r.deleteNewfilesAfterArchive = kYes;
                  },
                  {},
                  {korva("listings", {"ALLFILE1", "NEWFILE1"}, "ALLFILE1"),
                   korva("listings-again", {"ALLFILE1", "NEWFILE1"}, "ALLFILE1")}});
  // One list serves as both the plan's tasks and the keywords of the two runs, so the two cannot
  // drift apart; the plan lambda holds its own copy, as this vector is gone when it is called.
  const std::vector<std::string> reports{"TOPUL",   "TOPDL",    "TOPPOST",  "TOPCALL", "LOWUL",
                                         "LOWDL",   "LOWPOST",  "LOWCALL",  "TOPFILE", "LOWFILE",
                                         "FILERPT", "ULREPORT", "DLREPORT", "MSGACT"};
  list.push_back({"Bulletins",
                  [reports] { return basePlan(reports); },
                  {},
                  {},
                  {korva("bulletins", reports, "TOPUL"), korva("bulletins-again", reports, "TOPUL")}});
  const std::vector<std::string> rebuilds{"CLEAN", "KILLORP", "ADDMSNG", "ADDHEAD", "ABC", "BAK", "PACK"};
  list.push_back({"Rebuilds",
                  [rebuilds] {
                    auto plan = basePlan(rebuilds);
                    plan.unlistedUploads = true;
                    return plan;
                  },
                  zipEverything,
                  {},
                  {korva("rebuilds", rebuilds, "PACK"), korva("rebuilds-again", rebuilds, "PACK")}});
  list.push_back({"CheckRepair",
                  [] { return basePlan(); },
                  {},
                  [](const test::Board& board) {
                    const fs::path idx = board.fdbFile("IDX", 2);
                    // Cuts the last 32 bytes off the index of area 2 to give the repair something
                    // to do. The file must hold at least that many, as the unsigned size would
                    // otherwise wrap round to a huge one.
                    fs::resize_file(idx, fs::file_size(idx) - 32);
                    // A leftover work file beside the header file. Prepare runs before the
                    // listing, so the checker treats it as a file that was there before the run.
                    test::writeFileText(board.fdbFile("HDR", 2).parent_path() / "FDB2.TMP", "half a rebuild");
                  },
                  {Step{"korvachk-repair", KORVA_BINARY_DIR "/korvachk", {kConfig, "--repair"}, 1, "", {}}}});
  list.push_back(
      {"Upgrade",
       [] { return basePlan(); },
       {},
       [](const test::Board& board) {
         // Puts a configuration in the old layout on the board for korvaupg to read. Both steps
         // name this same file and must exit with 0, so the second also covers an upgrade run on a
         // board already upgraded.
         test::writeFileBytes(board.host("C:\\RA\\KORVA\\korva.sys"),
                              upgrade::testing::OldConfiguration().bytes());
       },
       {Step{"korvaupg", KORVA_BINARY_DIR "/korvaupg", {"C:\\RA\\KORVA\\korva.sys"}, 0, "", {}},
        Step{"korvaupg-again", KORVA_BINARY_DIR "/korvaupg", {"C:\\RA\\KORVA\\korva.sys"}, 0, "", {}}}});
  return list;
}

// Loads the board's configuration, lets edit change the record in place and saves it under the
// same path, with the header as it was loaded. Drive C: is mapped to the board's root so that the
// DOS path resolves on the host. A configuration that cannot be loaded throws, which fails the
// test before a program is run.
void editConfiguration(const test::Board& board, const std::function<void(ConfigurationRecord&)>& edit) {
  platform::DriveMap drives;
  drives.map('C', board.hostRoot().string());
  platform::HostFileSystem host(std::move(drives));
  auto loaded = std::move(loadConfiguration(host, kConfig)).orThrow("test:config");
  edit(loaded.record);
  saveConfiguration(host, kConfig, loaded.header, loaded.record);
}

// Reads the list from the source tree, so an edit to it takes effect without a rebuild. A list
// that cannot be read or parsed throws instead of counting as empty.
std::vector<KnownViolation> knownViolations() {
  std::ifstream in(KORVA_SOURCE_DIR "/tests/durability/known_violations.txt");
  if (!in) throw std::runtime_error("tests/durability/known_violations.txt cannot be read");
  return parseKnownViolations(in);
}

class Durability : public ::testing::TestWithParam<Scenario> {};

// Prepares one board and takes each step through the same path: list the board, run the program
// under strace, parse the trace, check the rules, compare with the list. An ASSERT ends the whole
// scenario, as later steps build on the board this one leaves; an EXPECT records the failure and
// goes on.
TEST_P(Durability, EveryRunKeepsTheRules) {
  const Scenario& scenario = GetParam();
  ASSERT_TRUE(fs::exists(kStrace)) << "strace is missing: run scripts/install-deps.sh";
  const auto known = knownViolations();
  test::Board board(scenario.plan());
  if (scenario.edit) editConfiguration(board, scenario.edit);
  if (scenario.prepare) scenario.prepare(board);
  // Links are resolved in the root and in the start directory alike, so that the second lies below
  // the first when the two are compared as text.
  const fs::path root = fs::canonical(board.hostRoot());
  const fs::path start = board.host("C:\\RA\\KORVA\\");
  test::TempDir traces("korva-trace");
  if (std::getenv("KORVA_DURABILITY_KEEP")) {
    traces.keep();
    std::cout << "traces kept in " << traces.path() << "\n";
  }

  for (const Step& step : scenario.steps) {
    SCOPED_TRACE(step.name);
    if (step.before) step.before(board);
    // Made anew for each step and after its before function: a file left by an earlier step is one
    // that was there for this run, and rules R2 and R4 depend on that difference.
    RunSetting setting;
    setting.root = root;
    setting.startDirectory = fs::canonical(start);
    setting.exemptFromFlush = {"RA/KORVA/KORVA.LOG"};
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      // Paths are kept relative to the root, as in `RA/KORVA/KORVA.LOG`, the form also used for
      // the exempt file above and in the list of known violations.
      const std::string rel = fs::relative(e.path(), root).string();
      if (e.is_directory())
        setting.existingDirectories.insert(rel);
      else
        setting.existingFiles.insert(rel);
    }
    const fs::path trace = traces.path() / (step.name + ".trace");
    // -f follows the processes the program starts, and -s 0 leaves out the data read and written
    // while paths are still shown whole. -qq and signal=none keep lines that are not calls out of
    // the trace, and -o keeps the trace apart from the program's error output.
    std::vector<std::string> args{"-f", "-qq",          "-s",        "0",
                                  "-e", "signal=none",  "-e",        std::string("trace=") + kTraced,
                                  "-o", trace.string(), step.program};
    args.insert(args.end(), step.args.begin(), step.args.end());
    // The log's length before the run, or 0 when there is none yet. The text a step must show is
    // searched for past this point, so a match from an earlier step does not count; this relies on
    // the run only adding to the log.
    const auto before = fs::exists(board.host(board.generated().korvaLog))
                            ? test::readFileText(board.host(board.generated().korvaLog)).size()
                            : 0;
    // LeakSanitizer cannot work under a tracer; the sanitizer build's other
    // checks stay on.
    auto env = board.env();
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Adds to the options of the test's own environment: `a=1` becomes `a=1:detect_leaks=0`, and
    // with none set there is no leading colon. The setting goes last so that it overrides an
    // earlier detect_leaks.
    env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    if (const char* ubsan = std::getenv("UBSAN_OPTIONS")) env["UBSAN_OPTIONS"] = ubsan;
    const auto began = std::chrono::steady_clock::now();
    // strace ends with the exit status of the program it traced, so the result can be compared
    // with the step's own expected code.
    const auto result = test::runProgram(kStrace, args, env, start);
    std::cout << step.name << ": traced run took "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                       began)
                     .count()
              << " ms\n";
    ASSERT_EQ(result.exitCode, step.exitCode) << result.stdoutText << result.stderrText;
    if (!step.logHas.empty()) {
      const std::string log = test::readFileText(board.host(board.generated().korvaLog)).substr(before);
      EXPECT_NE(log.find(step.logHas), std::string::npos) << "the run did not do its work:\n" << log;
    }

    std::ifstream in(trace);
    ASSERT_TRUE(in) << "strace wrote no trace";
    const auto calls = parseTrace(in);
    const std::string programName = fs::path(step.program).filename().string();
    // Guards against a pass that proves nothing: a trace without the program in it would yield no
    // violations. Only an execve that succeeded counts, as a failed attempt also leaves a line.
    ASSERT_TRUE(std::any_of(calls.begin(), calls.end(),
                            [&](const Syscall& c) {
                              return c.name == "execve" && c.ok &&
                                     c.text.find(programName) != std::string::npos;
                            }))
        << "the trace does not show " << programName << " starting";
    const auto found = checkTrace(calls, setting);

    if (const char* out = std::getenv("KORVA_DURABILITY_FOUND")) {
      // Opened to append, because each step of each scenario adds its lines to the same file. It
      // is written before the comparison, so listed violations are in it too, and a line can occur
      // more than once.
      std::ofstream list(out, std::ios::app);
      for (const auto& v : found) list << listLine(v, step.name) << "\n";
    }
    if (std::getenv("KORVA_DURABILITY_KEEP"))
      for (const auto& v : found) std::cout << step.name << ": " << describe(v) << "\n";
    // The comparison goes by the step's name, not the scenario's, so `demo` and `demo-again` need
    // a line each or a pattern that takes in both.
    const Comparison c = compareWithKnown(found, known, step.name);
    std::ostringstream unexpected;
    // Each finding is followed by the line that would list it, with long digit runs already made
    // into stars.
    for (const auto& v : c.unexpected)
      unexpected << describe(v) << "\n    list line: " << listLine(v, step.name) << "\n";
    EXPECT_TRUE(c.unexpected.empty())
        << "durability rules broken (not in tests/durability/known_violations.txt):\n"
        << unexpected.str();
    std::ostringstream gone;
    for (const auto& k : c.gone)
      gone << "  line " << k.line << ": " << k.rule << "  " << k.scenario << "  " << k.path << "\n";
    EXPECT_TRUE(c.gone.empty())
        << "no longer found: remove these lines from tests/durability/known_violations.txt\n"
        << gone.str();
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Durability, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
}  // namespace korva::durability
