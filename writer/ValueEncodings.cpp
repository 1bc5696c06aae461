#include "writer/ValueEncodings.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "scene/SceneModel.h"

QuantizationFrame MakeQuantizationFrame(const float boundBox[6]) {
  QuantizationFrame frame;
  float half[3];
  for (int axis = 0; axis < 3; ++axis) {
    const float low = boundBox[axis];
    const float high = boundBox[axis + 3];
    frame.centre[axis] = (low + high) * 0.5f;
    half[axis] = std::fabs(high - low) * 0.5f;
  }
  float largest;
  if (half[1] > half[0]) {
    largest = half[2] > half[1] ? half[2] : half[1];
  } else {
    largest = half[2] > half[0] ? half[2] : half[0];
  }
  frame.scale = largest == 0.0f ? 0.0f : 32767.0f / largest;
  return frame;
}

int EncodeNormalComponent(float n) {
  const float t = n * 32767.0f;
  return EncodeInteger(t);
}

namespace {

// "00" to "99": two digits per division.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

uint32_t DecimalDigitCount(uint32_t value) {
  if (value < 100000) {
    if (value < 100) return value < 10 ? 1 : 2;
    return value < 1000 ? 3 : value < 10000 ? 4 : 5;
  }
  if (value < 10000000) return value < 1000000 ? 6 : 7;
  return value < 100000000 ? 8 : value < 1000000000 ? 9 : 10;
}

}  // namespace

namespace {

// One cached "%g" text, keyed by the float's bits.
struct ShortFloatText {
  uint32_t bits;
  uint8_t length;  // 0: the entry is empty
  char text[15];
};

constexpr uint32_t kShortFloatEntries = 256;
ShortFloatText gShortFloats[kShortFloatEntries];

}  // namespace

char *AppendShortFloat(char *out, float value) {
  uint32_t bits = 0;
  memcpy(&bits, &value, sizeof bits);
  ShortFloatText &entry = gShortFloats[(bits * 2654435761u) >> 24];
  if (entry.length == 0 || entry.bits != bits) {
    // A float's "%g" text has at most 12 bytes ("-1.17549e-38"), so it always fits an entry.
    char text[32];
    int length = snprintf(text, sizeof text, "%g", static_cast<double>(value));
    if (length < 0) length = 0;
    if (length > static_cast<int>(sizeof entry.text)) length = sizeof entry.text;
    entry.bits = bits;
    entry.length = static_cast<uint8_t>(length);
    memcpy(entry.text, text, static_cast<size_t>(length));
  }
  memcpy(out, entry.text, entry.length);
  return out + entry.length;
}

char *AppendUnsigned(char *out, uint32_t value) {
  const uint32_t count = DecimalDigitCount(value);
  char *end = out + count;
  char *write = end;
  while (value >= 100) {
    const uint32_t pair = value % 100 * 2;
    value /= 100;
    *--write = kDigitPairs[pair + 1];
    *--write = kDigitPairs[pair];
  }
  if (value >= 10) {
    *--write = kDigitPairs[value * 2 + 1];
    *--write = kDigitPairs[value * 2];
  } else {
    *--write = static_cast<char>('0' + value);
  }
  return end;
}

char *AppendDecimal(char *out, int32_t value) {
  // Through the unsigned magnitude, so that the most negative value has one too.
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0u - magnitude;
  }
  return AppendUnsigned(out, magnitude);
}

size_t FormatTexValue(char *out, size_t capacity, float value) {
  // The text and its space take at most 14 bytes of the 32 that `capacity` promises.
  (void)capacity;
  char *end = AppendShortFloat(out, value);
  *end++ = ' ';
  *end = '\0';
  int length = static_cast<int>(end - out);
  if (value >= 0.0f && value < 1.0f && length >= 2 && out[0] == '0' && out[1] == '.') {
    for (int i = 0; i < length; ++i) out[i] = out[i + 1];
    --length;
  }
  return static_cast<size_t>(length);
}

static bool IsSignificant(float value) { return std::fabs(static_cast<double>(value)) > 1e-12; }

bool TextureTransformMatrix(const MaterialRecord &material, Matrix4f *m) {
  // The scale is compared with 0, not with its creation value 1, so the default material still
  // takes the (identity) matrix; only an all-zero transform leaves it out.
  const bool used = IsSignificant(material.center.x) || IsSignificant(material.center.y) ||
                    IsSignificant(material.rotation) || IsSignificant(material.scale.x) ||
                    IsSignificant(material.scale.y) || IsSignificant(material.translation.x) ||
                    IsSignificant(material.translation.y);
  if (!used) return false;
  MatrixIdentity(m);
  MatrixScale(material.scale.x, material.scale.y, 0.0f, m);
  MatrixTranslate(material.center.x, material.center.y, 0.0f, m);
  MatrixRotate(material.rotation, 0.0f, 0.0f, 1.0f, m);
  MatrixTranslate(-material.center.x, -material.center.y, 0.0f, m);
  MatrixTranslate(material.translation.x, material.translation.y, 0.0f, m);
  return true;
}
