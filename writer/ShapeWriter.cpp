// The SHAPE records: material and texture lines, the triangle corner lines, and the date line
// that ends the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "foundation/ErrorState.h"
#include "scene/SceneModel.h"
#include "vrml/SceneConverter.h"
#include "writer/MeshLayout.h"
#include "writer/OutputBuffer.h"
#include "writer/ValueEncodings.h"

const char *ShapeLayout(const ShapeRecord &shape, char *out) {
  out[0] = '\0';
  if ((shape.flags & kShapeTexCoords) != 0) strcat(out, "T2F_");
  if ((shape.flags & kShapeColors) != 0) strcat(out, "C3UB_");
  if ((shape.flags & kShapeNormals) != 0) strcat(out, "N3S_");
  strcat(out, "V3S");
  return out;
}

namespace {

// What every corner line of one shape needs.
struct CornerFormat {
  bool texCoords;
  bool colors;
  bool normals;
  bool useTextureMatrix;
  Matrix4f textureMatrix;
  QuantizationFrame frame;
};

// Writes the line "NAME v1 v2 ..." at `out`, each value as "%g" writes it, and returns the byte
// after it. Names are short keywords: a line takes at most 64 bytes.
char *FormatValuesLine(char *out, const char *name, const float *values, int count) {
  const size_t nameLength = strlen(name);
  memcpy(out, name, nameLength);
  char *end = out + nameLength;
  for (int i = 0; i < count; ++i) {
    *end++ = ' ';
    end = AppendShortFloat(end, values[i]);
  }
  *end++ = '\n';
  return end;
}

bool WriteValuesLine(OutputBuffer &out, const char *name, float value) {
  char line[64];
  const char *end = FormatValuesLine(line, name, &value, 1);
  return out.Append(line, static_cast<size_t>(end - line));
}

// A colour line is written when any component is not 0; a NaN counts as not 0.
char *FormatColorLine(char *out, const char *name, const Vec3f &c) {
  if (c.x == 0.0f && c.y == 0.0f && c.z == 0.0f) return out;
  const float values[3] = {c.x, c.y, c.z};
  return FormatValuesLine(out, name, values, 3);
}

// The colour, shininess and transparency lines: at most six lines.
constexpr size_t kMaterialLinesRoom = 6 * 64;

char *FormatMaterialLines(char *out, const MaterialRecord &m) {
  out = FormatColorLine(out, "ambient", m.ambient);
  out = FormatColorLine(out, "diffuse", m.diffuse);
  out = FormatColorLine(out, "specular", m.specular);
  out = FormatColorLine(out, "emissive", m.emissive);
  if (m.shininess != 0.0f) out = FormatValuesLine(out, "shininess", &m.shininess, 1);
  if (m.transparency != 0.0f) out = FormatValuesLine(out, "transparency", &m.transparency, 1);
  return out;
}

// The material lines of the last material written. Shapes made from one file's materials mostly
// repeat the same values, and the lines depend on the bits of those values alone.
struct MaterialTexts {
  static constexpr size_t kValueBytes = offsetof(MaterialRecord, texture);
  bool held = false;
  uint32_t length = 0;
  unsigned char values[kValueBytes];
  char text[kMaterialLinesRoom];
};
static_assert(MaterialTexts::kValueBytes == 14 * sizeof(float), "the colours, shininess and transparency");

bool WriteMaterialLines(OutputBuffer &out, const MaterialRecord &m, MaterialTexts &last) {
  if (!last.held || memcmp(last.values, &m, sizeof last.values) != 0) {
    memcpy(last.values, &m, sizeof last.values);
    last.length = static_cast<uint32_t>(FormatMaterialLines(last.text, m) - last.text);
    last.held = true;
  }
  return last.length == 0 || out.Append(last.text, last.length);
}

// The texture name is not terminated and may be longer than the buffer: it goes in as bytes.
bool WriteTextureLines(OutputBuffer &out, const MaterialRecord &m) {
  if (m.textureLength == 0) return true;
  if (!out.Append("texture ", 8) || !out.Append(m.texture, m.textureLength) || !out.Append("\n", 1))
    return false;
  const bool repeatS = (m.textureFlags & kTextureRepeatS) != 0;
  const bool repeatT = (m.textureFlags & kTextureRepeatT) != 0;
  if (!(repeatS && repeatT) && !out.Format("repeat %d %d\n", repeatS ? 1 : 0, repeatT ? 1 : 0))
    return false;
  if (!(m.center.x == 0.0f && m.center.y == 0.0f) &&
      !out.Format("center %g %g\n", m.center.x, m.center.y))
    return false;
  if (m.rotation != 0.0f && !out.Format("rotation %g\n", m.rotation)) return false;
  if (!(m.scale.x == 1.0f && m.scale.y == 1.0f) && !out.Format("scale %g %g\n", m.scale.x, m.scale.y))
    return false;
  return (m.translation.x == 0.0f && m.translation.y == 0.0f) ||
         out.Format("translation %g %g\n", m.translation.x, m.translation.y);
}

// Every value of a corner line (colour bytes, encoded normals and positions) is a signed 16-bit
// number, and a large model writes millions of them: their "%d" texts are looked up, once the
// model is large enough to repay building the table of all 65536.
struct Int16Text {
  uint8_t length;
  char text[7];  // at most 6 characters ("-32768"); the rest is never read
};
constexpr uint32_t kInt16TextTriangles = 32768;
Int16Text gInt16Texts[65536];
bool gInt16TextsBuilt = false;

void BuildInt16Texts() {
  if (gInt16TextsBuilt) return;
  for (uint32_t i = 0; i < 65536; ++i) {
    Int16Text &entry = gInt16Texts[i];
    const char *end = AppendDecimal(entry.text, static_cast<int16_t>(static_cast<uint16_t>(i)));
    entry.length = static_cast<uint8_t>(end - entry.text);
  }
  gInt16TextsBuilt = true;
}

// `value` must lie in the signed 16-bit range. The line buffers leave room for the 7 bytes copied.
char *AppendInt16(char *out, int value) {
  if (!gInt16TextsBuilt) return AppendDecimal(out, value);
  const Int16Text &entry = gInt16Texts[static_cast<uint16_t>(value)];
  memcpy(out, entry.text, sizeof entry.text);
  return out + entry.length;
}

// Three signed 16-bit integers, each followed by `separator`.
char *AppendTriple(char *out, int a, int b, int c, char separator) {
  out = AppendInt16(out, a);
  *out++ = ' ';
  out = AppendInt16(out, b);
  *out++ = ' ';
  out = AppendInt16(out, c);
  *out++ = separator;
  return out;
}

// Bytes that one corner line may take, with room for the 7-byte copies of AppendInt16.
constexpr size_t kCornerLineRoom = 128;

// The position texts of recent corners, by vertex. Neighbouring triangles share corners, and a
// corner's position text depends on its vertex alone: the export moves no vertex, and one frame
// serves the whole block, so the texts stay good from shape to shape. The slots reach back far
// enough for the previous row of a gridded mesh.
struct PositionTexts {
  static constexpr uint32_t kSlots = 1024;
  const VertexRecord *vertex[kSlots] = {};
  uint8_t length[kSlots];
  char text[kSlots][24];  // "x y z\n" takes at most 21 bytes, the copies of AppendInt16 too
};

// Appends the position triple of `v` and the line feed, from the texts of recent corners.
char *AppendPosition(char *out, const QuantizationFrame &frame, const VertexRecord *v,
                     PositionTexts &recent) {
  const uintptr_t record = reinterpret_cast<uintptr_t>(v) / sizeof(VertexRecord);
  const uint32_t slot = static_cast<uint32_t>(record % PositionTexts::kSlots);
  char *text = recent.text[slot];
  if (recent.vertex[slot] != v) {
    const Vec3f &p = v->position;
    const char *end = AppendTriple(text, EncodePosition(frame, 0, p.x), EncodePosition(frame, 1, p.y),
                                   EncodePosition(frame, 2, p.z), '\n');
    recent.length[slot] = static_cast<uint8_t>(end - text);
    recent.vertex[slot] = v;
  }
  memcpy(out, text, sizeof recent.text[slot]);
  return out + recent.length[slot];
}

// Writes one corner line at `line` and returns the byte after it.
char *FormatCornerLine(char *line, const CornerFormat &format, const TriangleRecord &triangle,
                       int corner, PositionTexts &recent) {
  size_t length = 0;
  if (format.texCoords) {
    Vec3f uv = {triangle.texCoords[corner].x, triangle.texCoords[corner].y, 0.0f};
    if (format.useTextureMatrix) TransformPoint(&uv, &format.textureMatrix);
    length += FormatTexValue(line + length, kCornerLineRoom - length, uv.x);
    length += FormatTexValue(line + length, kCornerLineRoom - length, uv.y);
  }
  // Two texture values take at most 2 x 14 bytes, each triple at most 3 x 7: the line fits.
  char *end = line + length;
  if (format.colors) {
    PackedColor color;
    memcpy(&color, &triangle.colors[corner], sizeof color);
    end = AppendTriple(end, color.red, color.green, color.blue, ' ');
  }
  if (format.normals) {
    const Vec3f n = GetCornerNormal(&triangle, triangle.normals[corner]);
    end = AppendTriple(end, EncodeNormalComponent(n.x), EncodeNormalComponent(n.y),
                       EncodeNormalComponent(n.z), ' ');
  }
  return AppendPosition(end, format.frame, triangle.corners[corner], recent);
}

// The three corner lines of a triangle, written straight into the buffer as one piece.
bool WriteTriangleLines(OutputBuffer &out, const CornerFormat &format, const TriangleRecord &triangle,
                        PositionTexts &recent) {
  char *lines = out.Room(3 * kCornerLineRoom);
  if (lines == nullptr) return false;
  char *end = lines;
  for (int corner = 0; corner < 3; ++corner) {
    end = FormatCornerLine(end, format, triangle, corner, recent);
  }
  out.Commit(static_cast<size_t>(end - lines));
  return true;
}

// "SHAPE Shape-number", for shapes without a group name.
bool WriteNumberedShapeLine(OutputBuffer &out, uint32_t number) {
  char line[32];
  memcpy(line, "SHAPE Shape-", 12);
  char *end = AppendUnsigned(line + 12, number);
  *end++ = '\n';
  return out.Append(line, static_cast<size_t>(end - line));
}

// "TRIANGLE count layout".
bool WriteTriangleHeading(OutputBuffer &out, const ShapeRecord &shape) {
  char line[32 + kLayoutCapacity];
  memcpy(line, "TRIANGLE ", 9);
  char *end = AppendUnsigned(line + 9, shape.tableTriangleCount);
  *end++ = ' ';
  char layout[kLayoutCapacity];
  const size_t layoutLength = strlen(ShapeLayout(shape, layout));
  memcpy(end, layout, layoutLength);
  end += layoutLength;
  *end++ = '\n';
  return out.Append(line, static_cast<size_t>(end - line));
}

// What the shape records carry from one shape to the next.
struct RecentTexts {
  PositionTexts positions;
  MaterialTexts material;
};

bool WriteShapeRecord(OutputBuffer &out, SceneModel &model, const ShapeRecord &shape,
                      uint32_t number, const QuantizationFrame &frame, RecentTexts &recent) {
  const bool named = (shape.flags & kShapeNameValid) != 0;
  if (named ? !out.Format("SHAPE %s\n", shape.name != nullptr ? shape.name : "")
            : !WriteNumberedShapeLine(out, number))
    return false;
  CornerFormat format;
  format.texCoords = (shape.flags & kShapeTexCoords) != 0;
  format.colors = (shape.flags & kShapeColors) != 0;
  format.normals = (shape.flags & kShapeNormals) != 0;
  format.useTextureMatrix = false;
  format.frame = frame;
  if (shape.material != nullptr) {
    if (!WriteMaterialLines(out, *shape.material, recent.material) ||
        !WriteTextureLines(out, *shape.material))
      return false;
    // Only texture coordinates pass through the matrix.
    if (format.texCoords) {
      format.useTextureMatrix = TextureTransformMatrix(*shape.material, &format.textureMatrix);
    }
  }
  if (static_cast<double>(shape.creaseAngle) > 0.001 &&
      !WriteValuesLine(out, "creaseAngle", shape.creaseAngle))
    return false;
  if (!WriteTriangleHeading(out, shape)) return false;
  for (uint32_t i = shape.firstTableTriangle; i < shape.endTableTriangle; ++i) {
    const TriangleRecord &triangle = *model.triangleTable.At(i);
    if (!WriteTriangleLines(out, format, triangle, recent.positions)) return false;
    if (!out.FlushIfAtLeast(kTriangleFlushThreshold)) return false;
  }
  return true;
}

// The file ends with the day's second digit: no line feed follows the date.
bool WriteDateLine(OutputBuffer &out) {
  const time_t now = time(nullptr);
  struct tm local;
  if (localtime_r(&now, &local) == nullptr) memset(&local, 0, sizeof local);
  return out.Format("Written %d/%.2d/%.2d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace

bool CSceneConverter::WriteShapes() {
  SceneModel *model = GetSceneModel();
  OutputBuffer out(this);
  if (!out.Acquire()) return false;
  const QuantizationFrame frame = MakeQuantizationFrame(boundBox);
  if (model->triangleTable.Size() >= kInt16TextTriangles) BuildInt16Texts();
  RecentTexts recent;
  uint32_t number = 0;
  for (uint32_t i = 0; i < model->shapes.Size(); ++i) {
    const ShapeRecord *shape = model->shapes.At(i);
    if (!IsWrittenShape(*shape)) continue;
    if ((shape->flags & kShapeNameValid) == 0) ++number;
    if (!WriteShapeRecord(out, *model, *shape, number, frame, recent)) return false;
  }
  return WriteDateLine(out) && out.Finish();
}
