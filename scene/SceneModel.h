// The process-wide store of converted geometry: materials, vertices, triangles and shapes in block
// lists whose records never move, the per-shape tables, the CFX line segments and buffer spans,
// and the group hierarchy. The geometry builder fills it; the writer reads it.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/BlockList.h"
#include "foundation/Matrix4f.h"
#include "foundation/PoolArray.h"
#include "foundation/Sort.h"
#include "foundation/Vectors.h"
#include "scene/GroupHierarchy.h"

struct MaterialRecord;
struct ShapeRecord;
struct TriangleRecord;
struct ShapeExtRecord;

// ---- Flags -------------------------------------------------------------------------------------

constexpr uint32_t kVertexInUse = 0x1;    ///< set at creation, never cleared
constexpr uint32_t kVertexOutlier = 0x2;  ///< its shape is an outlier: left out of the bound box

constexpr uint32_t kTriangleInUse = 0x1;     ///< set at creation, never cleared
constexpr uint32_t kTriangleTexCoords = 0x20;  ///< per-corner texture coordinates set
constexpr uint32_t kTriangleColors = 0x40;     ///< per-corner colours set
constexpr uint32_t kTriangleNormals = 0x80;    ///< per-corner normals set

constexpr uint32_t kShapeCreated = 0x81;     ///< the flags of a new shape (0x1 | 0x80)
constexpr uint32_t kShapeOutlier = 0x2;      ///< left out of the bound box and of the file
constexpr uint32_t kShapeTexCoords = 0x4;    ///< the shape has texture coordinates
constexpr uint32_t kShapeSolid = 0x10;       ///< the face set's solid field
constexpr uint32_t kShapeNormals = 0x20;     ///< the shape has normals
constexpr uint32_t kShapeColors = 0x40;      ///< the shape has colours
constexpr uint32_t kShapeNameValid = 0x100;  ///< `name` is valid for this export

constexpr uint32_t kTextureRepeatS = 0x1;
constexpr uint32_t kTextureRepeatT = 0x2;

// ---- Records -------------------------------------------------------------------------------------

/// One distinct point of a face set, in world space. 56 bytes, 1170 to a block.
struct VertexRecord {
  Vec3f position;            ///< world position; must stay the first member (the tessellator reads it)
  int32_t index;             ///< position in `SceneModel::vertices`; -1 until stored
  uint32_t flags;            ///< kVertexInUse, kVertexOutlier
  ShapeRecord *shape;        ///< owning shape
  TriangleRecord *triangle;  ///< the triangle last linked to this vertex
  Vec2f texCoord;            ///< u, v picked by coordIndex
  uint32_t color;            ///< a PackedColor; byte 3 is 1 for the vertex colours of CFX mode

  VertexRecord() = default;
  /// A vertex at `position` owned by `shape`, with the creation values: index -1, in use only.
  VertexRecord(const Vec3f &position, ShapeRecord *shape);

  bool IsOutOfUse() const { return (flags & kVertexInUse) == 0; }
};

/// One triangle of a face set. 120 bytes, 546 to a block. Texture coordinates and normals whose
/// first component is FLT_MAX are not set.
struct TriangleRecord {
  int32_t index;              ///< position in `SceneModel::triangles`; -1 until stored
  uint32_t flags;             ///< kTriangleInUse, kTriangleTexCoords, kTriangleColors, kTriangleNormals
  ShapeRecord *shape;         ///< owning shape
  VertexRecord *corners[3];   ///< the corners in the triangle's order
  Vec2f texCoords[3];         ///< per corner; FLT_MAX when not set
  Vec3f normals[3];           ///< per corner, in the face set's own space; FLT_MAX when not set
  uint32_t colors[3];         ///< per corner, PackedColor values
  uint32_t polygon;           ///< ordinal of the face set's polygon it came from

  TriangleRecord() = default;
  /// A triangle of `shape` with the creation values: index -1, in use, no corners, attributes unset.
  explicit TriangleRecord(ShapeRecord *owner)
      : index(-1), flags(kTriangleInUse), shape(owner), corners{}, colors{}, polygon(0) {
    for (int i = 0; i < 3; ++i) {
      texCoords[i].x = texCoords[i].y = FLT_MAX;
      normals[i].x = normals[i].y = normals[i].z = FLT_MAX;
    }
  }

  /// 0, 1 or 2: the first corner whose pointer is `vertex`; -1 when none is.
  int CornerOf(const VertexRecord *vertex) const {
    for (int i = 0; i < 3; ++i) {
      if (corners[i] == vertex) return i;
    }
    return -1;
  }
  /// Stores `color` at the corner of `vertex` and sets kTriangleColors; false, and nothing
  /// changed, when `vertex` is no corner.
  bool SetCornerColor(uint32_t color, const VertexRecord *vertex);
  /// As SetCornerColor for a normal; sets kTriangleNormals.
  bool SetCornerNormal(const Vec3f &normal, const VertexRecord *vertex);
  /// As SetCornerColor for a texture coordinate; sets kTriangleTexCoords.
  bool SetCornerTexCoord(const Vec2f &texCoord, const VertexRecord *vertex);
  /// Stores `color` at all three corners and sets kTriangleColors.
  void SetColors(uint32_t color);
  /// Copies each corner vertex's `texCoord` into `texCoords` and sets kTriangleTexCoords.
  void CopyVertexTexCoords();
  /// Copies each corner vertex's `color` into `colors`; sets no flag.
  void CopyVertexColors();

  bool IsOutOfUse() const { return (flags & kTriangleInUse) == 0; }
};

/// One face-set shape. 128 bytes, 511 to a block.
struct ShapeRecord {
  int32_t index;                ///< position in `SceneModel::shapes`; -1 until stored
  uint32_t flags;               ///< kShapeCreated and the kShape* bits
  ShapeExtRecord *ext;          ///< the shape ext record whose face set the shape was built from
  MaterialRecord *material;     ///< its material
  float creaseAngle;
  Matrix4f normalMatrix;        ///< rotation-only twin of the shape matrix, zero translation
  uint32_t outlierCount;        ///< vertices found beyond the outlier distance
  uint32_t vertexCount;         ///< AddVertex calls for this shape
  uint32_t triangleCount;       ///< AddTriangle calls; while building, the last triangles of the list
  uint32_t tableTriangleCount;  ///< counted by AddTriangle, recounted by BuildShapeTables
  uint32_t firstTableTriangle;  ///< first position of its triangles in `triangleTable`
  uint32_t endTableTriangle;    ///< position after its last triangle in `triangleTable`
  const char *name;             ///< the name of its group, set by the group hierarchy

  /// The creation values: index -1, flags 0x81, everything else zero or null (the normal matrix
  /// too, until shape assembly copies the rotation into it).
  ShapeRecord();
};

/// The material of one face-set shape. 104 bytes, 630 to a block.
struct MaterialRecord {
  Vec3f ambient;
  Vec3f diffuse;
  Vec3f specular;
  Vec3f emissive;
  float shininess;
  float transparency;
  const char *texture;     ///< ImageTexture url text in the kept texts, not terminated
  uint32_t textureLength;  ///< number of characters of `texture`
  uint32_t textureFlags;   ///< kTextureRepeatS, kTextureRepeatT
  Vec2f center;            ///< TextureTransform
  float rotation;
  Vec2f scale;
  Vec2f translation;

  /// The creation values: colours 0, no texture, both repeat bits, identity texture transform.
  MaterialRecord();
  /// Sets the colours, shininess, transparency and texture transform back to their creation
  /// values; the texture and its flags stay.
  void ResetValues();
};

/// A coloured line segment of an IndexedLineSet (CFX mode). 28 bytes.
struct LineSegment {
  Vec3f start;
  Vec3f end;
  PackedColor color;
};

/// A piece of the input text that the writer copies byte for byte (CFX mode). 16 bytes.
struct BufferSpan {
  const char *begin;  ///< first byte
  const char *end;    ///< the byte after the last
};

static_assert(offsetof(VertexRecord, position) == 0, "the tessellator reads the position first");
// The records hold their fields and the alignment that their order needs, nothing more: every
// byte of a record costs a megabyte per million records, and each page is touched when filled.
static_assert(sizeof(VertexRecord) == 56, "1170 vertices to a block");
static_assert(sizeof(TriangleRecord) == 120, "546 triangles to a block");
static_assert(sizeof(ShapeRecord) == 128, "511 shapes to a block");
static_assert(sizeof(MaterialRecord) == 104, "630 materials to a block");
static_assert(sizeof(LineSegment) == 28, "slot 42 holds 28-byte segments");
static_assert(sizeof(BufferSpan) == 16, "slot 43 holds 16-byte spans");

// ---- The model -----------------------------------------------------------------------------------

/// The one store of converted geometry, reached through GetSceneModel.
struct SceneModel {
  BlockList<MaterialRecord, 35> materials;         ///< one per face-set shape, creation order
  BlockList<VertexRecord, 33> vertices;            ///< every vertex, creation order
  BlockList<TriangleRecord, 32> triangles;         ///< every triangle, creation order
  BlockList<ShapeRecord, 34> shapes;               ///< one per face-set shape, creation order
  GroupHierarchy hierarchy;                        ///< the named group tree
  PoolArray<VertexRecord *, 36> vertexTable;       ///< in-use vertices grouped by shape
  PoolArray<TriangleRecord *, 37> triangleTable;   ///< in-use triangles grouped by shape
  PoolArray<LineSegment, 42> lineSegments;         ///< CFX mode: IndexedLineSet segments
  PoolArray<BufferSpan, 43> bufferSpans;           ///< CFX mode: input text to copy
};

/// The process-wide scene model, constructed on first use (after the memory pool).
SceneModel *GetSceneModel();

/// Start-up construction of the process-wide model: binds its lists and arrays to the pool and
/// constructs the group hierarchy. Does nothing when the model exists already.
void InitSceneModel();

/// Empties `model` before an import: releases the blocks of the four lists, the reservations of
/// the two tables, and empties the line segments. The group hierarchy is reset by its own stage.
void ClearSceneModel(SceneModel *model);

/// Process-exit teardown: the four arrays, the group hierarchy, then the four lists' blocks.
void DestroySceneModel();

/// Counts `v` in its shape, numbers it and stores a copy. Returns the stored record, or null when
/// no block can be added (records nothing: the caller records 28).
VertexRecord *AddVertex(SceneModel *model, const VertexRecord &v);

/// Counts `t` in its shape (triangleCount and tableTriangleCount), numbers it and stores a copy.
/// Returns the stored record, or null when no block can be added (records nothing).
TriangleRecord *AddTriangle(SceneModel *model, const TriangleRecord &t);

/// Numbers `s` by its position in `shapes` and stores a copy. Returns the stored record, or null
/// when no block can be added (records nothing).
ShapeRecord *AddShape(SceneModel *model, const ShapeRecord &s);

/// Sets `shape` of each of the triangle's corners to the triangle's shape, then `triangle` of
/// each corner to this triangle.
void LinkTriangleCorners(TriangleRecord *triangle);

/// The box of the table's vertices whose outlier flag is clear, widened by every line segment;
/// a side that nothing set is 0. Always returns true.
bool GetModelBoundBox(SceneModel *model, float min[3], float max[3]);

/// `n` unchanged when the triangle has no normals (flag 0x80 clear) or no shape; otherwise `n`
/// turned by the shape's normal matrix and normalised, (2, 2, 2) when its length is at most 1e-12.
Vec3f GetCornerNormal(const TriangleRecord *triangle, const Vec3f &n);

// ---- Conversions -------------------------------------------------------------------------------

/// `value` truncated toward zero; NaN, infinities and values outside the 32-bit range give the
/// most negative 32-bit integer.
inline int32_t TruncateToInt32(double value) {
  // The comparison is false for NaN too.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

/// `value` truncated toward zero; NaN, infinities and values outside the 64-bit range give the
/// most negative 64-bit integer.
inline int64_t TruncateToInt64(double value) {
  if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<int64_t>(value);
}

/// The 32-bit integer of a coordinate relative to `centre` and scaled so that `halfExtent` maps
/// to 32767, rounded half away from zero; 0 for every value when `halfExtent` is 0.
int32_t QuantizeCoordinate(float centre, float halfExtent, float value);

/// `value` mapped from [low, high] onto 0..255, rounded to nearest (a half rounds down); 0 when
/// low equals high. The caller keeps the low 8 bits.
int32_t ColorToByte(float low, float high, float value);

// ---- Small vector operations ------------------------------------------------------------------

// MinFloat (value, current) and MaxFloat (value, current) come from foundation/Sort.h.

/// Every component set to `value`.
inline void FillVec3(Vec3f *v, float value) { v->x = v->y = v->z = value; }
inline void FillVec2(Vec2f *v, float value) { v->x = v->y = value; }

/// a - b, component-wise.
inline Vec3f SubtractVec3(const Vec3f &a, const Vec3f &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

/// sqrt(x*x + y*y + z*z): the sum in single precision, the root in double, returned as float.
float LengthVec3(const Vec3f &v);

/// Every component divided by `s`.
inline Vec3f DivideVec3(const Vec3f &v, float s) { return {v.x / s, v.y / s, v.z / s}; }

/// Divides `v` by its length when the length is greater than 1e-12; otherwise (NaN included)
/// `v` becomes (2, 2, 2).
void NormalizeVec3(Vec3f *v);

/// True when each component differs by less than 1e-12 (difference in single precision,
/// compared in double).
inline bool NearEqualVec3(const Vec3f &a, const Vec3f &b) {
  return std::fabs(static_cast<double>(a.x - b.x)) < 1e-12 &&
         std::fabs(static_cast<double>(a.y - b.y)) < 1e-12 &&
         std::fabs(static_cast<double>(a.z - b.z)) < 1e-12;
}

/// By x, then y, then z: the first component that differs decides; unordered values compare as
/// not less.
bool LessVec3(const Vec3f &a, const Vec3f &b);

/// Every component exactly equal to `value`.
inline bool Vec3EqualsScalar(const Vec3f &v, float value) {
  return v.x == value && v.y == value && v.z == value;
}
inline bool Vec2EqualsScalar(const Vec2f &v, float value) { return v.x == value && v.y == value; }
