// The parsers of outside text in the file database tasks: log lines of
// RemoteAccess and the mailer, .TIC tickets, the ticket processor's
// configuration, and the listing order of arbitrary names.  Nothing may
// crash, and every result stays within its documented bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "korva/filedb/listing_order.h"
#include "korva/filedb/ticket.h"
#include "korva/filedb/transfer_line.h"

namespace {

using namespace korva;

void check(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

filedb::LineReader readerOf(const std::vector<std::string>& lines) {
  auto at = std::make_shared<std::size_t>(0);
  return [&lines, at](std::string& line) {
    if (*at >= lines.size()) return false;
    line = lines[(*at)++];
    return true;
  };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto lines = splitLines(text);
  switch (mode % 4) {
    case 0: {  // log lines of both tasks, with the request flag carried along
      for (bool requests : {false, true}) {
        bool flag = false;
        for (const auto& line : lines) {
          filedb::updateRequestFlag(line, flag);
          if (auto sent = filedb::parseTransferLine(line, requests, flag)) {
            check(!sent->name.empty() && sent->name.size() <= 12);
            check(sent->directory.size() <= 50);
            check(sent->name.find('\\') == std::string::npos);
            (void)filedb::pathEndsWithDirectory("C:\\FILES\\UTIL\\", sent->directory);
            // The endings of a path are exactly the directories that match it.
            for (std::string_view ending : filedb::directoryEndings(line))
              check(filedb::pathEndsWithDirectory(line, ending));
          }
        }
      }
      break;
    }
    case 1: {  // a ticket and a configuration made of the same text
      const auto ticket = filedb::readTicket(readerOf(lines));
      check(ticket.areaTag.size() <= 50 && ticket.replacedName.size() <= 50);
      if (!filedb::refusalOfReplacedName(ticket.replacedName)) {
        check(ticket.replacedName.find_first_of("\\/:") == std::string::npos);
        check(ticket.replacedName.find("..") == std::string::npos);
      }
      if (auto dir = filedb::findAreaDirectory(readerOf(lines), ticket.areaTag))
        check(!dir->empty() && dir->back() == '\\');
      break;
    }
    default: {  // names, with garbage length bytes: the order is a sorted permutation
      std::vector<CountedString<12>> names;
      for (std::size_t at = 1; at + 13 <= size; at += 13) {
        names.push_back(CountedString<12>::decode(std::span(data + at, 13), 0));
      }
      const auto order = filedb::listingOrder(names);
      check(order.size() == names.size());
      std::vector<bool> seen(names.size());
      for (std::size_t k = 0; k < order.size(); ++k) {
        check(order[k] < names.size() && !seen[order[k]]);
        seen[order[k]] = true;
        if (k) check(filedb::compareNames(names[order[k - 1]], names[order[k]]) <= 0);
      }
      break;
    }
  }
  return 0;
}
