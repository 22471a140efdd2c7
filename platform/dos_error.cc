/*
 * Turns host errno values into DOS codes and builds the fatal DosError. A DosError made from a tag
 * carries the hash address of that tag, so equal tags give equal addresses, and a message put
 * together from operation and path. throwDosError only copies its views into strings and throws.
 */
#include "platform/dos_error.h"

#include <cerrno>
#include <cstdio>

namespace korva::platform {

std::uint16_t dosCodeFromErrno(int err) {
  switch (err) {
    case 0:
      return dos::kOk;
    case ENOENT:
      return dos::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return dos::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY:
    case EBUSY:
      return dos::kAccessDenied;
    case EBADF:
      return dos::kInvalidHandle;
    case EINVAL:
      return dos::kInvalidAccessCode;
    case ENODEV:
    case ENXIO:
      return dos::kInvalidDrive;
    case EXDEV:
      return dos::kNotSameDevice;
    case ETXTBSY:
      return dos::kSharingViolation;
    case EAGAIN:
    case EDEADLK:
      return dos::kLockViolation;
    case EEXIST:
      return dos::kFileExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return dos::kDiskWrite;
    case EROFS:
      return dos::kWriteProtected;
    case EIO:
      return dos::kHardwareFailure;
    default:
      return dos::kAccessDenied;
  }
}

std::string codeAddress(std::string_view tag) {
  // FNV-1a: fixed constants, so an address stays the same on every build
  // and every host.
  std::uint32_t hash = 2166136261u;
  for (char c : tag) {
    // The cast keeps a byte above 127 from being sign-extended where char is signed, which would
    // change the upper bits of the hash.
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619u;
  }
  // Four digits, a colon, four digits and the closing null fill the ten bytes exactly.
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(hash >> 16),
                static_cast<unsigned>(hash & 0xFFFF));
  return text;
}

namespace {

// What the error says: the operation and the file, or the place alone.
std::string describe(ErrorTag tag, std::string_view operation, std::string_view path) {
  std::string text(operation);
  if (!path.empty()) {
    if (!text.empty()) text += ' ';
    text += path;
  }
  return text.empty() ? std::string(tag.text()) : text;
}

}  // namespace

// The base class is initialised first, so describe reads operation and path before they are moved
// into the members. Keep the moves out of the base initialiser.
DosError::DosError(std::uint16_t code, ErrorTag tag, std::string operation, std::string path)
    : std::runtime_error(describe(tag, operation, path)),
      code_(code),
      address_(codeAddress(tag.text())),
      tag_(tag.text()),
      operation_(std::move(operation)),
      path_(std::move(path)) {}

void throwDosError(std::uint16_t code, ErrorTag tag, std::string_view operation, std::string_view path) {
  throw DosError(code, tag, std::string(operation), std::string(path));
}

}  // namespace korva::platform
