/*
 * Turns host errno values into DOS codes and raises the fatal error, which pairs a code with a
 * location id hashed from the caller's tag.
 */
#include "platform/dos_error.h"

#include <cerrno>
#include <cstdio>

namespace korva::platform {

std::uint16_t dosCodeFromErrno(int err) {
  // Several host errors share one DOS code, so the mapping cannot be reversed: a full disk, an
  // exceeded quota and an oversized file all become 101.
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
      // An errno not listed above still counts as a failure, 5, and never as 0.
      return dos::kAccessDenied;
  }
}

std::string codeAddress(std::string_view tag) {
  // FNV-1a: fixed constants, so an address stays the same on every build
  // and every host.
  std::uint32_t hash = 2166136261u;
  for (char c : tag) {
    // The cast stops bytes from 0x80 up from being sign-extended where char is signed, which would
    // give a different id there.
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619u;
  }
  // Four digits, a colon, four digits and the terminating zero fill these 10 bytes exactly.
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(hash >> 16),
                static_cast<unsigned>(hash & 0xFFFF));
  return text;
}

void throwDosError(std::uint16_t code, std::string_view tag, const std::string& what) {
  throw DosError(code, codeAddress(tag), what);
}

}  // namespace korva::platform
