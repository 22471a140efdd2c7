// Results of operations whose failure a caller may expect: a value or a DOS
// error code.  `orThrow` turns an unexpected failure into the fatal DosError.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos_error.h"

namespace korva::platform {

class [[nodiscard]] DosStatus {
 public:
  DosStatus() = default;
  DosStatus(std::uint16_t code) : code_(code) {}  // NOLINT: a code is a status
  [[nodiscard]] bool ok() const { return code_ == 0; }
  [[nodiscard]] std::uint16_t code() const { return code_; }
  explicit operator bool() const { return ok(); }
  void orThrow(std::string_view tag) const {
    if (!ok()) throwDosError(code_, tag, std::string(tag));
  }

 private:
  std::uint16_t code_ = 0;
};

template <class T>
class [[nodiscard]] DosResult {
 public:
  DosResult(T value) : value_(std::move(value)) {}     // NOLINT
  DosResult(DosStatus error) : code_(error.code()) {}  // NOLINT
  static DosResult failure(std::uint16_t code) { return DosResult(DosStatus(code)); }

  [[nodiscard]] bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  [[nodiscard]] std::uint16_t code() const { return code_; }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T& operator*() { return *value_; }
  T* operator->() { return &*value_; }
  T orThrow(std::string_view tag) && {
    if (!ok()) throwDosError(code_, tag, std::string(tag));
    return std::move(*value_);
  }

 private:
  std::optional<T> value_;
  std::uint16_t code_ = 0;
};

}  // namespace korva::platform
