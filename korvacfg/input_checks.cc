/*
 * Builds the validator for a CheckKind and holds the text rewrites the validators share. makeCheck
 * picks one of the classes local to this file and hands it over, owned by the caller, as a
 * tui::Validator. Its check takes the field's text by reference, may rewrite it in place and
 * returns whether it is accepted; message words a refusal. Only the directory check reaches the
 * file system, through a DirectoryProbe it borrows, so the probe must outlive that validator.
 */
#include "korvacfg/input_checks.h"

#include <algorithm>
#include <array>

#include "common/text.h"

namespace korva::editor {

std::string withoutTrailingBackslash(std::string_view text) {
  if (!text.empty() && text.back() == '\\') text.remove_suffix(1);
  return std::string(text);
}

std::string withoutExtension(std::string_view path) { return replaceExtension(path, ""); }

// The limit is tested after each digit, so value is at most high before the next multiplication
// and a long entry cannot overflow: with high 200, "2000000" is refused at its fourth digit, when
// value is 2000. Signs and spaces are refused, but leading zeros pass, so "007" counts as 7.
bool isNumberInRange(std::string_view text, unsigned low, unsigned high) {
  if (text.empty()) return false;
  unsigned long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > high) return false;  // however many digits follow
  }
  return value >= low;
}

namespace {

class ExistingDirectoryCheck : public tui::Validator {
 public:
  explicit ExistingDirectoryCheck(DirectoryProbe* probe) : probe_(probe) {}
  bool check(std::string& text) override {
    // An empty field would become a lone backslash, the root of whatever
    // drive is current; it is refused instead, left empty and not worded
    // as a missing path.
    refusedEmpty_ = text.empty();
    if (refusedEmpty_) return false;
    bool exists = false;
    if (probe_ != nullptr) {
      // "C:\RA\" is tested as "C:\RA"; "C:\" is cut to "C:" and needs the next step to become the
      // root again.
      std::string target = withoutTrailingBackslash(text);
      // A bare drive ("C:") is tested as its root directory.
      if (target.size() == 2 && target[1] == ':') target += '\\';
      exists = probe_->files.changeDirectory(target).ok();
      // The test moves the current directory, so this return runs whether or not the move worked.
      // Failing to get back throws instead of counting as a missing path.
      probe_->files.changeDirectory(probe_->startDirectory).orThrow("korvacfg/input_checks:path-check");
    }
    // A directory written with "/" already ends with a separator.
    if (text.back() != '\\' && text.back() != '/') text += '\\';
    text = upperCase(text);
    return exists;
  }
  std::string message() const override { return refusedEmpty_ ? std::string() : "Path not found"; }

 private:
  DirectoryProbe* probe_;
  bool refusedEmpty_ = false;
};

class FileNameCheck : public tui::Validator {
 public:
  explicit FileNameCheck(bool keepCase) : keepCase_(keepCase) {}
  bool check(std::string& text) override {
    if (!keepCase_) text = upperCase(text);
    text = withoutTrailingBackslash(text);
    return true;
  }

 private:
  bool keepCase_;
};

class BulletinNameCheck : public tui::Validator {
 public:
  bool check(std::string& text) override {
    // The backslash must go first: "news.asc\" becomes "news.asc", then "NEWS". The other way
    // round, the last path component would be empty and the extension would stay.
    text = upperCase(withoutExtension(withoutTrailingBackslash(text)));
    return true;
  }
};

class NotEmptyCheck : public tui::Validator {
 public:
  bool check(std::string& text) override { return !text.empty(); }
  std::string message() const override { return "This field cannot be empty"; }
};

class NumberCheck : public tui::Validator {
 public:
  explicit NumberCheck(unsigned high) : high_(high) {}
  bool check(std::string& text) override { return isNumberInRange(text, 1, high_); }
  std::string message() const override { return "Must be a number from 1 to " + std::to_string(high_); }
  bool selectOnRefusal() const override { return true; }

 private:
  unsigned high_;
};

class ArchiveTypeCheck : public tui::Validator {
 public:
  bool check(std::string& text) override {
    text = upperCase(text);
    static constexpr std::array<std::string_view, 7> kTypes = {"ARC", "ARJ", "ZIP", "LZH",
                                                               "PAK", "ZOO", "SQZ"};
    return std::find(kTypes.begin(), kTypes.end(), text) != kTypes.end();
  }
  std::string message() const override {
    return "Valid archive types are: ARC, ARJ, LZH, PAK, SQZ, ZIP, or ZOO";
  }
};

}  // namespace

// Only kExistingDirectory uses probe; with a null one that check refuses every text.
std::unique_ptr<tui::Validator> makeCheck(CheckKind kind, DirectoryProbe* probe) {
  switch (kind) {
    case CheckKind::kNone:
      return nullptr;
    case CheckKind::kExistingDirectory:
      return std::make_unique<ExistingDirectoryCheck>(probe);
    case CheckKind::kFileName:
      return std::make_unique<FileNameCheck>(false);
    case CheckKind::kProgramName:
      return std::make_unique<FileNameCheck>(true);
    case CheckKind::kBulletinName:
      return std::make_unique<BulletinNameCheck>();
    case CheckKind::kNotEmpty:
      return std::make_unique<NotEmptyCheck>();
    case CheckKind::kNumber64000:
      return std::make_unique<NumberCheck>(64000);
    case CheckKind::kNumber200:
      return std::make_unique<NumberCheck>(200);
    case CheckKind::kArchiveType:
      return std::make_unique<ArchiveTypeCheck>();
  }
  return nullptr;
}

}  // namespace korva::editor
