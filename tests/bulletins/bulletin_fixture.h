// An in-process korva run on a generated board, with helpers to put chosen
// users and listings on it and to read the bulletin pairs it writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "korva/radata/file_header_record.h"
#include "korva/radata/user_record.h"
#include "support/board_run.h"
#include "support/file_bytes.h"

namespace korva::bulletins::testing {

using korva::test::BoardRun;

struct TestUser {
  std::string name{};
  std::string handle{};
  std::int32_t uploads = 0;
  std::int32_t downloads = 0;
  std::uint16_t posts = 0;
  std::int32_t calls = 0;
  std::string location{};
};

inline radata::UserRecord makeUser(const TestUser& u, std::uint8_t fill = 0x5A) {
  radata::UserRecord r;
  r.raw.fill(fill);  // bytes the system never reads must survive untouched
  r = radata::UserRecord::decode(r.raw);
  r.name.assign(u.name);
  r.handle.assign(u.handle);
  r.location.assign(u.location);
  r.uploads = u.uploads;
  r.downloads = u.downloads;
  r.messagesPosted = u.posts;
  r.calls = u.calls;
  return r;
}

inline void writeUsers(const BoardRun& run, const std::vector<TestUser>& users) {
  std::vector<radata::UserRecord> records;
  for (const auto& u : users) records.push_back(makeUser(u));
  test::writeRecords(run.hostPath(run.board.generated().usersBbs), records);
}

// The two files of a bulletin, as bytes.
struct PairText {
  std::string plain;
  std::string colour;
};

inline PairText readPair(const BoardRun& run, std::string_view baseName) {
  const std::string base = run.board.generated().bulletinDirectory + std::string(baseName);
  return {test::readFileText(run.hostPath(base + ".asc")), test::readFileText(run.hostPath(base + ".ans"))};
}

inline bool pairExists(const BoardRun& run, std::string_view baseName) {
  const std::string base = run.board.generated().bulletinDirectory + std::string(baseName);
  return run.hostExists(base + ".asc") || run.hostExists(base + ".ans");
}

// The golden file tests/bulletins/golden/<name>.
inline std::string golden(std::string_view name) {
  return test::readFileText(std::filesystem::path(KORVA_SOURCE_DIR) / "tests/bulletins/golden" / name);
}

}  // namespace korva::bulletins::testing
