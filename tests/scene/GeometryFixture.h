// The scene fixture with a reset between the cases of a table, so that one test process can run
// several small imports with the same importer.
#pragma once

#include "SceneFixture.h"

class GeometryTest : public SceneTest {
protected:
  /// Empties the error state (CFX options included), the scene model and the two raw text
  /// buffers; every stage empties its own containers when it starts.
  void Fresh() {
    InitErrorState();
    ClearSceneModel(model);
    MemoryPool *pool = GetMemoryPool();
    if (PoolQuery(pool, 1, nullptr, nullptr, nullptr) != nullptr) PoolRelease(pool, 1);
    if (PoolQuery(pool, 2, nullptr, nullptr, nullptr) != nullptr) PoolFreeFileBuffer(pool);
  }
};
