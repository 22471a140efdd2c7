// The dry run's account of one header file's records, from the file as it
// was and as the run left it: entries kept in their order with some left
// out (PACK), marks (KILLORP, XDAYS), entries put in another order (ABC),
// entries that came in (ADDMSNG), and names that occur more than once.
#include "korva/program/dry_run_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korva/radata/file_header_record.h"
#include "platform/host_file_system.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace korva::program {
namespace {

struct Record {
  std::string name;  // empty: a header line
  std::uint8_t attributes = 0;
};

std::string headerFile(const std::vector<Record>& records) {
  std::string bytes;
  for (const Record& r : records) {
    radata::FileHeaderRecord record;
    record.name.assign(r.name);
    record.attributes = r.attributes;
    const auto encoded = record.encode();
    bytes.append(encoded.begin(), encoded.end());
  }
  return bytes;
}

TEST(HeaderChanges, EachKindOfChangeAsTheRunLeftTheRecords) {
  const struct Case {
    const char* what;
    std::vector<Record> before, after;
    std::vector<std::string> lines;
  } cases[] = {
      {"packed",
       {{"A.ZIP"}, {"B.ZIP", 1}, {""}, {"C.ZIP"}, {"D.ZIP", 1}},
       {{"A.ZIP"}, {""}, {"C.ZIP"}},
       {"    removed  B.ZIP", "    removed  D.ZIP"}},
      {"marked and offline",
       {{"A.ZIP"}, {"B.ZIP"}, {"C.ZIP", 1}},
       {{"A.ZIP", 1}, {"B.ZIP", 0x20}, {"C.ZIP", 1}},
       {"    marked   A.ZIP", "    offline  B.ZIP"}},
      {"marked, one removed",
       {{"A.ZIP"}, {"B.ZIP"}, {"C.ZIP"}},
       {{"A.ZIP", 1}, {"C.ZIP"}},
       {"    marked   A.ZIP", "    removed  B.ZIP"}},
      {"sorted",
       {{"C.ZIP"}, {"A.ZIP"}, {"B.ZIP"}},
       {{"A.ZIP"}, {"B.ZIP"}, {"C.ZIP"}},
       {"    moved    C.ZIP"}},
      {"added", {{"A.ZIP"}}, {{"A.ZIP"}, {"N.ZIP"}}, {"    added    N.ZIP"}},
      {"header lines only moved", {{""}, {"A.ZIP"}}, {{"A.ZIP"}, {""}}, {}},
      {"a name twice, the first of them removed",
       {{"X.ZIP"}, {"Y.ZIP"}, {"X.ZIP", 1}},
       {{"Y.ZIP"}, {"X.ZIP", 1}},
       // Entries of one name pair in their order: the X left is the first.
       {"    moved    Y.ZIP", "    marked   X.ZIP", "    removed  X.ZIP"}},
      {"a name twice, the second removed",
       {{"X.ZIP"}, {"Y.ZIP"}, {"X.ZIP", 1}},
       {{"X.ZIP"}, {"Y.ZIP"}},
       {"    removed  X.ZIP"}},
      {"all removed", {{"A.ZIP"}, {"B.ZIP"}}, {}, {"    removed  A.ZIP", "    removed  B.ZIP"}},
  };
  test::TempDir tmp;
  platform::DriveMap drives;
  drives.map('C', tmp.path().string());
  platform::HostFileSystem files(drives);
  for (const Case& c : cases) {
    test::writeFileText(tmp / "OLD.HDR", headerFile(c.before));
    test::writeFileText(tmp / "NEW.HDR", headerFile(c.after));
    auto before = std::move(files.open("C:\\OLD.HDR")).orThrow("test:open");
    auto after = std::move(files.open("C:\\NEW.HDR")).orThrow("test:open");
    EXPECT_EQ(describeHeaderChanges(before.get(), after.get()), c.lines) << c.what;
  }
  // A file missing on one side reads as empty.
  test::writeFileText(tmp / "NEW.HDR", headerFile({{"A.ZIP"}, {""}}));
  auto after = std::move(files.open("C:\\NEW.HDR")).orThrow("test:open");
  EXPECT_EQ(describeHeaderChanges(nullptr, after.get()), std::vector<std::string>{"    added    A.ZIP"});
}

}  // namespace
}  // namespace korva::program
