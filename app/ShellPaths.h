// The application shell's start-up rules and path texts, free of any toolkit: the command line,
// the start-up paths and what the path fields show after a file dialog.
#pragma once

#include <cstddef>

#include "import/ImportCommand.h"

/// Reads the per-user profile file (platform/Profile.h) for the import command and the start-up.
class IniProfileSource final : public ProfileSource {
public:
  /// Copies the value into `out`; a missing value, or one that does not fit, reads as empty.
  void ReadProfileString(const char *section, const char *name, char *out, size_t capacity) override;
};

/// Names the profile after rows 6 and 7 of the message table. Returns false when no per-user
/// folder is known; every value then reads as empty.
bool SetShellProfileLocation();

/// Judges each argument after the program name (argv[1] to argv[argc - 1]) by its second
/// character: 'C' makes the run silent and then acts as 'c'; 'c' reads "Processes"/"ImpFile" into
/// `importFile` (`capacity` bytes; empty when missing or too long). Shorter and other arguments
/// are ignored. `importFile` and `*silent` are left as they were when no argument asks for them.
void ScanCommandLine(int argc, const char *const *argv, ProfileSource *profile, char *importFile,
                     size_t capacity, bool *silent);

/// Sets the shell's paths for a run: "Settings"/"ModelsPath" into the input dialog folder, and
/// `importFile` into the input path and the shown output path, the latter with its extension
/// replaced by ".vek7q". Returns true, an automatic run, when `importFile` is not empty. A file
/// whose path does not fit the buffers leaves them empty and the run manual.
bool InitShellPaths(const char *importFile, ProfileSource *profile);

/// Writes into `out` the file name of `path`, the part after its last '/'.
void CopyFileName(const char *path, char *out, size_t capacity);

/// Writes into `out` the file's title: its name without the extension (a leading '.' of the name
/// does not start an extension).
void CopyFileTitle(const char *path, char *out, size_t capacity);

/// Writes into `out` the folder of `path`: everything before its last '/' ("/" for a file at the
/// root, "" for a bare name).
void CopyFolder(const char *path, char *out, size_t capacity);

/// What the output field shows after an input file was chosen: the chosen file's title followed
/// by ".vek7q".
void MakeChosenOutputText(const char *chosenPath, char *out, size_t capacity);

/// Appends "." and `extension` to `path` (a buffer of `capacity` bytes) when its file name has no
/// extension. Returns false, leaving `path` as it was, when the result would not fit.
bool AppendDefaultExtension(char *path, size_t capacity, const char *extension);
