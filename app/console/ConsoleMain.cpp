// vek7q-convert: converts one ".wrl" file per process from a terminal or a script.
//
//   vek7q-convert [-q] [-s] FILE.wrl
//
// Exit status: 0 the ".vek7q" file was written, 1 it was not, 2 usage.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "foundation/PathBuffers.h"
#include "import/ImportCommand.h"
#include "import/ProcessObjects.h"
#include "import/ProgressMapping.h"
#include "vrml/ProgressSink.h"

namespace {

const char *gProgramName = "vek7q-convert";

// The process-wide objects exist before main, in their start-up order.
const bool gProcessObjectsStarted = (StartProcessObjects(), true);

// The window-side actions of the import command, on a terminal: messages go to stderr behind the
// program's name, progress only when stderr is a terminal and not turned off.
class ConsoleHost final : public ImportHost, public ProgressSink {
public:
  explicit ConsoleHost(bool showProgress) : showProgress_(showProgress), mapping_() {}

  ProgressSink *GetProgressSink() override { return this; }
  void ShowMessage(const char *text, const char *, MessageIcon) override {
    EndProgressLine();
    fprintf(stderr, "%s: %s\n", gProgramName, text);
  }
  void SetProgressRange() override {}
  void ResetLastPercentage() override { mapping_.ResetLastPercentage(); }
  void ResetProgress() override { EndProgressLine(); }
  void EndDialog(int) override {}
  void NotifyParent(const char *, uint32_t, const char *, uint32_t) override {}

  void StartProgress(uint32_t total) override { mapping_.Start(total); }
  void UpdateProgress(uint32_t phase, uint32_t value) override {
    uint32_t percentage = 0;
    if (!mapping_.Update(phase, value, &percentage, nullptr) || !showProgress_) return;
    char text[kPercentageTextCapacity];
    fprintf(stderr, "\r%s", FormatPercentage(percentage, text));
    lineOpen_ = true;
  }

private:
  void EndProgressLine() {
    if (lineOpen_) fputc('\n', stderr);
    lineOpen_ = false;
  }

  bool showProgress_;
  bool lineOpen_ = false;
  ProgressMapping mapping_;
};

// A console run has no profile: it is never automatic.
class NoProfile final : public ProfileSource {
public:
  void ReadProfileString(const char *, const char *, char *out, size_t capacity) override {
    if (capacity > 0) out[0] = '\0';
  }
};

int Usage() {
  fprintf(stderr, "usage: %s [-q] [-s] FILE.wrl\n", gProgramName);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  (void)gProcessObjectsStarted;
  IgnoreFileSizeLimitSignal();
  bool quiet = false;
  bool silent = false;
  const char *input = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-q") == 0) {
      quiet = true;
    } else if (strcmp(argv[i], "-s") == 0) {
      silent = true;
    } else if (argv[i][0] == '-' || input != nullptr) {
      return Usage();
    } else {
      input = argv[i];
    }
  }
  if (input == nullptr || input[0] == '\0') return Usage();
  if (!CopyPath(GetInputPath(), input)) {
    if (!silent) fprintf(stderr, "%s: Cannot import %s: File not found.\n", gProgramName, input);
    return 1;
  }
  ConsoleHost host(!quiet && isatty(STDERR_FILENO));
  NoProfile profile;
  const ImportOutcome outcome = RunImportCommand(&host, &profile, false, silent);
  // The dialog shows nothing for a failed pool layout; a script still learns why nothing was written.
  if (outcome == ImportOutcome::kPoolLayoutFailed && !silent) {
    char message[kPathCapacity + 1024];
    host.ShowMessage(FormatImportFailure(message, sizeof message, GetInputPath(), false), "",
                     MessageIcon::kError);
  }
  return outcome == ImportOutcome::kExported ? 0 : 1;
}
