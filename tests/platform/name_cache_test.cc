#include "platform/name_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace korva::platform {
namespace {

void makeFile(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

TEST(NameCache, FindsNamesInAnyCaseAndSeesAnotherProgramsChange) {
  test::TempDir dir("namecache");
  makeFile(dir / "Files.RA");
  NameCache names;
  const std::string host = dir.path().string();
  EXPECT_EQ(names.find(host, "FILES.RA"), "Files.RA");
  EXPECT_EQ(names.find(host, "USERS.BBS"), std::nullopt);

  // Made behind the cache's back, as another program would.
  makeFile(dir / "users.bbs");
  EXPECT_EQ(names.find(host, "USERS.BBS"), "users.bbs");
}

TEST(NameCache, OwnChangesToAFreshlyChangedDirectoryDoNotReadItAgainAtEveryMiss) {
  test::TempDir dir("namecache");
  for (int i = 0; i < 50; ++i) makeFile(dir / ("OLD" + std::to_string(i)));
  const std::string host = dir.path().string();
  NameCache names;
  // Read at once after the directory changed: its misses are not trusted yet.
  ASSERT_EQ(names.find(host, "NEW0"), std::nullopt);
  const std::size_t afterFirstRead = names.listingsRead();

  // A task creating names one by one, each looked up first.
  constexpr int kCreated = 200;
  for (int i = 0; i < kCreated; ++i) {
    const std::string name = "NEW" + std::to_string(i);
    ASSERT_EQ(names.find(host, name), std::nullopt) << name;
    names.beforeChange(host);
    makeFile(dir / name);
    names.noteAdded(host, name);
  }
  EXPECT_LE(names.listingsRead() - afterFirstRead, 2u);
  EXPECT_EQ(names.find(host, "new199"), "NEW199");
  EXPECT_EQ(names.find(host, "OLD7"), "OLD7");

  // A change of another program after ours is still seen once the file
  // system's clock has moved on from our last change (a change of the same
  // tick leaves the directory's time as it was).
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  makeFile(dir / "foreign");
  EXPECT_EQ(names.find(host, "FOREIGN"), "foreign");
}

}  // namespace
}  // namespace korva::platform
