/*
 * Turns the text of a system call trace into Syscall records and takes their printed arguments
 * apart. parseTrace reads line by line, strips the leading pid, joins the two halves of an
 * interrupted call through a map keyed by pid, and hands each whole line to parseCallLine, which
 * splits it into name, arguments and result. Arguments stay as printed; decodeString and flagWords
 * interpret a single one on demand. Lines that don't fit the expected form are dropped without an
 * error.
 */
#include "durability/trace_parser.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>

namespace korva::durability {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Index of the quote that closes the string opened at `open`, or npos.
std::size_t closingQuote(std::string_view s, std::size_t open) {
  for (std::size_t i = open + 1; i < s.size(); ++i) {
    // An escaped character never closes the string: in "a\"b" the backslash steps over the inner
    // quote and the last one is found.
    if (s[i] == '\\')
      ++i;
    else if (s[i] == '"')
      return i;
  }
  return std::string_view::npos;
}

constexpr std::string_view kUnfinished = "<unfinished ...>";
constexpr std::string_view kResumedOpen = "<... ";
constexpr std::string_view kResumedClose = " resumed>";

}  // namespace

std::optional<Syscall> parseCallLine(std::string_view body) {
  body = trim(body);
  std::size_t i = 0;
  while (i < body.size() && isNameChar(body[i])) ++i;
  if (i == 0 || i >= body.size() || body[i] != '(') return std::nullopt;
  Syscall call;
  call.name = std::string(body.substr(0, i));
  call.text = std::string(body);
  std::size_t depth = 0;
  std::size_t argStart = i + 1;
  std::size_t end = std::string_view::npos;
  for (std::size_t k = i + 1; k < body.size(); ++k) {
    const char c = body[k];
    if (c == '"') {
      // Jumping to the closing quote keeps commas and brackets inside a string from splitting
      // arguments or changing the depth.
      k = closingQuote(body, k);
      if (k == std::string_view::npos) return std::nullopt;
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      if (depth > 0) --depth;
    } else if (c == ')') {
      // Only a parenthesis at depth 0 ends the arguments; in f([{G(s)}], 0) the one after s merely
      // closes G.
      if (depth == 0) {
        end = k;
        break;
      }
      --depth;
    } else if (c == ',' && depth == 0) {
      call.args.emplace_back(trim(body.substr(argStart, k - argStart)));
      argStart = k + 1;
    }
  }
  if (end == std::string_view::npos) return std::nullopt;
  const auto last = trim(body.substr(argStart, end - argStart));
  // An empty list such as getpid() gives no arguments, but after a comma even an empty last
  // argument is kept.
  if (!last.empty() || !call.args.empty()) call.args.emplace_back(last);
  std::string_view rest = trim(body.substr(end + 1));
  if (rest.size() < 2 || rest[0] != '=') return std::nullopt;
  rest = trim(rest.substr(1));
  // Cuts off what follows the number, so "-1 ENOENT (...)" leaves "-1".
  const std::string token(rest.substr(0, rest.find(' ')));
  // A call without a known result is still returned, with the defaults -1 and not ok.
  if (token == "?") return call;
  errno = 0;
  char* stop = nullptr;
  // Base 0 also accepts hexadecimal results such as 0x7f00. A value that overflows sets errno and
  // leaves the defaults in place.
  const long long value = std::strtoll(token.c_str(), &stop, 0);
  if (stop == token.c_str() || errno != 0) return call;
  call.result = value;
  call.ok = value >= 0;
  return call;
}

std::vector<Syscall> parseTrace(std::istream& in) {
  std::vector<Syscall> calls;
  std::map<int, std::string> pending;  // pid -> the first part of an unfinished call
  std::string raw;
  std::size_t lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string_view line = raw;
    std::size_t i = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    if (i == 0) continue;
    const int pid = std::atoi(std::string(line.substr(0, i)).c_str());
    std::string_view body = trim(line.substr(i));
    // Lives outside the branch below because body may view it until the end of this pass.
    std::string joined;
    if (body.starts_with(kResumedOpen)) {
      const auto close = body.find(kResumedClose);
      if (close == std::string_view::npos) continue;
      const auto first = pending.find(pid);
      if (first == pending.end()) continue;
      joined = first->second + std::string(body.substr(close + kResumedClose.size()));
      pending.erase(first);
      body = joined;
    }
    // Tested after the joining, so a resumed call that breaks off again goes back into pending
    // with all its text so far.
    if (body.ends_with(kUnfinished)) {
      std::string_view head = body.substr(0, body.size() - kUnfinished.size());
      if (head.ends_with(' ')) head.remove_suffix(1);
      pending[pid] = std::string(head);
      continue;
    }
    auto call = parseCallLine(body);
    if (!call) continue;
    call->line = lineNo;
    call->pid = pid;
    calls.push_back(std::move(*call));
  }
  return calls;
}

std::optional<std::string> decodeString(std::string_view arg) {
  if (arg.empty() || arg[0] != '"') return std::nullopt;
  const auto close = closingQuote(arg, 0);
  if (close == std::string_view::npos) return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i < close; ++i) {
    const char c = arg[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    // In range: closingQuote skipped the character after each backslash, so it lies before close.
    const char e = arg[++i];
    switch (e) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'v':
        out += '\v';
        break;
      case 'f':
        out += '\f';
        break;
      case 'a':
        out += '\a';
        break;
      case 'b':
        out += '\b';
        break;
      case 'x': {
        int value = 0;
        std::size_t digits = 0;
        // Takes two digits at most: \x414 is the byte 0x41 followed by the character 4.
        while (digits < 2 && i + 1 < close && std::isxdigit(static_cast<unsigned char>(arg[i + 1]))) {
          const char h = arg[++i];
          value = value * 16 +
                  (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
          ++digits;
        }
        out += static_cast<char>(value);
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          int value = e - '0';
          std::size_t digits = 1;
          // Takes three digits at most: \1012 is 64 + 0 + 1 = 65, followed by the character 2.
          while (digits < 3 && i + 1 < close && arg[i + 1] >= '0' && arg[i + 1] <= '7') {
            value = value * 8 + (arg[++i] - '0');
            ++digits;
          }
          out += static_cast<char>(value);
        } else {
          out += e;  // \\ and \" and anything else stand for themselves
        }
    }
  }
  return out;
}

std::vector<std::string> flagWords(std::string_view arg) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < arg.size()) {
    if (arg[i] == '"') {
      const auto close = closingQuote(arg, i);
      if (close == std::string_view::npos) break;
      i = close + 1;
      continue;
    }
    // Tested only at the start of a word. In 0xFF the scan starts at the 0 and passes the whole
    // word, so FF is not reported.
    if (std::isupper(static_cast<unsigned char>(arg[i])) || arg[i] == '_') {
      std::size_t j = i;
      while (j < arg.size() && isNameChar(arg[j])) ++j;
      words.emplace_back(arg.substr(i, j - i));
      i = j;
      continue;
    }
    while (i < arg.size() && isNameChar(arg[i])) ++i;  // a lower-case word or a number
    if (i < arg.size() && !isNameChar(arg[i])) ++i;
  }
  return words;
}

bool hasFlag(std::string_view arg, std::string_view flag) {
  // Compares whole words, so O_SYNC is not found in O_DSYNC.
  for (const auto& w : flagWords(arg))
    if (w == flag) return true;
  return false;
}

}  // namespace korva::durability
