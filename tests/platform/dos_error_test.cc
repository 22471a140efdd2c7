/*
 * Checks the error layer's three promises: host errno values turn into fixed DOS codes, a tag
 * turns into a repeatable segment:offset style address, and a failed result throws an error
 * carrying both. The last test compares the thrown address with codeAddress of the same tag, so it
 * relies on the second.
 */
#include "platform/dos_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <regex>
#include <set>

#include "platform/result.h"

namespace korva::platform {
namespace {

TEST(DosError, HostErrorsMapToDosCodes) {
  struct Case {
    int err;
    std::uint16_t code;
  };
  // Several host errors may share one code, as EMFILE and ENFILE both give 4, and errno 0 stays 0.
  const Case cases[] = {
      {ENOENT, 2},  {ENOTDIR, 3}, {EMFILE, 4},  {ENFILE, 4},   {EACCES, 5},
      {EPERM, 5},   {EBADF, 6},   {EXDEV, 17},  {ENOSPC, 101}, {EDQUOT, 101},
      {EROFS, 150}, {EEXIST, 80}, {EAGAIN, 33}, {EIO, 162},    {0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(dosCodeFromErrno(c.err), c.code) << "errno " << c.err;
}

TEST(DosError, CodeAddressIsStableUpperCaseHex) {
  std::string a = codeAddress("radata/file_header:read");
  EXPECT_TRUE(std::regex_match(a, std::regex("[0-9A-F]{4}:[0-9A-F]{4}"))) << a;
  EXPECT_EQ(a, codeAddress("radata/file_header:read"));
  // A fixed value: the id must not change between builds or hosts.
  EXPECT_EQ(codeAddress(""), "811C:9DC5");
  // The set drops repeats, so 200 entries mean no collision.
  std::set<std::string> distinct;
  for (int i = 0; i < 200; ++i) distinct.insert(codeAddress("tag" + std::to_string(i)));
  EXPECT_EQ(distinct.size(), 200u);
}

TEST(DosError, OrThrowCarriesCodeAndAddress) {
  DosResult<int> failed = DosResult<int>::failure(dos::kDiskWrite);
  try {
    (void)std::move(failed).orThrow("bulletins/writer:line");
    FAIL() << "no throw";
  } catch (const DosError& e) {
    EXPECT_EQ(e.code(), 101);
    EXPECT_EQ(e.address(), codeAddress("bulletins/writer:line"));
  }
  EXPECT_EQ(DosResult<int>(7).orThrow("test:x"), 7);
}

}  // namespace
}  // namespace korva::platform
