/*
 * Unit tests for the writer's value encoders, each checked against exact numbers or printf output.
 * MakeQuantizationFrame turns a bounding box into a centre and a single scale that EncodePosition
 * uses. Other tests cover the 16-bit integer and normal encodings with their wrap and non-finite
 * rules, texture-coordinate text, and the texture transform matrix, applied through
 * TransformPoint. The decimal and short-float appenders must match printf byte for byte.
 */
#include "writer/ValueEncodings.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "scene/SceneModel.h"

namespace {

struct PositionCase {
  const char *name;
  float box[6];
  float point[3];
  int expected[3];
};

// Worked case: the box 0..10 by 0..2 has centre (5, 1) and scale 32767 / 5 = 6553.4, so y 2 gives
// (2 - 1) * 6553.4, which rounds to 6553. In the z case the half extent is 4, so x 1 gives 0.5 *
// 32767 / 4 = 4095.875, which becomes 4096.
const PositionCase kPositionCases[] = {
    {"corner of a centred cube", {-1, -1, -1, 1, 1, 1}, {1, 0, -1}, {32767, 0, -32767}},
    {"half way rounds away from zero", {-1, -1, -1, 1, 1, 1}, {0.5f, 0, 0}, {16384, 0, 0}},
    {"largest extent along x", {0, 0, 0, 10, 2, 0}, {10, 2, 0}, {32767, 6553, 0}},
    {"minimum corner", {0, 0, 0, 10, 2, 0}, {0, 0, 0}, {-32767, -6553, 0}},
    {"largest extent along z", {0, 0, -4, 1, 1, 4}, {1, 0, 4}, {4096, -4096, 32767}},
    {"box of a single point", {3, 3, 3, 3, 3, 3}, {3, 3, 3}, {0, 0, 0}},
    {"zero box, point elsewhere", {0, 0, 0, 0, 0, 0}, {5, -7, 9}, {0, 0, 0}},
    // Far from the origin the single-precision frame puts the maximum corner just past 32767.5,
    // which must not wrap to -32768; the minimum stays where it was.
    {"small box far out, maximum x", {100.3f, 0, 0, 100.48f, 0.05f, 0}, {100.48f, 0.05f, 0}, {32767, 9102, 0}},
    {"small box far out, minimum x", {100.3f, 0, 0, 100.48f, 0.05f, 0}, {100.3f, 0, 0}, {-32766, -9102, 0}},
    {"box at 10, maximum y", {10, 10, 0, 10.05f, 10.05f, 0}, {10.05f, 10.05f, 0}, {32767, 32767, 0}},
    {"finite point beyond the box clamps", {-1, -1, -1, 1, 1, 1}, {3, -1e6f, 0}, {32767, -32767, 0}},
    {"infinite point stays 0", {-1, -1, -1, 1, 1, 1}, {INFINITY, -INFINITY, NAN}, {0, 0, 0}},
};

TEST(EncodePosition, QuantizesRelativeToTheBoundBox) {
  for (const PositionCase &c : kPositionCases) {
    SCOPED_TRACE(c.name);
    const QuantizationFrame frame = MakeQuantizationFrame(c.box);
    for (int axis = 0; axis < 3; ++axis)
      EXPECT_EQ(EncodePosition(frame, axis, c.point[axis]), c.expected[axis]) << "axis " << axis;
  }
}

// The scale is 32767 divided by the largest half extent. A flat box gives 0 instead of a division
// by zero, so every point then encodes as 0.
TEST(MakeQuantizationFrame, CentreAndScale) {
  const float box[6] = {0, 0, 0, 10, 2, 0};
  const QuantizationFrame frame = MakeQuantizationFrame(box);
  EXPECT_FLOAT_EQ(frame.centre[0], 5.0f);
  EXPECT_FLOAT_EQ(frame.centre[1], 1.0f);
  EXPECT_FLOAT_EQ(frame.centre[2], 0.0f);
  EXPECT_EQ(frame.scale, 32767.0f / 5.0f);
  const float flat[6] = {1, 1, 1, 1, 1, 1};
  EXPECT_EQ(MakeQuantizationFrame(flat).scale, 0.0f);
}

struct IntegerCase {
  float t;
  int expected;
};

TEST(EncodeInteger, RoundsTruncatesAndKeepsLow16Bits) {
  const IntegerCase cases[] = {
      {0.0f, 0},          {0.49f, 0},         {0.5f, 1},           {-0.5f, -1},
      {2.4f, 2},          {-2.6f, -3},        {32767.0f, 32767},   {-32767.0f, -32767},
      {32767.5f, -32768}, {65534.0f, -2},     {65536.0f, 0},       {1e10f, 0},
      {-1e10f, 0},        {INFINITY, 0},      {-INFINITY, 0},      {NAN, 0},
      {FLT_MAX, 0},       {2147483520.0f, -128},
  };
  for (const IntegerCase &c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(EncodeInteger(c.t), c.expected);
  }
}

TEST(EncodeNormalComponent, UnitComponentsMarkerAndUnset) {
  EXPECT_EQ(EncodeNormalComponent(1.0f), 32767);
  EXPECT_EQ(EncodeNormalComponent(-1.0f), -32767);
  EXPECT_EQ(EncodeNormalComponent(0.0f), 0);
  // The zero-length marker 2 becomes 65534, whose low 16 bits read -2.
  EXPECT_EQ(EncodeNormalComponent(2.0f), -2);
  // An unset normal (FLT_MAX) overflows to infinity and is written as 0.
  EXPECT_EQ(EncodeNormalComponent(FLT_MAX), 0);
  EXPECT_EQ(EncodeNormalComponent(NAN), 0);
}

struct TexCase {
  float value;
  const char *text;
};

// Writes "%g" followed by a space and returns the length without the zero byte, which is still
// written. Only a non-negative value loses the zero before its point, so -0.25 keeps "-0.25".
TEST(FormatTexValue, DropsTheLeadingZeroOfFractions) {
  const TexCase cases[] = {
      {0.5f, ".5 "},       {0.25f, ".25 "},     {0.0f, "0 "},         {1.0f, "1 "},
      {1.25f, "1.25 "},    {-0.25f, "-0.25 "},  {-0.0f, "-0 "},       {0.00001f, "1e-05 "},
      {FLT_MAX, "3.40282e+38 "}, {0.999999f, ".999999 "}, {-0.5f, "-0.5 "},
  };
  for (const TexCase &c : cases) {
    SCOPED_TRACE(c.text);
    char out[64];
    const size_t length = FormatTexValue(out, sizeof out, c.value);
    EXPECT_EQ(std::string(out, length), c.text);
    EXPECT_EQ(out[length], '\0');
  }
}

// Treats (u, v) as a point with z 0.
Vec3f Apply(const Matrix4f &m, float u, float v) {
  Vec3f p = {u, v, 0.0f};
  TransformPoint(&p, &m);
  return p;
}

TEST(TextureTransformMatrix, CreationValuesGiveIdentity) {
  MaterialRecord material;
  Matrix4f m;
  ASSERT_TRUE(TextureTransformMatrix(material, &m));
  const Vec3f p = Apply(m, 0.3f, 0.7f);
  EXPECT_EQ(p.x, 0.3f);
  EXPECT_EQ(p.y, 0.7f);
}

// Rotating by π/2 about (0.5, 0.5) turns the offset (0.5, 0) of the point (1, 0.5) into (0, 0.5),
// which gives (0.5, 1).
TEST(TextureTransformMatrix, ScaleRotationAndTranslation) {
  MaterialRecord material;
  material.scale = {2.0f, 2.0f};
  Matrix4f m;
  ASSERT_TRUE(TextureTransformMatrix(material, &m));
  Vec3f p = Apply(m, 0.25f, 0.5f);
  EXPECT_FLOAT_EQ(p.x, 0.5f);
  EXPECT_FLOAT_EQ(p.y, 1.0f);

  MaterialRecord turned;
  turned.rotation = static_cast<float>(M_PI / 2);
  turned.center = {0.5f, 0.5f};
  ASSERT_TRUE(TextureTransformMatrix(turned, &m));
  p = Apply(m, 1.0f, 0.5f);
  EXPECT_NEAR(p.x, 0.5f, 1e-6);
  EXPECT_NEAR(p.y, 1.0f, 1e-6);

  // The translation is applied first, then the rotation about the centre, then the scale.
  MaterialRecord all;
  all.translation = {0.5f, 0.0f};
  all.rotation = static_cast<float>(M_PI / 2);
  all.scale = {3.0f, 1.0f};
  ASSERT_TRUE(TextureTransformMatrix(all, &m));
  p = Apply(m, 0.5f, 0.0f);  // a = 1, b = 0: turned to (0, 1), then scaled by 3 along u
  EXPECT_NEAR(p.x, 0.0f, 1e-6);
  EXPECT_NEAR(p.y, 1.0f, 1e-6);
}

// When only the scale differs, and it is 0, the function returns false and leaves the matrix
// untouched, so every element keeps 7.
TEST(TextureTransformMatrix, ZeroScaleAloneLeavesTheMatrixOut) {
  MaterialRecord material;
  material.scale = {0.0f, 0.0f};
  Matrix4f m;
  for (float &e : m.m) e = 7.0f;
  EXPECT_FALSE(TextureTransformMatrix(material, &m));
  EXPECT_EQ(m.m[0], 7.0f);

  // Magnitudes at or below 1e-12 do not count.
  material.translation = {1e-13f, -1e-13f};
  EXPECT_FALSE(TextureTransformMatrix(material, &m));

  // The scale is still 0 and is applied last, so every point lands on the origin.
  material.translation = {1.0f, 0.0f};
  ASSERT_TRUE(TextureTransformMatrix(material, &m));
  const Vec3f p = Apply(m, 0.3f, 0.8f);
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.y, 0.0f);
}

// Each case is compared with real "%d", including INT32_MIN, whose magnitude does not fit in
// int32_t.
TEST(AppendDecimal, WritesWhatPercentDWould) {
  const int32_t cases[] = {0,     7,      -7,     9,      10,     -10,        99,        100,
                           -100,  32767,  -32767, -32768, 255,    1000000000, 2147483647, INT32_MIN};
  for (const int32_t value : cases) {
    SCOPED_TRACE(value);
    char expected[16];
    snprintf(expected, sizeof expected, "%d", value);
    char out[16];
    memset(out, 'x', sizeof out);
    char *end = AppendDecimal(out, value);
    EXPECT_EQ(std::string(out, static_cast<size_t>(end - out)), expected);
    EXPECT_EQ(*end, 'x');  // nothing past the digits, no zero byte
  }
}

// The cache must give back exactly what "%g" writes, also when entries are replaced.
TEST(AppendShortFloat, WritesWhatPercentGWouldAgainAndAgain) {
  std::vector<float> values = {0.0f, -0.0f, 1.0f, 0.8f, 0.2f, 1e-5f, 123456.0f, 1234567.0f,
                               FLT_MAX, FLT_MIN, 1e-45f, INFINITY, -INFINITY, NAN, -NAN};
  // The fixed seed gives the same 5000 bit patterns each run, and these include NaNs, infinities
  // and subnormals.
  std::mt19937 random(3);
  for (int i = 0; i < 5000; ++i) {
    const uint32_t bits = static_cast<uint32_t>(random());
    float value;
    memcpy(&value, &bits, sizeof value);
    values.push_back(value);
  }
  // The second pass reads values the first pass may have cached.
  for (int pass = 0; pass < 2; ++pass) {
    for (const float value : values) {
      char expected[32];
      snprintf(expected, sizeof expected, "%g", static_cast<double>(value));
      // Sixteen bytes hold the longest "%g" text of a float, such as "-3.40282e+38".
      char out[16];
      const char *end = AppendShortFloat(out, value);
      ASSERT_EQ(std::string(out, static_cast<size_t>(end - out)), expected);
    }
  }
  char out[16];
  EXPECT_EQ(std::string(out, static_cast<size_t>(AppendUnsigned(out, UINT32_MAX) - out)),
            "4294967295");
}

}  // namespace
