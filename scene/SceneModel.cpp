/*
 * Implements the scene model's record helpers, the one process-wide model and its appends, the
 * bound box, corner normals, the integer conversions and the vector helpers. The model lives in
 * static raw storage and is built by placement new on first use. Because of that, it is destroyed
 * only when DestroySceneModel is called. Each append numbers a record by the list size taken just
 * before the push, so a record's index is its position in its list.
 */
#include "scene/SceneModel.h"

#include <cmath>
#include <cstring>
#include <new>

// ---- Records -----------------------------------------------------------------------------------

VertexRecord::VertexRecord(const Vec3f &where, ShapeRecord *owner)
    : position(where), index(-1), flags(kVertexInUse), shape(owner), triangle(nullptr),
      texCoord{0.0f, 0.0f}, color(0) {}

// CornerOf returns the first matching corner, so a triangle that lists the same vertex twice gets
// the colour at the lower corner only; the same holds for the normal and texture setters below.
bool TriangleRecord::SetCornerColor(uint32_t color, const VertexRecord *vertex) {
  const int corner = CornerOf(vertex);
  if (corner < 0) return false;
  colors[corner] = color;
  flags |= kTriangleColors;
  return true;
}

bool TriangleRecord::SetCornerNormal(const Vec3f &normal, const VertexRecord *vertex) {
  const int corner = CornerOf(vertex);
  if (corner < 0) return false;
  normals[corner] = normal;
  flags |= kTriangleNormals;
  return true;
}

bool TriangleRecord::SetCornerTexCoord(const Vec2f &texCoord, const VertexRecord *vertex) {
  const int corner = CornerOf(vertex);
  if (corner < 0) return false;
  texCoords[corner] = texCoord;
  flags |= kTriangleTexCoords;
  return true;
}

void TriangleRecord::SetColors(uint32_t color) {
  colors[0] = colors[1] = colors[2] = color;
  flags |= kTriangleColors;
}

void TriangleRecord::CopyVertexTexCoords() {
  for (int i = 0; i < 3; ++i) texCoords[i] = corners[i]->texCoord;
  flags |= kTriangleTexCoords;
}

void TriangleRecord::CopyVertexColors() {
  for (int i = 0; i < 3; ++i) colors[i] = corners[i]->color;
}

ShapeRecord::ShapeRecord()
    : index(-1), flags(kShapeCreated), ext(nullptr), material(nullptr), creaseAngle(0.0f),
      normalMatrix{}, outlierCount(0), vertexCount(0), triangleCount(0), tableTriangleCount(0),
      firstTableTriangle(0), endTableTriangle(0), name(nullptr) {}

MaterialRecord::MaterialRecord()
    : texture(nullptr), textureLength(0), textureFlags(kTextureRepeatS | kTextureRepeatT) {
  ResetValues();
}

void MaterialRecord::ResetValues() {
  FillVec3(&ambient, 0.0f);
  FillVec3(&diffuse, 0.0f);
  FillVec3(&specular, 0.0f);
  FillVec3(&emissive, 0.0f);
  shininess = 0.0f;
  transparency = 0.0f;
  FillVec2(&center, 0.0f);
  rotation = 0.0f;
  FillVec2(&scale, 1.0f);
  FillVec2(&translation, 0.0f);
}

// ---- The process-wide model --------------------------------------------------------------------

// Constructed in place on first use, so that the pool it binds to exists before it and a test
// process gets a fresh model.
alignas(SceneModel) static unsigned char sceneModelStorage[sizeof(SceneModel)];
// Init, Get and Destroy all test this flag. Repeated Init or Destroy calls do nothing, and a Get
// after Destroy builds a new model.
static bool sceneModelBuilt = false;

SceneModel *GetSceneModel() {
  if (!sceneModelBuilt) InitSceneModel();
  return reinterpret_cast<SceneModel *>(sceneModelStorage);
}

void InitSceneModel() {
  if (sceneModelBuilt) return;
  // The storage is a plain byte array, so the language never runs this object's destructor on its
  // own; only DestroySceneModel does.
  new (sceneModelStorage) SceneModel();
  sceneModelBuilt = true;
}

// bufferSpans and the hierarchy are not touched here.
void ClearSceneModel(SceneModel *model) {
  model->materials.Release();
  model->vertices.Release();
  model->triangles.Release();
  model->shapes.Release();
  model->vertexTable.Release();
  model->triangleTable.Release();
  model->lineSegments.Clear();
}

void DestroySceneModel() {
  if (!sceneModelBuilt) return;
  // Members are torn down in reverse order: the four arrays, the hierarchy, then the lists.
  reinterpret_cast<SceneModel *>(sceneModelStorage)->~SceneModel();
  sceneModelBuilt = false;
}

// ---- Appends -------------------------------------------------------------------------------------

// Each append copies the record once, straight into its list, and numbers it there; the stored
// record is the one just before the list's write point.
VertexRecord *AddVertex(SceneModel *model, const VertexRecord &v) {
  v.shape->vertexCount += 1;
  // The index is the size before the push: with five vertices stored, the new one gets index 5,
  // its position in the list.
  const int32_t index = static_cast<int32_t>(model->vertices.Size());
  if (!model->vertices.PushBack(v)) return nullptr;
  VertexRecord *stored = model->vertices.writePtr - 1;
  stored->index = index;
  return stored;
}

TriangleRecord *AddTriangle(SceneModel *model, const TriangleRecord &t) {
  t.shape->triangleCount += 1;
  t.shape->tableTriangleCount += 1;
  const int32_t index = static_cast<int32_t>(model->triangles.Size());
  if (!model->triangles.PushBack(t)) return nullptr;
  TriangleRecord *stored = model->triangles.writePtr - 1;
  stored->index = index;
  return stored;
}

ShapeRecord *AddShape(SceneModel *model, const ShapeRecord &s) {
  const int32_t index = static_cast<int32_t>(model->shapes.Size());
  if (!model->shapes.PushBack(s)) return nullptr;
  ShapeRecord *stored = model->shapes.writePtr - 1;
  stored->index = index;
  return stored;
}

void LinkTriangleCorners(TriangleRecord *triangle) {
  for (int i = 0; i < 3; ++i) triangle->corners[i]->shape = triangle->shape;
  for (int i = 0; i < 3; ++i) triangle->corners[i]->triangle = triangle;
}

// ---- Bound box and normals -----------------------------------------------------------------------

static void WidenBox(const Vec3f &p, float min[3], float max[3]) {
  const float c[3] = {p.x, p.y, p.z};
  for (int axis = 0; axis < 3; ++axis) {
    min[axis] = MinFloat(c[axis], min[axis]);
    max[axis] = MaxFloat(c[axis], max[axis]);
  }
}

bool GetModelBoundBox(SceneModel *model, float min[3], float max[3]) {
  for (int axis = 0; axis < 3; ++axis) {
    // The sentinels are the widest floats, so the first real coordinate replaces each of them.
    min[axis] = FLT_MAX;
    max[axis] = -FLT_MAX;
  }
  // Only vertices in vertexTable count, not every record in `vertices`. Outlier vertices are
  // skipped.
  for (VertexRecord **v = model->vertexTable.Begin(); v != model->vertexTable.End(); ++v) {
    if (((*v)->flags & kVertexOutlier) == 0) WidenBox((*v)->position, min, max);
  }
  // The segments are boxed on their own and merged per axis. An axis that neither vertices nor
  // segments touched keeps its sentinel and becomes 0 below; with only outliers and no segments
  // the box is (0,0,0) to (0,0,0).
  float lineMin[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
  float lineMax[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  for (LineSegment *s = model->lineSegments.Begin(); s != model->lineSegments.End(); ++s) {
    WidenBox(s->start, lineMin, lineMax);
    WidenBox(s->end, lineMin, lineMax);
  }
  for (int axis = 0; axis < 3; ++axis) {
    min[axis] = MinFloat(lineMin[axis], min[axis]);
    max[axis] = MaxFloat(lineMax[axis], max[axis]);
    if (min[axis] == FLT_MAX) min[axis] = 0.0f;
    if (max[axis] == -FLT_MAX) max[axis] = 0.0f;
  }
  return true;
}

Vec3f GetCornerNormal(const TriangleRecord *triangle, const Vec3f &n) {
  Vec3f result = n;
  if ((triangle->flags & kTriangleNormals) == 0 || triangle->shape == nullptr) return result;
  // The header gives the normal matrix zero translation, so only its rotation part turns `result`.
  TransformPoint(&result, &triangle->shape->normalMatrix);
  NormalizeVec3(&result);
  return result;
}

// ---- Conversions -------------------------------------------------------------------------------

int32_t QuantizeCoordinate(float centre, float halfExtent, float value) {
  // A zero half extent makes the scale 0, so every value maps to 0. Example: centre 10, half
  // extent 5 and value 12.5 give a scale of 6553.4 and t = 2.5 × 6553.4 ≈ 16383.5, which rounds to
  // 16384.
  const float s = halfExtent == 0.0f ? 0.0f : 32767.0f / halfExtent;
  const float t = (value - centre) * s;
  double wide = t;
  // The half is added in double, then truncated toward zero, so halves go away from zero: 2.5
  // becomes 3 and -2.5 becomes -3.
  wide = t >= 0.0f ? wide + 0.5 : wide - 0.5;
  return TruncateToInt32(wide);
}

int32_t ColorToByte(float low, float high, float value) {
  const float s = low == high ? 0.0f : 255.0f / (high - low);
  const float t = (value - low) * s;
  // Subtracting 1e-12 makes exact halves round down. With low 0 and high 1, the value 0.5 gives t
  // = 127.5 → 127, and 1 gives 255. Values outside [low, high] give results outside 0..255.
  return TruncateToInt32(static_cast<double>(t) + 0.5 - 1e-12);
}

// ---- Vectors -------------------------------------------------------------------------------------

float LengthVec3(const Vec3f &v) {
  const float sum = v.x * v.x + v.y * v.y + v.z * v.z;
  return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

void NormalizeVec3(Vec3f *v) {
  const float length = LengthVec3(*v);
  if (static_cast<double>(length) > 1e-12) {
    *v = DivideVec3(*v, length);
  } else {
    // (2, 2, 2) is not unit length, so a failed normalisation stays distinct from every real
    // direction.
    FillVec3(v, 2.0f);
  }
}

bool LessVec3(const Vec3f &a, const Vec3f &b) {
  // A NaN makes this test true and the `<` false, so the later components are never looked at:
  // (NaN, 0, 0) and (NaN, 1, 0) are each not less than the other.
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y < b.y;
  return a.z < b.z;
}
