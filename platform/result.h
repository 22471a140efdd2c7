// Results of operations whose failure a caller may expect: a value or a DOS
// error code.  `orThrow` turns an unexpected failure into the fatal DosError.
//
// A failure may say what was being done to which file ("writing",
// "C:\RA\FILES.RA"): the file system's own operations name theirs, so that
// the error that ends a run can tell the sysop where.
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
  // A failure of `operation` (a literal: "writing") on `path`.
  DosStatus(std::uint16_t code, std::string_view operation, std::string_view path)
      : code_(code), operation_(operation), path_(path) {}
  [[nodiscard]] bool ok() const { return code_ == 0; }
  [[nodiscard]] std::uint16_t code() const { return code_; }
  explicit operator bool() const { return ok(); }
  // What failed, when the failure says: empty otherwise.
  [[nodiscard]] std::string_view operation() const { return operation_; }
  [[nodiscard]] const std::string& path() const { return path_; }
  // This status; a failure that does not say yet what failed says it was
  // `operation` (a literal) on `path`.
  [[nodiscard]] DosStatus named(std::string_view operation, std::string_view path) && {
    if (!ok() && operation_.empty()) {
      operation_ = operation;
      path_ = path;
    }
    return std::move(*this);
  }
  void orThrow(ErrorTag tag) const {
    if (!ok()) throwDosError(code_, tag, operation_, path_);
  }

 private:
  std::uint16_t code_ = 0;
  std::string_view operation_;
  std::string path_;
};

template <class T>
class [[nodiscard]] DosResult {
 public:
  DosResult(T value) : value_(std::move(value)) {}          // NOLINT
  DosResult(DosStatus error) : error_(std::move(error)) {}  // NOLINT
  static DosResult failure(std::uint16_t code) { return DosResult(DosStatus(code)); }

  [[nodiscard]] bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  [[nodiscard]] std::uint16_t code() const { return error_.code(); }
  // The failure with what it says of itself (a success when ok()).
  [[nodiscard]] const DosStatus& status() const { return error_; }
  [[nodiscard]] DosResult named(std::string_view operation, std::string_view path) && {
    if (!ok() && error_.operation().empty()) error_ = DosStatus(error_.code(), operation, path);
    return std::move(*this);
  }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T& operator*() { return *value_; }
  T* operator->() { return &*value_; }
  T orThrow(ErrorTag tag) && {
    if (!ok()) throwDosError(error_.code(), tag, error_.operation(), error_.path());
    return std::move(*value_);
  }

 private:
  std::optional<T> value_;
  DosStatus error_;
};

}  // namespace korva::platform
