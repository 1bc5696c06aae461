#include "import/ProcessObjects.h"

#include <csignal>
#include <cstdlib>

#include "foundation/ErrorState.h"
#include "foundation/MemoryPool.h"
#include "scene/SceneModel.h"
#include "tessellator/PolygonTessellation.h"

namespace {

void TearDownSceneModel() { DestroySceneModel(); }

}  // namespace

void StartProcessObjects() {
  static bool started = false;
  if (started) return;
  started = true;
  // The pool comes first: the scene model and the tessellation holder bind to its slots.
  GetMemoryPool();
  InitSceneModel();
  atexit(TearDownSceneModel);
  InitErrorState();
  // Registers its own teardown, which then runs before the scene model's.
  InitPolygonTessellation();
}

void IgnoreFileSizeLimitSignal() { signal(SIGXFSZ, SIG_IGN); }
