#include "import/ImportCommand.h"

#include <cstdio>
#include <cstring>

#include "foundation/ErrorState.h"
#include "foundation/PathBuffers.h"
#include "foundation/PoolLayout.h"
#include "platform/RegularFile.h"
#include "vrml/SceneConverter.h"

const char kNoInputNotice[] = "There is not chosen input VRML file.";
const char kNoInputCaption[] = "Message";
const char kParentGreeting[] = "Hello Vek.7Q";

namespace {

constexpr int kRowCaption = 2;
constexpr int kRowFailureWithLine = 22;
constexpr int kRowFailure = 23;
constexpr int kCodeFileNotFound = 26;
constexpr int kCodePoolLayout = 27;
constexpr size_t kFailureCapacity = kPathCapacity + 1024;

// Acts once per process: the first press sets it before any check.
bool gImportGuard = false;

// The run's one importer. It is never freed: its containers keep their contents until the process
// ends. Held here, volatile so that the store is kept, it stays reachable for the leak checker.
CSceneConverter *volatile gImporter = nullptr;

void ShowFailure(ImportHost *host, bool withLine) {
  char message[kFailureCapacity];
  FormatImportFailure(message, sizeof message, GetImportPath(), withLine);
  host->ShowMessage(message, GetMessageText(kRowCaption), MessageIcon::kError);
}

// A path whose written output path would not fit its buffer is refused as unreadable before
// anything is opened, so that the import and its output always name the same file.
bool RunImport(ImportHost *host, CSceneConverter *converter, bool *lineFlag) {
  GetErrorState()->SetError(0, 0);
  *lineFlag = true;
  char probe[kPathCapacity];
  if (!DeriveWrittenOutputPath(probe, GetImportPath())) {
    GetErrorState()->SetError(kCodeFileNotFound, 0);
    *lineFlag = false;
    return false;
  }
  return converter->Import(lineFlag, host->GetProgressSink());
}

// The empty file is a silent run's only sign of failure to its parent; an unopenable path, or one
// that is not a regular file, is left as it is.
void WriteEmptyMarker() {
  if (GetWrittenOutputPath()[0] == '\0') return;
  FILE *marker = OpenRegularFile(GetWrittenOutputPath(), "wb");
  if (marker != nullptr) fclose(marker);
}

constexpr size_t kFormatCapacity = 128;

// The row's text with its line conversion "%d" written as "%u": lines are unsigned 32-bit numbers,
// and one at or past 2^31 is printed as the positive number it is.
const char *UnsignedLineFormat(char *out, const char *row) {
  size_t n = 0;
  bool done = false;
  for (const char *p = row; *p != '\0' && n + 2 < kFormatCapacity; ++p) {
    out[n++] = *p;
    if (!done && p[0] == '%' && p[1] == 'd') {
      out[n++] = 'u';
      ++p;
      done = true;
    }
  }
  out[n] = '\0';
  return out;
}

void NotifyParentOf(ImportHost *host, ProfileSource *profile, bool exported) {
  char windowClass[kPathCapacity];
  profile->ReadProfileString("Processes", "vek7Q", windowClass, sizeof windowClass);
  host->NotifyParent(windowClass, exported ? 0 : 1, kParentGreeting, kParentGreetingSize);
}

}  // namespace

const char *FormatImportFailure(char *out, size_t capacity, const char *path, bool withLine) {
  const char *text = nullptr;
  uint32_t line = 0;
  GetErrorState()->GetErrorText(&text, &line);
  if (withLine) {
    char format[kFormatCapacity];
    snprintf(out, capacity, UnsignedLineFormat(format, GetMessageText(kRowFailureWithLine)), path,
             line, text);
  } else {
    snprintf(out, capacity, GetMessageText(kRowFailure), path, text);
  }
  return out;
}

ImportOutcome RunImportCommand(ImportHost *host, ProfileSource *profile, bool automatic, bool silent) {
  if (gImportGuard) return ImportOutcome::kIgnored;
  gImportGuard = true;
  if (GetInputPath()[0] == '\0') {
    host->ShowMessage(kNoInputNotice, kNoInputCaption, MessageIcon::kExclamation);
    return ImportOutcome::kNoInput;
  }
  if (!PrepareMemoryPool()) {
    GetErrorState()->SetError(kCodePoolLayout, 0);
    return ImportOutcome::kPoolLayoutFailed;
  }
  host->SetProgressRange();
  CopyPath(GetImportPath(), GetInputPath());
  host->ResetLastPercentage();
  CSceneConverter *converter = new CSceneConverter();
  gImporter = converter;
  bool lineFlag = true;
  const bool imported = RunImport(host, converter, &lineFlag);
  if (!imported && !silent) ShowFailure(host, lineFlag);
  DeriveWrittenOutputPath(GetWrittenOutputPath(), GetImportPath());
  const bool exported = imported && converter->Export();
  if (silent && !exported) WriteEmptyMarker();
  if (imported && !exported && !silent) ShowFailure(host, false);
  host->ResetProgress();
  if (automatic) {
    host->EndDialog(1);
    NotifyParentOf(host, profile, exported);
  }
  if (exported) return ImportOutcome::kExported;
  return imported ? ImportOutcome::kExportFailed : ImportOutcome::kImportFailed;
}
