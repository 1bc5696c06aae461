/*
 * Keeps the process-wide path buffers behind accessors and fills them only through copies that
 * check the length, leaving the target empty when a path does not fit.
 */
#include "foundation/PathBuffers.h"

#include <cstring>

namespace {
char gInputPath[kPathCapacity];
char gImportPath[kPathCapacity];
char gShownOutputPath[kPathCapacity];
char gWrittenOutputPath[kPathCapacity];
char gInputDialogFolder[kPathCapacity];
char gOutputDialogFolder[kPathCapacity];
char gOutputDialogFile[kPathCapacity];
}  // namespace

char *GetInputPath() { return gInputPath; }
char *GetImportPath() { return gImportPath; }
char *GetShownOutputPath() { return gShownOutputPath; }
char *GetWrittenOutputPath() { return gWrittenOutputPath; }
char *GetInputDialogFolder() { return gInputDialogFolder; }
char *GetOutputDialogFolder() { return gOutputDialogFolder; }
char *GetOutputDialogFile() { return gOutputDialogFile; }

bool CopyPath(char *target, const char *source) {
  // strnlen stops at kPathCapacity, so a length equal to it means no terminating zero fits.
  const size_t length = strnlen(source, kPathCapacity);
  if (length >= kPathCapacity) {
    target[0] = '\0';
    return false;
  }
  // memmove copies the zero too and allows target and source to overlap.
  memmove(target, source, length + 1);
  return true;
}

bool DeriveWrittenOutputPath(char *target, const char *importPath) {
  static const char kExtension[] = "vek7q";
  const size_t length = strnlen(importPath, kPathCapacity);
  // "a.wrl" has length 5, so 2 bytes are kept and the result is "a.vek7q".
  const size_t kept = length >= 3 ? length - 3 : length;
  // sizeof kExtension counts its terminating zero, so this checks room for the whole result.
  if (length >= kPathCapacity || kept + sizeof kExtension > kPathCapacity) {
    target[0] = '\0';
    return false;
  }
  memmove(target, importPath, kept);
  memcpy(target + kept, kExtension, sizeof kExtension);
  return true;
}
