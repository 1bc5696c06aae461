// The scene builder's records: one per grouping node, Appearance, IndexedFaceSet and (CFX mode)
// IndexedLineSet, the points of the current Coordinate node, and the triangles of each corner.
#pragma once

#include <cfloat>
#include <cstdint>

#include "foundation/Matrix4f.h"
#include "foundation/MemoryPool.h"

struct NodeRecord;
struct FieldRecord;
struct ShapeRecord;
struct VertexRecord;
struct TriangleRecord;
struct MaterialExtRecord;
struct FaceSetExtRecord;
struct LineSetExtRecord;

// ---- Flags -------------------------------------------------------------------------------------

constexpr uint32_t kFaceSetCcw = 0x1;
constexpr uint32_t kFaceSetConvex = 0x2;
constexpr uint32_t kFaceSetSolid = 0x4;
constexpr uint32_t kFaceSetColorPerVertex = 0x8;
constexpr uint32_t kFaceSetNormalPerVertex = 0x10;
constexpr uint32_t kFaceSetDefaultFlags = 0x1f;  ///< every boolean field TRUE

constexpr uint32_t kLineSetColorPerVertex = 0x1;

constexpr uint32_t kMaterialRepeatS = 0x1;
constexpr uint32_t kMaterialRepeatT = 0x2;

/// Most shape ext records that one shape walk visits, counting a subtree shared through USE once
/// per path; more ends the import with code 28 instead of running without bound.
constexpr uint32_t kMaxShapeWalkVisits = 1u << 24;

// ---- Records -----------------------------------------------------------------------------------

/// One per grouping node (Anchor, Billboard, Collision, Group, LOD, Shape, Switch, Transform) and
/// one for the root record. 80 bytes; lives in a pool array (slot 20).
struct ShapeExtRecord {
  NodeRecord *node;                ///< the grouping node or the root record
  MaterialExtRecord *appearance;   ///< record of its Appearance child
  FaceSetExtRecord *faceSet;       ///< record of its IndexedFaceSet child
  LineSetExtRecord *lineSet;       ///< record of its IndexedLineSet child (CFX mode)
  NodeRecord **primitive;          ///< element of the primitive list holding its primitive child
  uint32_t childCount;             ///< number of its child records in the shape child list
  uint32_t firstChild;             ///< index of its first child in the shape child list
  ShapeRecord *shape;              ///< the shape built for its face set, the newest one
  uint8_t padding[24];
};

/// One per Appearance node, with the values of its Material, ImageTexture and TextureTransform.
/// 104 bytes, 630 to a block. Defaults are VRML97's.
struct MaterialExtRecord {
  NodeRecord *node;         ///< the Appearance node
  float ambientIntensity;   ///< 0.2
  float shininess;          ///< 0.2
  float transparency;       ///< 0
  float diffuseColor[3];    ///< 0.8 0.8 0.8
  float emissiveColor[3];   ///< 0 0 0
  float specularColor[3];   ///< 0 0 0
  const char *url;          ///< first url string after its opening quote, not terminated; null
  uint32_t urlLength;       ///< its length without the two quotes
  uint32_t flags;           ///< kMaterialRepeatS, kMaterialRepeatT; both by default
  float center[2];          ///< TextureTransform, 0 0
  float rotation;           ///< 0
  float scale[2];           ///< 1 1
  float translation[2];     ///< 0 0
};

/// One per IndexedFaceSet node; index and value fields are held as field records. 80 bytes, 819 to
/// a block.
struct FaceSetExtRecord {
  NodeRecord *node;            ///< the IndexedFaceSet node
  uint32_t flags;              ///< kFaceSet* bits; kFaceSetDefaultFlags
  float creaseAngle;           ///< 0.5
  FieldRecord *colorIndex;
  FieldRecord *coordIndex;
  FieldRecord *normalIndex;
  FieldRecord *texCoordIndex;
  FieldRecord *color;          ///< the "color" field of its Color node
  FieldRecord *coord;          ///< the "point" field of its Coordinate node
  FieldRecord *normal;         ///< the "vector" field of its Normal node
  FieldRecord *texCoord;       ///< the "point" field of its TextureCoordinate node
};

/// One per IndexedLineSet node in CFX mode. 48 bytes, 1365 to a block.
struct LineSetExtRecord {
  NodeRecord *node;         ///< the IndexedLineSet node
  uint32_t flags;           ///< kLineSetColorPerVertex; set by default
  FieldRecord *colorIndex;
  FieldRecord *coordIndex;
  FieldRecord *color;       ///< the "color" field of its Color node
  FieldRecord *coord;       ///< the "point" field of its Coordinate node
};

/// One entry of the shape walk's Transform stack: the Transform node and, once a Shape below it
/// needed them in this visit, the shape matrix and its rotation-only twin composed from the
/// outermost Transform down to this one. 136 bytes; lives in a pool array (slot 23).
struct TransformLevel {
  NodeRecord *node;
  uint32_t composed;   ///< 1 once `shape` and `rotation` hold this level's composition
  Matrix4f shape;
  Matrix4f rotation;
};

/// How much of a node the builder keeps, in a `KeptEntry`.
enum KeptState : uint32_t {
  kKeptSeen = 1,    ///< read once; nothing kept yet
  kKeptStored = 2,  ///< its elements lie in a store, from `first` on
  kKeptRefused = 3, ///< a store could not take them: read from its tokens each time
};

/// What the builder found reading one field: a value field (points, normals, colours, texture
/// coordinates) or, for the merge of a face set's used points, its coordIndex field.
struct KeptEntry {
  const void *key;        ///< the field record
  const void *partner;    ///< for a merge, the "point" field it was made with; else null
  uint32_t state;         ///< a KeptState
  uint32_t first;         ///< the first element in its store
  uint32_t count;         ///< elements in its store
  uint32_t points;        ///< for a "point" field, its number of points
};

/// A used point of a face set, in point order, and the point index of its run's head (-1 when it
/// is a head itself): what the merge of equal positions found. 8 bytes.
struct MergeLink {
  uint32_t pointIndex;
  int32_t duplicate;
};

/// One point of the current Coordinate node. 40 bytes; lives in a pool array (slot 24).
struct CoordPointRecord {
  uint8_t used;           ///< 1 when the point gets a vertex
  uint8_t named;          ///< set only while the used points of a known field are gathered
  uint32_t pointIndex;    ///< position in the "point" field, 0-based
  int32_t duplicate;      ///< point index of the first point of its run of equal positions; -1
  VertexRecord *vertex;   ///< the vertex standing for this point; null until created
  float x, y, z;          ///< the position as read, untransformed

  /// Unused, index all bits set, no duplicate, no vertex, position FLT_MAX.
  CoordPointRecord()
      : used(0), named(0), pointIndex(0xffffffffu), duplicate(-1), vertex(nullptr), x(FLT_MAX), y(FLT_MAX),
        z(FLT_MAX) {}
  CoordPointRecord(uint8_t isUsed, uint32_t index, float px, float py, float pz)
      : used(isUsed), named(0), pointIndex(index), duplicate(-1), vertex(nullptr), x(px), y(py), z(pz) {}
};

/// A used point's position and index: what the merge of equal positions sorts, so that the point
/// records themselves stay in point order. 16 bytes; lives in a pool array (slot 44).
struct PointSortKey {
  float x, y, z;
  uint32_t pointIndex;
};

/// The triangles of a corner's polygon that contain the corner's vertex: the first such triangle
/// and the last one after it (equal when only one does; both null when none does). 16 bytes.
struct CornerTrianglePair {
  TriangleRecord *first;
  TriangleRecord *second;
};

/// Orders points by x, then y, then z; at each level unequal or unordered values decide by `<`
/// (false when either is NaN), so equal positions are not before one another.
struct PointPositionLess {
  template <class Point>
  bool operator()(const Point &a, const Point &b) const {
    if (a.x != b.x || a.x != a.x || b.x != b.x) return a.x < b.x;
    if (a.y != b.y || a.y != a.y || b.y != b.y) return a.y < b.y;
    return a.z < b.z;
  }
};

/// Orders points by point index, as unsigned 32-bit numbers.
struct PointIndexLess {
  bool operator()(const CoordPointRecord &a, const CoordPointRecord &b) const {
    return a.pointIndex < b.pointIndex;
  }
};

static_assert(sizeof(ShapeExtRecord) == kShapeExtRecordSize, "slot 20 holds 80-byte records");
static_assert(sizeof(MaterialExtRecord) == 104, "630 material ext records to a block");
static_assert(sizeof(FaceSetExtRecord) == 80, "819 face-set ext records to a block");
static_assert(sizeof(LineSetExtRecord) == 48, "1365 line-set ext records to a block");
static_assert(sizeof(CoordPointRecord) == kCoordPointRecordSize, "slot 24 holds 40-byte records");
static_assert(sizeof(PointSortKey) == 16, "slot 44 holds 16-byte keys");
static_assert(sizeof(CornerTrianglePair) == 16, "4095 corner triangle pairs to a block");
