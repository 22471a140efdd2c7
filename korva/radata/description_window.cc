#include "korva/radata/description_window.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace korva::radata {
namespace {

constexpr platform::OpenMode kCompatibility{platform::Access::kReadWrite, platform::Share::kCompatibility};
constexpr platform::OpenMode kHeld{platform::Access::kRead, platform::Share::kDenyNone};

}  // namespace

DescriptionWindow::DescriptionWindow(platform::FileSystem& files) : files_(files), buffer_(kSize) {}

bool DescriptionWindow::load(std::string_view path, std::uint32_t p) {
  // The window's own deny-none open would fail the test.
  held_.reset();
  auto opened = files_.open(path, kCompatibility);
  if (!opened) return false;
  if (path_ != path) path_ = std::string(path);
  fill(*opened.value(), p);
  opened.value()->close().orThrow("radata/description_window:close-in-load");
  return true;
}

bool DescriptionWindow::holdOpen() {
  auto opened = files_.open(path_, kHeld);
  if (!opened) return false;
  held_ = std::move(opened.value());
  return true;
}

void DescriptionWindow::release() { held_.reset(); }

bool DescriptionWindow::reload(std::uint32_t p) {
  if (!held_) return load(path_, p);
  fill(*held_, p);
  return true;
}

void DescriptionWindow::fill(platform::File& file, std::uint32_t p) {
  file.seek(p).orThrow("radata/description_window:seek-in-fill");
  std::size_t got = 0;
  while (got < buffer_.size()) {
    const std::size_t n =
        file.read(std::span(buffer_).subspan(got)).orThrow("radata/description_window:read-in-fill");
    if (n == 0) break;
    got += n;
  }
  bytesRead_ = got;
  // The last zero byte of what was read (most often a few bytes before its end).
  std::size_t last = got;
  while (last > 0 && buffer_[last - 1] != 0) --last;
  if (last == 0) {
    // No zero byte: nothing there, or a description longer than the window.
    valid_ = false;
    end_ = p;
    length_ = 0;
    return;
  }
  const auto k = static_cast<std::uint32_t>(last - 1);
  valid_ = true;
  end_ = p + k;
  length_ = k;
}

DescriptionWindow::Status DescriptionWindow::read(std::uint32_t d, std::vector<std::uint8_t>& out) {
  std::span<const std::uint8_t> bytes;
  const Status status = view(d, bytes);
  out.assign(bytes.begin(), bytes.end());
  return status;
}

DescriptionWindow::Status DescriptionWindow::view(std::uint32_t d, std::span<const std::uint8_t>& out) {
  out = {};
  if (!covers(d)) {
    if (!reload(d)) return Status::kUnavailable;
    if (!valid_) {
      if (bytesRead_ == 0) return Status::kPastEnd;
      return viewLong(d, out);
    }
  }
  // The window ends with a zero byte, so the search always finds one.
  const std::size_t start = d - (end_ - length_);
  const std::uint8_t* first = buffer_.data() + start;
  const auto* zero = static_cast<const std::uint8_t*>(std::memchr(first, 0, length_ + 1 - start));
  out = std::span<const std::uint8_t>(first, static_cast<std::size_t>(zero - first));
  return Status::kOk;
}

DescriptionWindow::Status DescriptionWindow::viewLong(std::uint32_t d, std::span<const std::uint8_t>& out) {
  // One byte more than the window tells a description of exactly kSize
  // bytes (its zero byte next) from one that runs on.
  std::unique_ptr<platform::File> opened;
  if (!held_) {
    auto reopened = files_.open(path_, kCompatibility);
    if (!reopened) return Status::kUnavailable;
    opened = std::move(reopened.value());
  }
  platform::File& file = held_ ? *held_ : *opened;
  file.seek(d).orThrow("radata/description_window:seek-in-view-long");
  long_.resize(kSize + 1);
  std::size_t got = 0;
  while (got < long_.size()) {
    const std::size_t n =
        file.read(std::span(long_).subspan(got)).orThrow("radata/description_window:read-in-view-long");
    if (n == 0) break;
    got += n;
  }
  if (opened) opened->close().orThrow("radata/description_window:close-in-view-long");
  const auto* zero = static_cast<const std::uint8_t*>(std::memchr(long_.data(), 0, got));
  if (zero == nullptr && got > kSize) {
    out = std::span<const std::uint8_t>(long_).first(kSize);
    return Status::kCut;
  }
  out =
      std::span<const std::uint8_t>(long_).first(zero ? static_cast<std::size_t>(zero - long_.data()) : got);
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
    std::span<const std::uint8_t> bytes;
    const Status status = view(d, bytes);
    if (status != Status::kOk && status != Status::kCut) return;
    listingLine(bytes.data(), std::min<std::size_t>(bytes.size(), kListingLook), line);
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
  // Carriage returns drop out, line feeds become blanks; the bytes before
  // the first of either go as they are.
  std::size_t plain = count;
  if (const void* cr = std::memchr(bytes, 13, plain))
    plain = static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr) - bytes);
  if (const void* lf = std::memchr(bytes, 10, plain))
    plain = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - bytes);
  if (plain == count || plain >= kListingLine) {
    line.assign(reinterpret_cast<const char*>(bytes), std::min(plain, kListingLine));
    return;
  }
  std::array<char, kListingLook> text;
  std::memcpy(text.data(), bytes, plain);
  std::size_t n = plain;
  for (std::size_t i = plain; i < count; ++i) {
    const std::uint8_t c = bytes[i];
    text[n] = c == 10 ? ' ' : static_cast<char>(c);
    n += c != 13 ? 1 : 0;
  }
  line.assign(text.data(), std::min(n, kListingLine));
}

}  // namespace korva::radata
