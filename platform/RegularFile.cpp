#include "platform/RegularFile.h"

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The open flags of an fopen mode; -1 for a mode this layer does not serve.
int OpenFlagsOf(const char *mode) {
  if (strcmp(mode, "rb") == 0) return O_RDONLY;
  if (strcmp(mode, "wb") == 0) return O_WRONLY | O_CREAT | O_TRUNC;
  if (strcmp(mode, "ab") == 0) return O_WRONLY | O_CREAT | O_APPEND;
  return -1;
}

}  // namespace

FILE *OpenRegularFile(const char *path, const char *mode) {
  const int flags = OpenFlagsOf(mode);
  if (flags < 0) return nullptr;
  // An existing entry is judged before it is opened, so that a device is never opened (or
  // truncated) at all. A path that names nothing is left to the open: it may create the file.
  struct stat entry;
  if (stat(path, &entry) == 0 ? !S_ISREG(entry.st_mode) : (flags & O_CREAT) == 0) return nullptr;
  // Without O_NONBLOCK a FIFO would hold the open until a peer came. The entry may have changed
  // since the look-up, so the opened file is judged again; only then are writes made blocking.
  const int descriptor = open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (descriptor < 0) return nullptr;
  const int status = fcntl(descriptor, F_GETFL);
  if (fstat(descriptor, &entry) != 0 || !S_ISREG(entry.st_mode) || status < 0 ||
      fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK) != 0) {
    close(descriptor);
    return nullptr;
  }
  FILE *stream = fdopen(descriptor, mode);
  if (stream == nullptr) close(descriptor);
  return stream;
}
