// The import command: one conversion as the user or a parent application sees it, free of any
// toolkit. The dialog and the console driver supply the window-side actions.
#pragma once

#include <cstddef>
#include <cstdint>

class ProgressSink;

/// The icon of a message box.
enum class MessageIcon { kExclamation, kError };

/// The window-side actions of the import command, in the order the command calls them.
class ImportHost {
public:
  /// The sink that receives the import's progress.
  virtual ProgressSink *GetProgressSink() = 0;
  /// Shows a modal message box with an OK button, owned by the dialog.
  virtual void ShowMessage(const char *text, const char *caption, MessageIcon icon) = 0;
  /// Sets the progress bar's range to 0 to 100.
  virtual void SetProgressRange() = 0;
  /// Sets the progress display's last shown percentage to 0.
  virtual void ResetLastPercentage() = 0;
  /// Returns the bar to 0 and the percentage text to "%".
  virtual void ResetProgress() = 0;
  /// Ends the dialog's modal loop with `result`; the dialog closes once the command has returned.
  virtual void EndDialog(int result) = 0;
  /// Finds a top-level window of class `windowClass` and, when there is one, sends it
  /// synchronously the copy-data record (`dataWord`, `size` bytes of `data`).
  virtual void NotifyParent(const char *windowClass, uint32_t dataWord, const char *data,
                            uint32_t size) = 0;

protected:
  ~ImportHost() = default;
};

/// Reads the per-user profile.
class ProfileSource {
public:
  /// Copies the string `section`/`name` into `out` (capacity bytes, zero-terminated); a missing
  /// value, or one that does not fit, reads as empty.
  virtual void ReadProfileString(const char *section, const char *name, char *out,
                                 size_t capacity) = 0;

protected:
  ~ProfileSource() = default;
};

/// How one press of Import ended.
enum class ImportOutcome {
  kIgnored,           ///< the command had acted before in this run
  kNoInput,           ///< the input path was empty
  kPoolLayoutFailed,  ///< code 27 recorded, nothing shown
  kImportFailed,      ///< a stage of the import failed
  kExportFailed,      ///< the import succeeded, the export did not
  kExported,          ///< the ".vek7q" file was written
};

/// The fixed text of the missing-input notice and its caption.
extern const char kNoInputNotice[];
extern const char kNoInputCaption[];
/// The data of the parent notification, without a terminating zero.
extern const char kParentGreeting[];
constexpr uint32_t kParentGreetingSize = 12;

/// Runs the import command once per process: the one-import guard, the empty-input notice, the
/// pool layout, the import of the input path, its failure messages, the export to the written output
/// path, the silent run's empty file, the progress reset and, in automatic mode, the end of the dialog
/// and the parent notification. Reads the input path buffer (foundation/PathBuffers.h).
ImportOutcome RunImportCommand(ImportHost *host, ProfileSource *profile, bool automatic, bool silent);

/// Formats the failure message of the current error into `out`: row 22 with `path` and the line when
/// `withLine`, row 23 with `path` otherwise. Returns `out`.
const char *FormatImportFailure(char *out, size_t capacity, const char *path, bool withLine);
