// vek7q-import: the dialog program. A parent application runs it with -c (automatic) or -C
// (automatic and silent) after writing "Processes"/"ImpFile" into the profile.
#include "app/dialog/MirelocantApp.h"
#include "import/ProcessObjects.h"

namespace {

// The process-wide objects, in their start-up order: the application object first, then the
// pool, the scene model, the error state and the tessellation holder. Their teardowns run at exit
// in reverse order.
CMirelocantApp gTheApp;
const bool gProcessObjectsStarted = (StartProcessObjects(), true);

}  // namespace

int main(int argc, char **argv) {
  (void)gProcessObjectsStarted;
  IgnoreFileSizeLimitSignal();
  gTheApp.SetArguments(argc, argv);
  gTheApp.InitInstance();
  // The exit status carries no import result: the parent learns it from the notification.
  return 0;
}
