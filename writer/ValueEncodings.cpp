#include "writer/ValueEncodings.h"

#include <cmath>
#include <cstdio>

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

int EncodeInteger(float t) {
  double value = t;
  // A NaN fails the test and is moved down, as every negative value is.
  value = value >= 0.0 ? value + 0.5 : value - 0.5;
  int32_t whole = INT32_MIN;
  // Only values whose truncation fits 32 bits convert; the rest take the sentinel, never UB.
  if (value > -2147483649.0 && value < 2147483648.0) whole = static_cast<int32_t>(value);
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(whole) & 0xFFFFu));
}

int EncodePosition(const QuantizationFrame &frame, int axis, float p) {
  const float t = (p - frame.centre[axis]) * frame.scale;
  return EncodeInteger(t);
}

int EncodeNormalComponent(float n) {
  const float t = n * 32767.0f;
  return EncodeInteger(t);
}

char *AppendDecimal(char *out, int32_t value) {
  // Through the unsigned magnitude, so that the most negative value has one too.
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0u - magnitude;
  }
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

size_t FormatTexValue(char *out, size_t capacity, float value) {
  int length = snprintf(out, capacity, "%g ", static_cast<double>(value));
  if (length < 0) length = 0;
  if (static_cast<size_t>(length) >= capacity) length = static_cast<int>(capacity) - 1;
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
