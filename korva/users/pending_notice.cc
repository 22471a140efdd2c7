/*
 * Stores one notice as two CR LF lines, number then name, and reads it back strictly. Anything
 * that is not exactly that form is treated as damage: the reader deletes the file and reports no
 * notice, so a caller sees the same result as for a missing file. Other file errors are thrown.
 */
#include "korva/users/pending_notice.h"

#include <cctype>
#include <charconv>
#include <string_view>

#include "common/whole_file.h"
#include "korva/run/run_context.h"
#include "platform/dos_error.h"

namespace korva::users {
namespace {

constexpr std::size_t kLongestName = 255;

}  // namespace

std::optional<PendingNotice> readPendingNotice(run::RunContext& ctx, const std::string& path) {
  auto bytes = readFileWhole(ctx.files(), path);
  if (!bytes) {
    if (bytes.code() == platform::dos::kFileNotFound) return std::nullopt;
    platform::throwDosError(bytes.code(), "users/pending_notice:read-pending", "reading", path);
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  const std::size_t firstEnd = text.find("\r\n");
  const std::size_t secondEnd =
      firstEnd == std::string_view::npos ? firstEnd : text.find("\r\n", firstEnd + 2);
  PendingNotice notice;
  // The second CR LF must be the last two bytes. In "12\r\nANN\r\n" firstEnd is 2, secondEnd 7 and
  // the size 9; a cut or longer file fails.
  bool whole = secondEnd != std::string_view::npos && secondEnd + 2 == text.size();
  if (whole) {
    const std::string_view number = text.substr(0, firstEnd);
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), notice.number);
    notice.name = std::string(text.substr(firstEnd + 2, secondEnd - firstEnd - 2));
    // The end check refuses "12x", where parsing stops early; 65536 does not fit the 16-bit number
    // and sets error.
    whole = error == std::errc() && end == number.data() + number.size() && !number.empty() &&
            !notice.name.empty() && notice.name.size() <= kLongestName;
  }
  if (!whole) {
    clearPendingNotice(ctx, path);
    return std::nullopt;
  }
  return notice;
}

void writePendingNotice(run::RunContext& ctx, const std::string& path, const PendingNotice& notice) {
  // ".$UP" beside korva.ulp, ".$LP" beside korva.lcp, ".$NP" beside korva.nup.
  const std::size_t dot = path.rfind('.');
  // The first letter of the extension tells the tasks' temporaries apart; 'P' stands in when the
  // path ends in its dot.
  const char task = dot + 1 < path.size() ? static_cast<char>(std::toupper(path[dot + 1])) : 'P';
  writeFileWhole(ctx.files(), path, std::to_string(notice.number) + "\r\n" + notice.name + "\r\n",
                 std::string(".$") + task + "P", "users/pending_notice:write-pending");
}

void clearPendingNotice(run::RunContext& ctx, const std::string& path) {
  if (auto removed = ctx.files().remove(path); !removed && removed.code() != platform::dos::kFileNotFound)
    removed.orThrow("users/pending_notice:clear-pending");
}

}  // namespace korva::users
