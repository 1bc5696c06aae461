#include "platform/Profile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

char gProfilePath[kProfilePathCapacity];

// One line of the text with its blanks trimmed, as [begin, end).
struct Span {
  const char *begin;
  const char *end;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

Span Trim(Span s) {
  while (s.begin < s.end && IsBlank(s.begin[0])) ++s.begin;
  while (s.end > s.begin && IsBlank(s.end[-1])) --s.end;
  return s;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool NameEquals(Span s, const char *name) {
  const size_t length = static_cast<size_t>(s.end - s.begin);
  if (strlen(name) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (LowerAscii(s.begin[i]) != LowerAscii(name[i])) return false;
  }
  return true;
}

const char *FindChar(Span s, char c) {
  return static_cast<const char *>(memchr(s.begin, c, static_cast<size_t>(s.end - s.begin)));
}

// Reads until `size` bytes have come or the file ends early; returns the count read.
size_t ReadUpTo(int fd, char *data, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, data + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

bool CopyValue(Span value, char *out, size_t capacity) {
  const size_t length = static_cast<size_t>(value.end - value.begin);
  if (length >= capacity) return false;
  memcpy(out, value.begin, length);
  out[length] = '\0';
  return true;
}

// Looks at one trimmed line. Returns true when it is the wanted value; `inSection` follows the
// section headers met so far.
bool MatchLine(Span line, const char *section, const char *name, bool *inSection, Span *value) {
  if (line.begin == line.end || line.begin[0] == ';' || line.begin[0] == '#') return false;
  if (line.begin[0] == '[') {
    const char *close = FindChar(line, ']');
    if (close != nullptr) *inSection = NameEquals(Trim(Span{line.begin + 1, close}), section);
    return false;
  }
  if (!*inSection) return false;
  const char *equals = FindChar(line, '=');
  if (equals == nullptr || !NameEquals(Trim(Span{line.begin, equals}), name)) return false;
  *value = Trim(Span{equals + 1, line.end});
  return true;
}

// Reads the whole file into a heap buffer that the caller frees. Returns null when the file is
// missing, unreadable or not a regular file. The open does not block, so that a FIFO or a device
// at the path is refused by the test after it instead of waiting for a writer; the test runs on
// the opened file, so the file judged is the file read.
char *ReadWholeFile(const char *path, size_t *length) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  char *data = nullptr;
  struct stat status;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0) {
    const size_t size = static_cast<size_t>(status.st_size);
    data = static_cast<char *>(malloc(size + 1));
    if (data != nullptr) *length = ReadUpTo(fd, data, size);
  }
  close(fd);
  return data;
}

}  // namespace

bool SetProfileLocation(const char *folder, const char *profileName) {
  gProfilePath[0] = '\0';
  const char *config = getenv("XDG_CONFIG_HOME");
  const char *home = getenv("HOME");
  int written = -1;
  // A relative XDG_CONFIG_HOME is invalid and ignored, as an empty one is.
  if (config != nullptr && config[0] == '/') {
    written = snprintf(gProfilePath, sizeof gProfilePath, "%s/%s/%s.ini", config, folder, profileName);
  } else if (home != nullptr && home[0] != '\0') {
    written = snprintf(gProfilePath, sizeof gProfilePath, "%s/.config/%s/%s.ini", home, folder, profileName);
  }
  if (written < 0 || static_cast<size_t>(written) >= sizeof gProfilePath) {
    gProfilePath[0] = '\0';
    return false;
  }
  return true;
}

const char *GetProfilePath() { return gProfilePath; }

bool FindProfileValue(const char *text, size_t length, const char *section, const char *name, char *out,
                      size_t capacity) {
  if (capacity == 0) return false;
  out[0] = '\0';
  const char *cursor = text;
  const char *end = text + length;
  if (length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) cursor += 3;
  bool inSection = false;
  while (cursor < end) {
    const char *newline = FindChar(Span{cursor, end}, '\n');
    const char *lineEnd = newline != nullptr ? newline : end;
    Span value{};
    if (MatchLine(Trim(Span{cursor, lineEnd}), section, name, &inSection, &value)) {
      return CopyValue(value, out, capacity);
    }
    cursor = lineEnd + 1;
  }
  return false;
}

bool GetProfileString(const char *section, const char *name, char *out, size_t capacity) {
  if (capacity == 0) return false;
  out[0] = '\0';
  if (gProfilePath[0] == '\0') return false;
  size_t length = 0;
  char *text = ReadWholeFile(gProfilePath, &length);
  if (text == nullptr) return false;
  const bool found = FindProfileValue(text, length, section, name, out, capacity);
  free(text);
  return found;
}
