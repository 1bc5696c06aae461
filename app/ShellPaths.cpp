/*
 * Holds the shell's path rules, none of which touch the toolkit: reading the import file from the
 * profile when the command line asks for it, filling the input and shown output paths at start-up,
 * and splitting a path into folder, file name and title for the dialogs. The helpers here find the
 * name after the last '/' and measure a title up to its extension's dot. They also copy a bounded
 * slice, and that copy ends up empty rather than cut short when the slice does not fit. Every
 * public copy below goes through them.
 */
#include "app/ShellPaths.h"

#include <cstdio>
#include <cstring>

#include "foundation/ErrorState.h"
#include "foundation/NumberParser.h"
#include "foundation/PathBuffers.h"
#include "platform/Profile.h"

namespace {

const char *FileNameOf(const char *path) {
  const char *slash = strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// Copies `length` bytes of `source` and a zero byte, or leaves `out` empty when they do not fit.
void CopyBounded(const char *source, size_t length, char *out, size_t capacity) {
  if (capacity == 0) return;
  // A slice needs `length` + 1 bytes. With capacity 4, a length of 4 does not fit, so `out` gets
  // only the zero byte.
  if (length >= capacity) length = 0;
  // memmove rather than memcpy, so `out` may overlap `source`.
  memmove(out, source, length);
  out[length] = '\0';
}

// The position of the extension's '.' in `name`, or its end when it has none.
size_t TitleLength(const char *name) {
  const char *dot = strrchr(name, '.');
  // For "a.b.wrl" this gives 3. For ".profile" the dot is the first character, so the length is
  // the whole 8.
  return dot != nullptr && dot != name ? static_cast<size_t>(dot - name) : strlen(name);
}

}  // namespace

void IniProfileSource::ReadProfileString(const char *section, const char *name, char *out,
                                         size_t capacity) {
  GetProfileString(section, name, out, capacity);
}

bool SetShellProfileLocation() {
  return SetProfileLocation(GetMessageText(kMsgRegistryKey), GetMessageText(kMsgProfileName));
}

void ScanCommandLine(int argc, const char *const *argv, ProfileSource *profile, char *importFile,
                     size_t capacity, bool *silent) {
  for (int i = 1; i < argc; ++i) {
    const char *argument = argv[i];
    // Only the second character is looked at, so an argument needs at least two characters, and
    // its first can be anything.
    if (argument == nullptr || argument[0] == '\0' || argument[1] == '\0') continue;
    if (argument[1] == 'C') *silent = true;
    if (argument[1] == 'C' || argument[1] == 'c') {
      // Each 'c' or 'C' argument reads into the same buffer again, so repeats simply read the same
      // value again.
      profile->ReadProfileString("Processes", "ImpFile", importFile, capacity);
    }
  }
}

bool InitShellPaths(const char *importFile, ProfileSource *profile) {
  profile->ReadProfileString("Settings", "ModelsPath", GetInputDialogFolder(), kPathCapacity);
  char *shown = GetShownOutputPath();
  // Both buffers are cleared on failure, so neither is left holding a path that the other lacks.
  if (!CopyPath(GetInputPath(), importFile) || !CopyPath(shown, importFile)) {
    GetInputPath()[0] = '\0';
    shown[0] = '\0';
    return false;
  }
  // An empty import file copies as empty paths, which leaves the dialog empty and manual.
  if (importFile[0] == '\0') return false;
  StripPathExtension(shown);
  // The shown path is only displayed; one that cannot take its extension is shown as it is.
  const size_t length = strlen(shown);
  // sizeof counts the zero byte, so this copies 7 bytes and needs length + 7 to fit within
  // kPathCapacity.
  if (length + sizeof ".vek7q" <= kPathCapacity) memcpy(shown + length, ".vek7q", sizeof ".vek7q");
  return true;
}

void CopyFileName(const char *path, char *out, size_t capacity) {
  const char *name = FileNameOf(path);
  CopyBounded(name, strlen(name), out, capacity);
}

void CopyFileTitle(const char *path, char *out, size_t capacity) {
  const char *name = FileNameOf(path);
  CopyBounded(name, TitleLength(name), out, capacity);
}

void CopyFolder(const char *path, char *out, size_t capacity) {
  const char *slash = strrchr(path, '/');
  if (slash == nullptr) {
    // A bare name has no folder, so the result is "".
    CopyBounded(path, 0, out, capacity);
  } else {
    // For "/a/b.wrl" the slash is at 2, giving "/a"; for "/b.wrl" the slash is the first byte,
    // which is kept, giving "/".
    CopyBounded(path, slash == path ? 1 : static_cast<size_t>(slash - path), out, capacity);
  }
}

void MakeChosenOutputText(const char *chosenPath, char *out, size_t capacity) {
  const char *name = FileNameOf(chosenPath);
  // "%.*s" prints only the title, so "/m/part.wrl" becomes "part.vek7q".
  const int written = snprintf(out, capacity, "%.*s.vek7q", static_cast<int>(TitleLength(name)), name);
  // On an error or truncation the field shows nothing rather than a partial name.
  if (written < 0 || static_cast<size_t>(written) >= capacity) CopyBounded(name, 0, out, capacity);
}

bool AppendDefaultExtension(char *path, size_t capacity, const char *extension) {
  const char *name = FileNameOf(path);
  // A path ending in '/' has an empty name and gets nothing. A name whose title stops at a '.'
  // already has an extension. ".profile" has no extension, so it becomes ".profile.wrl".
  if (name[0] == '\0' || name[TitleLength(name)] == '.') return true;
  const size_t length = strlen(path);
  const size_t extensionLength = strlen(extension);
  // The dot, the extension and the zero byte must all fit: "part" plus "wrl" needs 4 + 1 + 3 + 1 =
  // 9 bytes, so it fits a capacity of 9 but not 8.
  if (length + 1 + extensionLength >= capacity) return false;
  path[length] = '.';
  memcpy(path + length + 1, extension, extensionLength + 1);
  return true;
}
