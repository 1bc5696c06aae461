// The importer's constructor and its import driver. They live above the stage libraries because
// the driver calls every stage in turn.
#include "vrml/SceneConverter.h"

#include "scene/BuilderRecords.h"
#include "scene/SceneModel.h"
#include "vrml/ParseRecords.h"
#include "vrml/Tokens.h"

// Every container binds to the process-wide pool as it is built, in field order; each pool array
// takes over its slot's reservation as the pool layout left it.
CSceneConverter::CSceneConverter()
    : progressSink(nullptr), tessellation(nullptr), polygonOrdinal(0), file(nullptr), lineCounter(0),
      text(nullptr), textLength(0), boundBox(), protoCount(0), inputText(nullptr), inputLength(0) {
  ClearSceneModel(GetSceneModel());
}

bool CSceneConverter::Import(bool *lineFlag, ProgressSink *sink) {
  progressSink = sink;
  if (CheckHeader() != 2 || !LoadFile()) {
    *lineFlag = false;
    return false;
  }
  // The first stage that fails ends the import; it has recorded its own code and line.
  return Tokenize() && Parse() && BuildShapes() && BuildGeometry();
}
