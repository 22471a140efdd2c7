/*
 * Byte-string helpers that share no state and need no order of calls. Trimming and padding find
 * positions in the view and copy just the part they keep. Numbers reach twoDigits through its text
 * form, and replaceExtension alone deals with path separators.
 */
#include "common/text.h"

#include <algorithm>

namespace korva {

std::string upperCase(std::string_view s) {
  std::string out(s);
  for (char& ch : out) {
    // Bytes above 0x7F fail this test whether char is signed or not, so accented letters pass
    // through.
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return out;
}

std::string trimLeft(std::string_view s, char c) {
  const std::size_t first = s.find_first_not_of(c);
  // An empty text or one made wholly of c gives npos, which substr would reject with an exception.
  return first == std::string_view::npos ? std::string() : std::string(s.substr(first));
}

std::string trimRight(std::string_view s, char c) {
  const std::size_t last = s.find_last_not_of(c);
  return last == std::string_view::npos ? std::string() : std::string(s.substr(0, last + 1));
}

std::string padRight(std::string_view s, char c, std::size_t w) {
  std::string out(s.substr(0, std::min(s.size(), w)));
  // The cut above keeps out.size() at most w, so the subtraction cannot wrap.
  out.append(w - out.size(), c);
  return out;
}

std::string padLeft(std::string_view s, char c, std::size_t w) {
  const std::string_view kept = s.substr(0, std::min(s.size(), w));
  std::string out(w - kept.size(), c);
  out.append(kept);
  return out;
}

std::string repeatChar(char c, std::size_t n) { return std::string(n, c); }

std::string centreText(std::string_view s) {
  if (s.size() >= 70) return std::string(s);
  // Five characters get (75 - 5) / 2 = 35 blanks.
  return std::string((75 - s.size()) / 2, ' ') + std::string(s);
}

std::string twoDigits(std::string_view s) { return s.size() == 1 ? "0" + std::string(s) : std::string(s); }

std::string twoDigits(unsigned value) { return twoDigits(std::to_string(value)); }

std::string replaceExtension(std::string_view path, std::string_view newExtension) {
  const std::size_t separator = path.find_last_of("\\/:");
  // A path ending in a separator puts nameStart at its size, so the extension follows the
  // separator.
  const std::size_t nameStart = separator == std::string_view::npos ? 0 : separator + 1;
  // A leading dot belongs to the name (a host file such as ".korva").
  const std::size_t dot = nameStart < path.size() ? path.find('.', nameStart + 1) : std::string_view::npos;
  std::string out(path.substr(0, dot == std::string_view::npos ? path.size() : dot));
  out.append(newExtension);
  return out;
}

}  // namespace korva
