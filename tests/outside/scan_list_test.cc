// KORVA.SCN: records of 256 bytes read once into a set, appended one at a
// time (a torn end is overwritten, never read as a path), and pruned
// through korscan.tmp and a rename, so that a run that dies at any file
// operation leaves the old list or the new one.
#include "korva/outside/scan_list.h"

#include <gtest/gtest.h>

#include "external/external_fixture.h"
#include "platform/fault_injecting_file_system.h"

namespace korva::external {
namespace {

namespace fs = std::filesystem;
using testing::ExternalFixture;
using testing::readFile;
using testing::writeFile;

std::string record(const std::string& path) {
  std::string r(256, '\0');
  r[0] = static_cast<char>(path.size());
  r.replace(1, path.size(), path);
  return r;
}

std::vector<std::string> recordsOf(const std::string& bytes) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at + 256 <= bytes.size(); at += 256)
    out.push_back(bytes.substr(at + 1, static_cast<unsigned char>(bytes[at])));
  return out;
}

TEST(ScanList, ScannableFilesAreTheSearchsFilesFromOneReadOfTheDirectory) {
  ExternalFixture f;
  const fs::path dir = f.root() / "FILES";
  fs::create_directories(dir / "SUB.DIR");
  for (const char* name : {"b.zip", "A.ZIP", "c.arj", "long-file-name.zip", "RO.ZIP"})
    writeFile(dir / name, "x");
  fs::permissions(dir / "RO.ZIP", fs::perms::owner_read | fs::perms::group_read);
  fs::create_symlink(dir / "A.ZIP", dir / "LINK.ZIP");
  fs::create_symlink(dir / "NONE.ZIP", dir / "DANGLING.ZIP");
  EXPECT_EQ(scannableFiles(f.ctx(), "C:\\FILES\\"),
            (std::vector<std::string>{"A.ZIP", "b.zip", "c.arj", "LINK.ZIP", "RO.ZIP"}));
  EXPECT_TRUE(scannableFiles(f.ctx(), "C:\\NO-SUCH\\").empty());
}

TEST(ScanList, ReadOnceAppendedRecordByRecord) {
  ExternalFixture f;
  const fs::path scn = f.root() / "RA" / "KORVA.SCN";
  ScanList empty = ScanList::load(f.ctx());
  EXPECT_EQ(empty.size(), 0u);
  empty.record(f.ctx(), "C:\\Files\\One.zip");
  EXPECT_EQ(recordsOf(readFile(scn)), std::vector<std::string>{"C:\\FILES\\ONE.ZIP"});

  // A torn record at the end is overwritten by the next one.
  writeFile(scn, readFile(scn) + std::string(77, 'Q'));
  ScanList list = ScanList::load(f.ctx());
  EXPECT_EQ(list.size(), 1u);
  EXPECT_TRUE(list.contains("c:\\files\\one.zip"));
  EXPECT_FALSE(list.contains("C:\\FILES\\TWO.ZIP"));
  list.record(f.ctx(), "C:\\FILES\\TWO.ZIP");
  list.record(f.ctx(), "C:\\FILES\\TWO.ZIP");  // once only
  EXPECT_EQ(fs::file_size(scn), 2u * 256);
  EXPECT_EQ(recordsOf(readFile(scn)), (std::vector<std::string>{"C:\\FILES\\ONE.ZIP", "C:\\FILES\\TWO.ZIP"}));
  EXPECT_TRUE(list.contains("C:\\FILES\\TWO.ZIP"));
}

TEST(ScanList, PruningKeepsTheListWholeAtEveryCrashPoint) {
  const std::vector<std::string> all{"C:\\FILES\\A.ZIP", "C:\\FILES\\GONE.ZIP", "C:\\FILES\\B.ARJ"};
  const std::vector<std::string> kept{"C:\\FILES\\A.ZIP", "C:\\FILES\\B.ARJ"};
  std::optional<ExternalFixture> f;
  int crashes = 0;
  const std::uint64_t operations = platform::sweepCrashPoints(
      [&]() -> platform::FileSystem& {
        f.emplace();
        writeFile(f->root() / "FILES" / "A.ZIP", "a");
        writeFile(f->root() / "FILES" / "B.ARJ", "b");
        std::string bytes;
        for (const auto& p : all) bytes += record(p);
        writeFile(f->root() / "RA" / "KORVA.SCN", bytes);
        return f->ctx().files();
      },
      {.run =
           [&](platform::FileSystem& crashing) {
             platform::Platform host{crashing,
                                     f->ctx().platform.console,
                                     f->ctx().platform.clock,
                                     f->ctx().platform.random,
                                     f->ctx().platform.environment,
                                     f->ctx().platform.processes,
                                     f->ctx().platform.stop};
             run::RunContext ctx(host);
             ctx.configuration = f->ctx().configuration;
             pruneScanList(ctx);
           },
       .check =
           [&](std::uint64_t crashAt) {
             const auto now = recordsOf(readFile(f->root() / "RA" / "KORVA.SCN"));
             if (crashAt == 0) {
               EXPECT_EQ(now, kept);
               return;
             }
             ++crashes;
             EXPECT_TRUE(now == all || now == kept) << "crash at " << crashAt;
           },
       .crashedWrite = platform::CrashedWrite::kFirstHalfWritten});
  EXPECT_GT(crashes, 2);
  EXPECT_GT(operations, 2u);
}

TEST(ScanList, NothingToPruneLeavesTheFileAlone) {
  ExternalFixture f;
  writeFile(f.root() / "FILES" / "A.ZIP", "a");
  writeFile(f.root() / "RA" / "KORVA.SCN", record("C:\\FILES\\A.ZIP"));
  const auto before = fs::last_write_time(f.root() / "RA" / "KORVA.SCN");
  pruneScanList(f.ctx());
  EXPECT_EQ(fs::last_write_time(f.root() / "RA" / "KORVA.SCN"), before);
  EXPECT_FALSE(fs::exists(f.root() / "RA" / "korscan.tmp"));
  // A missing list does nothing.
  fs::remove(f.root() / "RA" / "KORVA.SCN");
  pruneScanList(f.ctx());
  EXPECT_FALSE(fs::exists(f.root() / "RA" / "KORVA.SCN"));
}

}  // namespace
}  // namespace korva::external
