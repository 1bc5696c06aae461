// The importer object: one object that carries the whole conversion of one ".wrl" file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/BlockList.h"
#include "foundation/Matrix4f.h"
#include "foundation/PoolArray.h"
#include "foundation/Vectors.h"
#include "vrml/ProgressSink.h"

// Records of the reader (vrml/), the builders (scene/) and the tessellator. The containers below
// accept incomplete element types; every translation unit that touches a container's elements
// includes the header that defines them.
struct TokenRecord;
struct NodeRecord;
struct FieldRecord;
struct DefEntry;
struct NodeLink;
struct FieldLink;
struct MaterialExtRecord;
struct FaceSetExtRecord;
struct LineSetExtRecord;
struct ShapeExtRecord;
struct CoordPointRecord;
struct VertexRecord;
struct TriangleRecord;
struct CornerTrianglePair;
class PolygonTessellation;

/// The importer. Built after the pool layout for the import (`PrepareMemoryPool`), imported once,
/// exported at most once, never freed. Each stage's methods live in that stage's library and are
/// declared here in a section of their own.
class CSceneConverter {
public:
  /// Binds every container to the process-wide pool and clears the scene model.
  CSceneConverter();

  // ---- Import driver, header check and load (import/, vrml/) --------------------------------

  /// Runs the header check, the load, the lexer, the parser, node conversion and the geometry
  /// builder, each only when the one before succeeded. Returns true when all succeeded; on false
  /// the failing stage has recorded its code and line. `*lineFlag` is set to false when the header
  /// check or the load failed (their codes carry no line) and left as it was otherwise.
  bool Import(bool *lineFlag, ProgressSink *sink);

  /// Returns 2 accepted, 1 a VRML 1.x file (code 32 recorded), 0 refused or unreadable (26 or 31).
  int CheckHeader();

  /// Reads the whole import file into a pool buffer of slot 2, zero-terminated. Returns false with
  /// code 26 (size lookup or open failed) or 27 (no buffer, or a file too large) recorded.
  bool LoadFile();

  // ---- Lexer (vrml/) ---------------------------------------------------------------------------

  /// Turns the loaded text into the token list. Returns false with its code and line recorded.
  bool Tokenize();

  // ---- Parser and grouping passes (vrml/) ------------------------------------------------------

  /// Turns the token list into node and field records. Returns false with its code and line.
  bool Parse();

  // ---- Node conversion (scene/) ----------------------------------------------------------------

  /// Converts the parsed nodes into shape, appearance, face-set and line-set records.
  bool BuildShapes();

  // ---- Geometry builder (scene/) ---------------------------------------------------------------

  /// Walks the shape tree and fills the scene model, then runs the scene model passes.
  bool BuildGeometry();
  bool BuildFaceSetShape(ShapeExtRecord *shape, NodeRecord *shapeNode);
  bool BuildLineSegments(ShapeExtRecord *shape, NodeRecord *shapeNode);
  bool BuildGroups();

  // ---- Writer (writer/) ------------------------------------------------------------------------

  /// Writes the ".vek7q" file at the written output path from the scene model.
  bool Export();

  // ---- Fields, in the order of the importer's record ------------------------------------------

  ProgressSink *progressSink;
  BlockList<TokenRecord, 0> tokens;
  PoolArray<TokenRecord *, 6> protoNames;
  BlockList<NodeRecord, 7> nodes;
  BlockList<FieldRecord, 4> fields;
  PoolArray<NodeRecord *, 8> childList;
  PoolArray<NodeRecord *, 9> useInstances;
  PoolArray<NodeRecord *, 10> byDefList;
  PoolArray<FieldRecord *, 5> nodeFields;
  PoolArray<NodeRecord *, 11> openBraces;
  PoolArray<DefEntry, 12> defTable;
  PoolArray<NodeLink, 13> parentLinks;
  PoolArray<NodeLink, 14> useLinks;
  PoolArray<FieldLink, 15> fieldLinks;
  BlockList<MaterialExtRecord, 16> materialExts;
  BlockList<NodeRecord *, 17> primitives;
  BlockList<FaceSetExtRecord, 18> faceSetExts;
  BlockList<LineSetExtRecord, 19> lineSetExts;
  PoolArray<ShapeExtRecord, 20> shapeExts;
  PoolArray<ShapeExtRecord *, 21> shapeChildren;
  PolygonTessellation *tessellation;
  Matrix4f shapeMatrix;
  Matrix4f rotationMatrix;
  uint32_t polygonOrdinal;
  PoolArray<VertexRecord *, 22> polygonCorners;
  PoolArray<NodeRecord *, 23> transformStack;
  PoolArray<CoordPointRecord, 24> points;
  PoolArray<int, 25> polygonIndices;
  PoolArray<TriangleRecord *, 3> polygonTriangles;
  PoolArray<VertexRecord *, 26> faceSetCorners;
  BlockList<CornerTrianglePair, 27> cornerTriangles;
  BlockList<Vec2f, 28> texCoords;
  BlockList<Vec3f, 29> normals;
  BlockList<PackedColor, 30> colors;
  PoolArray<int, 31> colorIndices;

  // The I/O block: cleared as one block by the writer at the start of an export.
  FILE *file;
  uint32_t lineCounter;
  char *text;
  uint32_t textLength;
  float boundBox[6];
  uint32_t protoCount;

  // The input text stays alive until the export: the writer's BUFFER block copies pieces of it,
  // and node conversion finds its spans there through each token's byte offset.
  const char *inputText;
  uint32_t inputLength;
};
