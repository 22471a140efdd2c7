// The tags of the places where an unexpected failure ends a run, read from
// the product's sources: each stands at one place only, names the source
// file it stands in, has an address no other tag has, and
// docs/error-addresses.md lists them all with their addresses.
//
// After adding, renaming or removing a tag, write the list anew with
//   KORVA_WRITE_ERROR_ADDRESSES=1 build/tests/platform_tests --gtest_filter='ErrorTags.*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos_error.h"

namespace korva::platform {
namespace {

namespace fs = std::filesystem;

// The build defines KORVA_SOURCE_DIR; the tests read the source tree at run time, so it must still
// be there.
const fs::path kSource = KORVA_SOURCE_DIR;
const fs::path kList = kSource / "docs" / "error-addresses.md";
// The folders that make the programs.
const char* const kProductFolders[] = {"common",   "encoding", "korva", "korvacfg", "korvachk",
                                       "korvaupg", "platform", "tools", "tui"};

// One occurrence of a tag. A tag found twice has two of these, which is how duplicates are
// noticed.
struct Place {
  std::string file;  // below the source root
  int line = 0;
};

// The string literals of a C++ source that outside comments, with their
// line numbers.  Enough of the language for the product's sources: no raw
// strings hold a tag.
std::vector<std::pair<std::string, int>> literalsOf(const std::string& text) {
  // Each literal is kept as spelled in the source, escapes undecoded, and adjacent literals stay
  // separate entries. A tag split over two literals would therefore not be found.
  std::vector<std::pair<std::string, int>> found;
  int line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && text[i] != '\n') ++i;
      // Steps back so that the loop's own increment lands on the newline again and the line is
      // counted.
      --i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      for (i += 2; i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/'); ++i)
        if (text[i] == '\n') ++line;
      // The inner loop stops on the star; this moves to the slash and the outer increment passes
      // it. Without it the slash could be taken for the start of another comment.
      ++i;
    } else if (c == '\'') {
      // Character literals are skipped whole, since a quoted double quote would otherwise open a
      // string and shift every literal after it.
      for (++i; i < text.size() && text[i] != '\''; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '"') {
      std::string literal;
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        // A backslash is copied together with the character after it, so an escaped quote does not
        // end the literal.
        if (text[i] == '\\') literal += text[i++];
        literal += text[i];
      }
      found.emplace_back(literal, line);
    }
  }
  return found;
}

// Every literal of the product's sources that is a tag, with the places it
// stands at.
std::map<std::string, std::vector<Place>> tagsInSources() {
  std::map<std::string, std::vector<Place>> tags;
  for (const char* folder : kProductFolders) {
    // Throws if a listed folder does not exist. The tests folder is not listed, so the sample tags
    // in the tests are not counted as places.
    for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".cc" && extension != ".h")) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      for (const auto& [literal, line] : literalsOf(text.str()))
        if (ErrorTag::wellFormed(literal))
          tags[literal].push_back({fs::relative(entry.path(), kSource).generic_string(), line});
    }
  }
  return tags;
}

// Builds the complete expected text of the list file, so a change to the wording here also makes
// the file out of date until it is written anew.
std::string listText(const std::map<std::string, std::vector<Place>>& tags) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& [tag, places] : tags) rows.emplace_back(codeAddress(tag), tag);
  // Addresses are fixed-width upper-case hex, and digits sort before letters in ASCII, so text
  // order is numeric order: 381C:876A comes before 3B1F:09C2.
  std::sort(rows.begin(), rows.end());
  std::string text =
      "# Error addresses\n"
      "\n"
      "When a failure that no task expects ends a run of korva, KORVA.ERR gives\n"
      "its address (\"Address        : 3B1F:09C2\"), and the activity log and the\n"
      "console say, after the report's notice, where it happened and what was\n"
      "being done to which file:\n"
      "\n"
      "    ! Runtime error 101 at 381C:876A (run/text_file:write-in-flush-buffer): writing "
      "/srv/bbs/RA/KORVA/BULLETIN/TOPUL.$AS\n"
      "\n"
      "The part in parentheses is the place's tag, `<subsystem>/<unit>:<point>`:\n"
      "`<unit>` is the name of the source file that holds the place (without\n"
      "`.cc`), so `grep -rn '\"run/text_file:write-in-flush-buffer\"'` finds it.\n"
      "Every place has a tag of its own.  A tag handed to a helper that does\n"
      "several steps (a record stream, a file replaced whole) names that use of\n"
      "the helper; the log line says which step failed.\n"
      "\n"
      "The address is the tag's 32-bit FNV-1a hash (offset basis 2166136261,\n"
      "prime 16777619, over the tag's bytes), its high and its low 16 bits in\n"
      "upper-case hexadecimal, so that it stays the same on every build and\n"
      "every host.  A failure of the program's own (not an I/O failure) has the\n"
      "address NIL; its log line gives its description instead.\n"
      "\n"
      "The list below is checked against the sources by the tests\n"
      "(tests/platform/error_tags_test.cc), which also refuse a tag that stands\n"
      "at two places and two tags with one address.  After changing a tag,\n"
      "write it anew with\n"
      "\n"
      "    KORVA_WRITE_ERROR_ADDRESSES=1 build/tests/platform_tests --gtest_filter='ErrorTags.*'\n"
      "\n"
      "| address | tag |\n"
      "|---|---|\n";
  for (const auto& [address, tag] : rows) text += "| " + address + " | `" + tag + "` |\n";
  return text;
}

// A list that cannot be opened reads as an empty string, so the comparison fails instead of an
// exception being thrown.
std::string readList() {
  std::ifstream in(kList, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ErrorTags, TheFormIsCheckedAsTheCompilerChecksIt) {
  for (const char* good : {"run/text_file:write-in-flush-buffer", "common/whole_file:write", "a/b_2:c-3"})
    EXPECT_TRUE(ErrorTag::wellFormed(good)) << good;
  // Among the refused forms: an underscore is allowed in the unit but not in the point, hyphens in
  // the point may not lead or double, and a second colon is refused.
  for (const char* bad : {"", "run", "runner semaphore", "log marks:read", "(ARCLOG)", "run/:x", "/run:x",
                          "run/text_file:", ":write", "Run/x:y", "run/x:y_z", "run/x:y--z", "run/x:-y",
                          "run/x:y:z", "run/x y:z"})
    EXPECT_FALSE(ErrorTag::wellFormed(bad)) << bad;
}

TEST(ErrorTags, EachStandsAtOnePlaceAndNamesItsFile) {
  const auto tags = tagsInSources();
  // The sources hold a few hundred places; far fewer means the reading of
  // the sources went wrong.
  EXPECT_GT(tags.size(), 200u);
  // An entry is created only when a place is pushed into it, so places has at least one element
  // and front() is valid.
  for (const auto& [tag, places] : tags) {
    EXPECT_EQ(places.size(), 1u) << tag << " stands at " << places.size() << " places, first "
                                 << places.front().file << ":" << places.front().line;
    // For run/text_file:write-in-flush-buffer the unit is run/text_file; the part after its last
    // slash, text_file, must equal the file name without its extension, so text_file.cc and
    // text_file.h both satisfy it.
    const std::string unit = tag.substr(0, tag.find(':'));
    EXPECT_NE(unit.find('/'), std::string::npos) << tag << " names no subsystem";
    const std::string stem = fs::path(places.front().file).stem().string();
    EXPECT_EQ(unit.substr(unit.rfind('/') + 1), stem)
        << tag << " stands in " << places.front().file << ":" << places.front().line;
  }
}

TEST(ErrorTags, NoTwoShareAnAddress) {
  std::map<std::string, std::string> byAddress;
  for (const auto& [tag, places] : tagsInSources()) {
    // emplace leaves an existing entry alone and returns it, so on a collision the message can
    // name both the earlier tag and the new one.
    const auto [at, added] = byAddress.emplace(codeAddress(tag), tag);
    EXPECT_TRUE(added) << tag << " and " << at->second << " share " << at->first;
  }
}

TEST(ErrorTags, TheDocumentedListIsTheSources) {
  // Built from the sources before the file is touched, so the same text serves for writing and for
  // comparing.
  const std::string expected = listText(tagsInSources());
  if (const char* write = std::getenv("KORVA_WRITE_ERROR_ADDRESSES"); write && std::string(write) == "1") {
    // The temporary stream is closed at the end of this statement, so readList below sees the
    // finished file and a write that failed still fails the test.
    std::ofstream(kList, std::ios::binary) << expected;
  }
  // Compared as a plain condition, because EXPECT_EQ would print both whole texts on a mismatch.
  EXPECT_TRUE(readList() == expected) << "docs/error-addresses.md is out of date; write it anew with "
                                         "KORVA_WRITE_ERROR_ADDRESSES=1 build/tests/platform_tests "
                                         "--gtest_filter='ErrorTags.*'";
}

}  // namespace
}  // namespace korva::platform
