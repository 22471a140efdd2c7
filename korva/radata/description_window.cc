#include "korva/radata/description_window.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace korva::radata {
namespace {

constexpr platform::OpenMode kCompatibility{platform::Access::kReadWrite, platform::Share::kCompatibility};

}  // namespace

DescriptionWindow::DescriptionWindow(platform::FileSystem& files) : files_(files), buffer_(kSize) {}

bool DescriptionWindow::load(std::string_view path, std::uint32_t p) {
  auto opened = files_.open(path, kCompatibility);
  if (!opened) return false;
  path_ = std::string(path);
  platform::File& file = *opened.value();
  file.seek(p).orThrow("radata/description:seek");
  std::size_t got = 0;
  while (got < buffer_.size()) {
    const std::size_t n = file.read(std::span(buffer_).subspan(got)).orThrow("radata/description:read");
    if (n == 0) break;
    got += n;
  }
  file.close().orThrow("radata/description:close");
  bytesRead_ = got;
  const auto zero = std::find(std::make_reverse_iterator(buffer_.begin() + static_cast<std::ptrdiff_t>(got)),
                              buffer_.rend(), std::uint8_t{0});
  if (zero == buffer_.rend()) {
    // No zero byte: nothing there, or a description longer than the window.
    valid_ = false;
    end_ = p;
    length_ = 0;
    return true;
  }
  const auto k = static_cast<std::uint32_t>(std::distance(zero, buffer_.rend()) - 1);
  valid_ = true;
  end_ = p + k;
  length_ = k;
  return true;
}

DescriptionWindow::Status DescriptionWindow::read(std::uint32_t d, std::vector<std::uint8_t>& out) {
  out.clear();
  if (!covers(d)) {
    if (!load(path_, d)) return Status::kUnavailable;
    if (!valid_) {
      if (bytesRead_ == 0) return Status::kPastEnd;
      return readLong(d, out);
    }
  }
  const std::size_t start = d - (end_ - length_);
  const auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(start);
  const auto zero = std::find(first, buffer_.end(), std::uint8_t{0});
  out.assign(first, zero);
  return Status::kOk;
}

DescriptionWindow::Status DescriptionWindow::readLong(std::uint32_t d, std::vector<std::uint8_t>& out) {
  // One byte more than the window tells a description of exactly kSize
  // bytes (its zero byte next) from one that runs on.
  auto opened = files_.open(path_, kCompatibility);
  if (!opened) return Status::kUnavailable;
  platform::File& file = *opened.value();
  file.seek(d).orThrow("radata/description:seek");
  std::vector<std::uint8_t> block(kSize + 1);
  std::size_t got = 0;
  while (got < block.size()) {
    const std::size_t n = file.read(std::span(block).subspan(got)).orThrow("radata/description:read");
    if (n == 0) break;
    got += n;
  }
  file.close().orThrow("radata/description:close");
  const auto last = block.begin() + static_cast<std::ptrdiff_t>(got);
  const auto zero = std::find(block.begin(), last, std::uint8_t{0});
  if (zero == last && got > kSize) {
    out.assign(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(kSize));
    return Status::kCut;
  }
  out.assign(block.begin(), zero);
  return Status::kOk;
}

std::string DescriptionWindow::text(std::uint32_t d) {
  std::string line;
  text(d, line);
  return line;
}

void DescriptionWindow::text(std::uint32_t d, std::string& line) {
  line.clear();
  if (!covers(d)) {
    // A reload, or a description the window cannot hold.
    const Status status = read(d, scratch_);
    if (status != Status::kOk && status != Status::kCut) return;
    listingLine(scratch_.data(), std::min<std::size_t>(scratch_.size(), kListingLook), line);
    return;
  }
  // Straight from the window: only the first bytes of the description
  // matter, and the zero byte at the window's end bounds the search.
  const std::uint8_t* first = buffer_.data() + (d - (end_ - length_));
  const std::size_t within = std::min<std::size_t>(end_ - d + 1, kListingLook);
  const void* zero = std::memchr(first, 0, within);
  const std::size_t look =
      zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - first) : within;
  listingLine(first, look, line);
}

void DescriptionWindow::listingLine(const std::uint8_t* bytes, std::size_t count, std::string& line) {
  // Carriage returns drop out, line feeds become blanks.
  std::array<char, kListingLook> text;
  std::size_t n = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t c = bytes[i];
    text[n] = c == 10 ? ' ' : static_cast<char>(c);
    n += c != 13 ? 1 : 0;
  }
  line.assign(text.data(), std::min(n, kListingLine));
}

}  // namespace korva::radata
