/*
 * Fills an area's directory with files that have no listing entry of their own and returns a
 * record of each, while adding lines for the plain notes file to the caller's listing text.
 * Archives are built by running zip, arj or jlha as child processes in a scratch directory, then
 * renamed into place one by one. The order of the calls matters, because the nested archive is
 * assembled from the results of the calls before it. Failures surface as exceptions, and the
 * scratch directory is removed only when everything has succeeded.
 */
#include "tools/upload_archives.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "tools/file_area_writer.h"

namespace korva::fixture {
namespace {

namespace fs = std::filesystem;

struct Member {
  std::string name;
  std::string content;
};

// The stream is closed before it is tested, so an error that shows only when the buffer is flushed
// also throws. The stamp comes last because a later write would change the file's time again.
void writeText(const fs::path& path, const std::string& content, std::uint32_t stamp) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
  setHostFileStamp(path, stamp);
}

// Runs an archiver in `directory` as an argument vector (no shell), its
// output discarded.
void runArchiver(const fs::path& directory, const std::vector<std::string>& args) {
  // The pointers borrow the strings in args, which must not be empty and must stay unchanged until
  // the call ends. execvp takes non-const pointers but does not alter the strings, and it needs
  // the closing null to find the end.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot start " + args[0]);
  // The child leaves through _exit, so buffered output copied from the parent is not flushed a
  // second time. A failed chdir gives 126 and a failed exec 127, both of which the parent turns
  // into an exception. Changing directory here leaves the parent's own untouched.
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(args[0] + " failed making " + args[args.size() > 2 ? 2 : 1] +
                             " (is it installed? scripts/install-deps.sh)");
}

// Makes `archive` (its extension picks the archiver) in `work` from the
// members, which are written there first; the members are removed again.
void makeArchive(const fs::path& work, const std::string& archive, const std::vector<Member>& members,
                 std::uint32_t stamp) {
  std::vector<std::string> names;
  for (const auto& m : members) {
    // A member already in the work directory is packed as it stands and its content field is
    // ignored. This is how a finished archive becomes a member of the next one.
    if (!fs::exists(work / m.name)) writeText(work / m.name, m.content, stamp);
    names.push_back(m.name);
  }
  // The name needs at least three characters and an upper-case extension: "UPA7.ARJ" gives "ARJ",
  // and anything but ZIP or ARJ goes to jlha.
  const std::string ext = archive.substr(archive.size() - 3);
  std::vector<std::string> args;
  if (ext == "ZIP")
    args = {"zip", "-q", "-X", "-D", archive};
  else if (ext == "ARJ")
    args = {"arj", "a", "-y", archive};
  else
    args = {"jlha", "aq", archive};
  args.insert(args.end(), names.begin(), names.end());
  runArchiver(work, args);
  // Names such as FILE_ID.DIZ come back with other content in later archives. If one stayed here,
  // the existence test above would pack the old text again.
  for (const auto& n : names) fs::remove(work / n);
  setHostFileStamp(work / archive, stamp);
}

}  // namespace

std::vector<UnlistedUpload> writeUnlistedUploads(std::uint32_t area, const fs::path& directory,
                                                 std::uint32_t stamp, std::string& listing) {
  // At most three digits, so "NOTES" or "PLAIN" with the number keeps within eight characters.
  // Areas 7 and 1007 both give "7" and therefore need different directories.
  const std::string n = std::to_string(area % 1000);
  const fs::path work = directory / (".korvagen-work-" + n);
  // A run that ended in an exception leaves its scratch directory behind, and zip would add to an
  // old archive found there instead of starting anew.
  fs::remove_all(work);
  fs::create_directories(work);
  std::vector<UnlistedUpload> out;
  // The scratch directory lies inside the target, so the rename normally stays on one file system,
  // which it must to succeed.
  auto moveIn = [&](const std::string& name) { fs::rename(work / name, directory / name); };

  makeArchive(work, "UPZ" + n + ".ZIP",
              {{"FILE_ID.DIZ", "Zip upload " + n + "\r\nA real ZIP archive\r\n"},
               {"README.TXT", "Read me, area " + n + "\r\n"}},
              stamp);
  moveIn("UPZ" + n + ".ZIP");
  out.push_back({"UPZ" + n + ".ZIP", "Zip upload " + n + " A real ZIP archive", false, true, true, 0});

  // Box drawing around the text, as upload descriptions come; the file's
  // name in small letters.
  makeArchive(work, "UPA" + n + ".ARJ",
              {{"file_id.diz", "\xDA\xC4\xC4 Arj upload " + n + " \xC4\xC4\xBF\r\nMade by arj\r\n"},
               {"PROGRAM.EXE", "MZ program of area " + n}},
              stamp);
  moveIn("UPA" + n + ".ARJ");
  out.push_back({"UPA" + n + ".ARJ", "Arj upload " + n + "  Made by arj", false, true, true, 0});

  makeArchive(work, "UPL" + n + ".LZH",
              {{"DESC.SDI", "Lzh upload " + n + " with DESC.SDI\r\n"}, {"DATA.DAT", "lzh data " + n}}, stamp);
  moveIn("UPL" + n + ".LZH");
  out.push_back({"UPL" + n + ".LZH", "Lzh upload " + n + " with DESC.SDI", false, true, true, 0});

  makeArchive(work, "UPS" + n + ".ZIP", {{"desc.sdi", "Zip with desc.sdi " + n + "\r\n"}, {"A.TXT", "a"}},
              stamp);
  moveIn("UPS" + n + ".ZIP");
  out.push_back({"UPS" + n + ".ZIP", "Zip with desc.sdi " + n, false, true, true, 0});

  // An archive in an archive in an archive.
  makeArchive(work, "DEEP.ZIP", {{"DEEP.TXT", "at the bottom of area " + n + "\r\n"}}, stamp);
  // DEEP.ZIP still lies in the work directory from the call above, so its empty content is never
  // written. The call packs the real archive and removes it, and INNER.ZIP goes the same way into
  // the next one.
  makeArchive(work, "INNER.ZIP", {{"FILE_ID.DIZ", "Inner archive\r\n"}, {"DEEP.ZIP", ""}}, stamp);
  makeArchive(work, "UPN" + n + ".ZIP",
              {{"FILE_ID.DIZ", "Nested upload " + n + "\r\n"}, {"INNER.ZIP", ""}, {"TOP.TXT", "top\r\n"}},
              stamp);
  moveIn("UPN" + n + ".ZIP");
  out.push_back({"UPN" + n + ".ZIP", "Nested upload " + n, false, true, true, 2});

  // Plain files: one the listing describes, one nothing describes.
  writeText(directory / ("NOTES" + n + ".TXT"), "Notes of area " + n + "\r\n", stamp);
  // Only the third line is about the notes file. The first merely mentions its name in the
  // description, the second has a name that ends in it, and the third spells it in small letters,
  // so a lookup must compare whole names without regard to case.
  listing += "OTHER" + n + ".TXT 10 06-14-96 See NOTES" + n + ".TXT for more\r\n";
  listing += "XNOTES" + n + ".TXT 10 06-14-96 Not the notes of area " + n + "\r\n";
  listing += "notes" + n + ".txt   1234 06-14-96 Sysop notes for area " + n + "\r\n";
  out.push_back({"NOTES" + n + ".TXT", "Sysop notes for area " + n, false, true, false, 0});
  writeText(directory / ("PLAIN" + n + ".DOC"), "Undescribed " + n + "\r\n", stamp);
  out.push_back({"PLAIN" + n + ".DOC", "", true, true, false, 0});

  writeText(directory / "FILES.BBS", "UPZ" + n + ".ZIP  A listing the sysop keeps by hand\r\n", stamp);
  out.push_back({"FILES.BBS", "", false, false, false, 0});
  writeText(directory / "Read me first.txt", "A long host name\r\n", stamp);
  out.push_back({"Read me first.txt", "", false, false, false, 0});

  fs::remove_all(work);
  return out;
}

}  // namespace korva::fixture
