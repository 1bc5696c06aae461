/*
 * Tests the scene exporter's text output through the WriterTest fixture. Each test fills the
 * fixture's model with shapes, triangles, materials or groups, calls FinishModel and then Export,
 * and compares the written file (usually with its date line dropped) with exact expected text.
 * Progress calls are checked through sink.starts and sink.updates, and failures through the error
 * state's code and line. Failures are forced by a pending error, unopenable paths, a process file
 * size limit and the virtual memory call injector. CfxWriterTest adds the CFX option together with
 * buffer spans and line segments, which bring BUFFER and LINE blocks into the file.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "WriterFixture.h"
#include "platform/VirtualMemory.h"
#include "writer/ValueEncodings.h"

namespace {

// Three xyz corners, used as the one-triangle body of most tests. Its box is flat in z, so every z
// encodes as 0 and x and y as ±32767.
const float kUnitTriangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
// The corners of kUnitTriangle in the box (0, 0, 0) to (1, 1, 0).
const char kUnitCorners[] = "-32767 -32767 0\n32767 -32767 0\n-32767 32767 0\n";

// Builds the 32-bit word a triangle's colors array holds by copying a PackedColor whose fourth
// byte is zero. memcpy is used instead of a pointer cast, so no aliasing rule is broken.
uint32_t Color(uint8_t r, uint8_t g, uint8_t b) {
  const PackedColor packed = {r, g, b, 0};
  uint32_t word;
  memcpy(&word, &packed, sizeof word);
  return word;
}

// With no hierarchy filled in, the only shape is named Shape-1 and listed at depth 1 under
// HIERARCHY.
TEST_F(WriterTest, SingleTriangleWithoutGroupIsShape1) {
  ShapeRecord *shape = AddShapeRecord();
  AddTriangleAt(shape, kUnitTriangle);
  FinishModel();
  ASSERT_TRUE(Export());
  EXPECT_EQ(WithoutDateLine(file), IdentificationLine() +
                                       "triangle 1\nshape 1\nbound_box 0 0 0 1 1 0\nvertex_format V3S\n"
                                       "HIERARCHY 1\n> Shape-1\nSHAPE Shape-1\nTRIANGLE 1 V3S\n" +
                                       kUnitCorners);
  // Progress starts once with 1 and ends with one update of (5, 1). HeaderCutShortIsAFailure
  // expects the same pair, so the pair does not depend on the writes succeeding.
  EXPECT_EQ(sink.starts, std::vector<uint32_t>{1});
  ASSERT_EQ(sink.updates.size(), 1u);
  EXPECT_EQ(sink.updates[0], std::make_pair(5u, 1u));
  EXPECT_FALSE(GetErrorState()->HasError());
  // The header's box stays in the importer.
  EXPECT_EQ(converter->boundBox[3], 1.0f);
}

// The box runs 100.3 to 100.48 in x and 0 to 0.05 in y. x has the largest half extent, about 0.09,
// so y's 0.025 maps to 32767 * 0.025 / 0.09 ≈ 9102. The minimum x comes out as -32766 because of
// the single-precision centre, as the far-box EncodePosition cases also show.
TEST_F(WriterTest, SmallBoxFarFromTheOriginKeepsItsMaximumCorner) {
  // The x field of the vertex at 100.48 would wrap to -32768 and decode at 100.3.
  AddTriangleAt(AddShapeRecord(), {100.3f, 0, 0, 100.48f, 0, 0, 100.3f, 0.05f, 0});
  FinishModel();
  ASSERT_TRUE(Export());
  // Only the TRIANGLE block is checked, and the whole file is streamed if the check fails.
  EXPECT_NE(file.find("TRIANGLE 1 V3S\n-32766 -9102 0\n32767 -9102 0\n-32766 9102 0\n"), std::string::npos)
      << file;
}

// The outlier shape writes no block, counts in neither "triangle" nor "shape", and its corners at
// 90 stay out of the box. The box maximum 2 2 2 comes from the textured triangle and from the
// empty shape's vertex. V3S appears only once in vertex_format, although two of the kept shapes
// use it.
TEST_F(WriterTest, CountsLayoutsAndOutliers) {
  ShapeRecord *textured = AddShapeRecord(kShapeTexCoords);
  TriangleRecord *t = AddTriangleAt(textured, {0, 0, 0, 2, 0, 0, 0, 2, 0}, kTriangleTexCoords);
  t->texCoords[0] = {0, 0};
  t->texCoords[1] = {1, 0};
  t->texCoords[2] = {0, 1};
  ShapeRecord *plain = AddShapeRecord();
  AddTriangleAt(plain, {0, 0, 1, 1, 0, 1, 0, 1, 1});
  ShapeRecord *outlier = AddShapeRecord(kShapeOutlier | kShapeNormals);
  AddTriangleAt(outlier, {90, 90, 90, 91, 90, 90, 90, 91, 90});
  // Kept shapes without triangles count in "shape" and in vertex_format; their vertices count
  // in the box.
  ShapeRecord *empty = AddShapeRecord(kShapeColors);
  AddVertexAt(empty, 2, 2, 2);
  AddShapeRecord();
  FinishModel();
  ASSERT_TRUE(Export());
  // The box is 0..2 on every axis, with centre 1 and scale 32767. The textured triangle at z 0
  // gives -32767, and the plain one at z 1 gives 0. x values 2 and 1 give 32767 and 0. Only the
  // two shapes with triangles get HIERARCHY lines and SHAPE blocks.
  EXPECT_EQ(WithoutDateLine(file),
            IdentificationLine() +
                "triangle 2\nshape 4\nbound_box 0 0 0 2 2 2\nvertex_format T2F_V3S V3S C3UB_V3S\n"
                "HIERARCHY 2\n> Shape-1\n> Shape-2\n"
                "SHAPE Shape-1\nTRIANGLE 1 T2F_V3S\n"
                "0 0 -32767 -32767 -32767\n1 0 32767 -32767 -32767\n0 1 -32767 32767 -32767\n"
                "SHAPE Shape-2\nTRIANGLE 1 V3S\n"
                "-32767 -32767 0\n0 -32767 0\n-32767 0 0\n");
}

// The lines between a shape's heading and its TRIANGLE line.
struct MaterialCase {
  const char *name;
  MaterialRecord material;
  // The shape's crease angle, passed to AddShapeRecord. The last three cases show a creaseAngle
  // line is written from the float nearest 0.001 upward, and not for the float just below it.
  float crease;
  const char *lines;
};

// A captureless lambda converts to this function pointer, so a const MaterialRecord can be filled
// in one expression. Fields the lambda does not set keep their creation values.
MaterialRecord Material(void (*fill)(MaterialRecord &)) {
  MaterialRecord m;
  fill(m);
  return m;
}

// Eight characters. textureLength alone decides how many are written, so a length of 4 gives
// "wood".
const char kTextureName[] = "wood.png";

// Only values that differ from the creation values produce lines. Transform lines need a texture.
// The creation textureFlags write no repeat line, while the flags 0 and kTextureRepeatS do.
TEST_F(WriterTest, MaterialTextureAndCreaseLines) {
  const MaterialCase cases[] = {
      {"creation values", MaterialRecord(), 0.0f, ""},
      {"diffuse only", Material([](MaterialRecord &m) { m.diffuse = {0.8f, 0.8f, 0.8f}; }), 0.0f,
       "diffuse 0.8 0.8 0.8\n"},
      {"every value",
       Material([](MaterialRecord &m) {
         m.ambient = {0.1f, 0.2f, 0.3f};
         m.diffuse = {1, 0.5f, 0};
         m.specular = {0, 0, 0.25f};
         m.emissive = {0.5f, 0, 0};
         m.shininess = 0.5f;
         m.transparency = 0.25f;
       }),
       0.0f,
       "ambient 0.1 0.2 0.3\ndiffuse 1 0.5 0\nspecular 0 0 0.25\nemissive 0.5 0 0\nshininess 0.5\n"
       "transparency 0.25\n"},
      {"negative zero is zero, NaN is not",
       Material([](MaterialRecord &m) {
         m.emissive = {0, -0.0f, 0};
         m.shininess = NAN;
       }),
       0.0f, "shininess nan\n"},
      {"texture with creation transform",
       Material([](MaterialRecord &m) {
         m.texture = kTextureName;
         m.textureLength = 4;  // not terminated: only "wood" belongs to it
       }),
       0.0f, "texture wood\n"},
      {"repeatS alone",
       Material([](MaterialRecord &m) {
         m.texture = kTextureName;
         m.textureLength = 8;
         m.textureFlags = kTextureRepeatS;
       }),
       0.0f, "texture wood.png\nrepeat 1 0\n"},
      {"no repeat, full transform",
       Material([](MaterialRecord &m) {
         m.texture = kTextureName;
         m.textureLength = 8;
         m.textureFlags = 0;
         m.center = {0.5f, 0};
         m.rotation = 1.5f;
         m.scale = {1, 2};
         m.translation = {0, -0.25f};
       }),
       0.0f, "texture wood.png\nrepeat 0 0\ncenter 0.5 0\nrotation 1.5\nscale 1 2\ntranslation 0 -0.25\n"},
      {"transform without texture",
       Material([](MaterialRecord &m) {
         m.center = {0.5f, 0.5f};
         m.scale = {2, 2};
       }),
       0.0f, ""},
      {"crease above the limit", MaterialRecord(), 0.5f, "creaseAngle 0.5\n"},
      // The number parser reads "0.001" as the float just below 0.001f.
      {"crease read as 0.001", MaterialRecord(), std::nextafter(0.001f, 0.0f), ""},
      {"crease of the float nearest 0.001", MaterialRecord(), 0.001f, "creaseAngle 0.001\n"},
      {"crease just above the limit", MaterialRecord(), 0.0011f, "creaseAngle 0.0011\n"},
  };
  for (const MaterialCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty model, so its shape is always Shape-1.
    ClearSceneModel(model);
    AddTriangleAt(AddShapeRecord(0, AddMaterial(c.material), c.crease), kUnitTriangle);
    FinishModel();
    ASSERT_TRUE(Export());
    const size_t begin = file.find("SHAPE Shape-1\n");
    const size_t end = file.find("TRIANGLE 1 V3S\n");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // 14 is the length of "SHAPE Shape-1\n". The check keeps the size_t subtraction below from
    // wrapping when the TRIANGLE line comes first.
    ASSERT_LE(begin + 14, end);
    EXPECT_EQ(file.substr(begin + 14, end - begin - 14), c.lines);
  }
}

// NaN compares unequal to itself, so the glass pair checks that a repeated NaN material is written
// again, just like the equal red pair.
TEST_F(WriterTest, EachShapeWritesItsOwnMaterialAfterEqualOrOtherMaterials) {
  // Equal values in separate records, a change, the creation values, a return, a NaN twice and a
  // difference in the last value alone: each shape shows its own lines.
  const MaterialRecord red = Material([](MaterialRecord &m) { m.diffuse = {1, 0, 0}; });
  const MaterialRecord grey = Material([](MaterialRecord &m) {
    m.ambient = {0.2f, 0.2f, 0.2f};
    m.shininess = 0.5f;
  });
  const MaterialRecord glass = Material([](MaterialRecord &m) { m.emissive = {NAN, 0, 0}; });
  const MaterialRecord clearGrey = Material([](MaterialRecord &m) {
    m.ambient = {0.2f, 0.2f, 0.2f};
    m.shininess = 0.5f;
    m.transparency = 0.75f;
  });
  const struct {
    MaterialRecord material;
    const char *lines;
  } shapes[] = {
      {red, "diffuse 1 0 0\n"},
      {red, "diffuse 1 0 0\n"},
      {grey, "ambient 0.2 0.2 0.2\nshininess 0.5\n"},
      {MaterialRecord(), ""},
      {red, "diffuse 1 0 0\n"},
      {glass, "emissive nan 0 0\n"},
      {glass, "emissive nan 0 0\n"},
      {grey, "ambient 0.2 0.2 0.2\nshininess 0.5\n"},
      {clearGrey, "ambient 0.2 0.2 0.2\nshininess 0.5\ntransparency 0.75\n"},
  };
  std::string expected;
  // Shape i + 1 gets shapes[i]'s material, so the expected blocks run Shape-1 to Shape-9 in array
  // order.
  for (size_t i = 0; i < sizeof shapes / sizeof shapes[0]; ++i) {
    AddTriangleAt(AddShapeRecord(0, AddMaterial(shapes[i].material)), kUnitTriangle);
    expected += "SHAPE Shape-" + std::to_string(i + 1) + "\n" + shapes[i].lines + "TRIANGLE 1 V3S\n";
  }
  FinishModel();
  ASSERT_TRUE(Export());
  std::string written;
  // Cuts each SHAPE block from its heading through its TRIANGLE line, leaving the vertex lines
  // out. Searching again from at + 1 moves to the next heading.
  for (size_t at = file.find("SHAPE "); at != std::string::npos; at = file.find("SHAPE ", at + 1)) {
    const size_t triangle = file.find("TRIANGLE 1 V3S\n", at);
    ASSERT_NE(triangle, std::string::npos);
    // 15 is the length of "TRIANGLE 1 V3S\n".
    written += file.substr(at, triangle + 15 - at);
  }
  EXPECT_EQ(written, expected);
}

TEST_F(WriterTest, CornerLinesOfEveryAttribute) {
  MaterialRecord doubled;
  doubled.scale = {2, 2};
  // The doubled scale multiplies every written texture coordinate by 2. For example, 0.625 becomes
  // 1.25.
  ShapeRecord *shape = AddShapeRecord(kShapeTexCoords | kShapeColors | kShapeNormals, AddMaterial(doubled));
  TriangleRecord *full =
      AddTriangleAt(shape, kUnitTriangle, kTriangleTexCoords | kTriangleColors | kTriangleNormals);
  full->texCoords[0] = {0.25f, 0};
  full->texCoords[1] = {0.5f, 0.625f};
  full->texCoords[2] = {-0.125f, 0.375f};
  // The three corners get red, an odd 1 2 3, and blue, so that the byte order of r, g and b shows
  // in the output.
  full->colors[0] = Color(255, 0, 0);
  full->colors[1] = Color(1, 2, 3);
  full->colors[2] = Color(0, 0, 255);
  full->normals[0] = {0, 0, 5};
  full->normals[1] = {0, 0, 0};  // zero length: the marker (2, 2, 2)
  full->normals[2] = {0, -1, 0};
  // A triangle without attributes in a shape that has them: unset values as the encodings give
  // them (FLT_MAX doubled is infinite, an unset normal is 0 0 0).
  AddTriangleAt(shape, kUnitTriangle);
  FinishModel();
  ASSERT_TRUE(Export());
  // Columns follow the layout name: two texture values, three color bytes, three normal
  // components, three positions. Texture 0.25 * 2 is written ".5", while -0.125 * 2 keeps its zero
  // as "-0.25". Normal (0, 0, 5) comes out like a unit normal, and the marker 2 becomes -2 per
  // EncodeNormalComponent.
  const std::string expected =
      "TRIANGLE 2 T2F_C3UB_N3S_V3S\n"
      ".5 0 255 0 0 0 0 32767 -32767 -32767 0\n"
      "1 1.25 1 2 3 -2 -2 -2 32767 -32767 0\n"
      "-0.25 .75 0 0 255 0 -32767 0 -32767 32767 0\n"
      "inf inf 0 0 0 0 0 0 -32767 -32767 0\n"
      "inf inf 0 0 0 0 0 0 32767 -32767 0\n"
      "inf inf 0 0 0 0 0 0 -32767 32767 0\n";
  const std::string body = WithoutDateLine(file);
  ASSERT_GE(body.size(), expected.size());
  // Only the file's tail is compared, so the header lines are not checked here.
  EXPECT_EQ(body.substr(body.size() - expected.size()), expected);
}

// Fills the hierarchy with `records`, each naming its parent by position, and walks them in order.
struct GroupSpec {
  const char *name;
  // Index into hierarchy->groups, where 0 is the root and spec i becomes group i + 1. The index
  // must therefore name a group that exists.
  int parent;
  ShapeRecord *shape;
  // A removed group gets kGroupRemoved and is left out of the flat list.
  bool removed;
};

// Pushes a root flagged created and root, then one record per spec. Each name is cut to the
// record's name buffer by snprintf. Parent pointers and the flat list are filled only after every
// record is pushed. The flat list holds the root first, then each kept group in spec order. A
// failed ASSERT leaves this void helper early.
void FillHierarchy(GroupHierarchy *hierarchy, const std::vector<GroupSpec> &specs) {
  ASSERT_TRUE(InitGroupHierarchy(hierarchy, static_cast<uint32_t>(specs.size()), 0));
  GroupRecord root = {};
  root.flags = kGroupCreated | kGroupRoot;
  hierarchy->groups.PushBack(root);
  for (const GroupSpec &spec : specs) {
    GroupRecord group = {};
    group.flags = kGroupCreated | (spec.removed ? kGroupRemoved : 0);
    group.shape = spec.shape;
    snprintf(group.name, sizeof group.name, "%s", spec.name);
    hierarchy->groups.PushBack(group);
  }
  ASSERT_EQ(hierarchy->groups.Size(), specs.size() + 1);
  hierarchy->flat.PushBack(&hierarchy->groups.At(0));
  for (size_t i = 0; i < specs.size(); ++i) {
    GroupRecord &group = hierarchy->groups.At(i + 1);
    group.parent = &hierarchy->groups.At(static_cast<uint64_t>(specs[i].parent));
    if (!specs[i].removed) hierarchy->flat.PushBack(&group);
  }
}

// Hand holds the outlier shape and is not listed, yet Finger below it keeps depth 4. Leg sits
// under the removed Hidden and shows depth 2, so a removed group adds no level. The five HIERARCHY
// lines are Body, Arm, Finger, Leg and Shape-1 for the loose shape.
TEST_F(WriterTest, HierarchyDepthsNamesAndOutlierGroups) {
  ShapeRecord *arm = AddShapeRecord();
  AddTriangleAt(arm, kUnitTriangle);
  ShapeRecord *loose = AddShapeRecord();
  AddTriangleAt(loose, kUnitTriangle);
  ShapeRecord *far = AddShapeRecord(kShapeOutlier);
  AddTriangleAt(far, {50, 50, 50, 51, 50, 50, 50, 51, 50});
  FinishModel();
  FillHierarchy(&model->hierarchy, {{"Body", 0, nullptr, false},
                                    {"Arm", 1, arm, false},
                                    {"Hand", 2, far, false},
                                    {"Finger", 3, nullptr, false},
                                    {"Hidden", 1, nullptr, true},
                                    {"Leg", 5, nullptr, false}});
  ASSERT_TRUE(Export());
  EXPECT_EQ(WithoutDateLine(file),
            IdentificationLine() +
                "triangle 2\nshape 2\nbound_box 0 0 0 1 1 0\nvertex_format V3S\n"
                "HIERARCHY 5\n> Body\n>> Arm\n>>>> Finger\n>> Leg\n> Shape-1\n"
                "SHAPE Arm\nTRIANGLE 1 V3S\n" +
                kUnitCorners + "SHAPE Shape-1\nTRIANGLE 1 V3S\n" + kUnitCorners);
  // The shape held by a group takes the group's name and is marked valid. The loose shape keeps
  // its generated name.
  EXPECT_NE(arm->flags & kShapeNameValid, 0u);
  EXPECT_STREQ(arm->name, "Arm");
  EXPECT_EQ(loose->flags & kShapeNameValid, 0u);
}

TEST_F(WriterTest, DeepHierarchyLinesStayInsideTheBuffer) {
  // 400 nested groups: the depth prefixes alone come to 80 KB, more than one output buffer.
  constexpr int kDepth = 400;
  AddTriangleAt(AddShapeRecord(), kUnitTriangle);
  FinishModel();
  std::vector<GroupSpec> chain;
  // Spec i names group i as its parent, which is the group pushed just before it. This gives one
  // chain where group i + 1 sits at depth i + 1, and the prefixes add up to 400 * 401 / 2 = 80200
  // bytes.
  for (int i = 0; i < kDepth; ++i) chain.push_back({"G", i, nullptr, false});
  FillHierarchy(&model->hierarchy, chain);
  ASSERT_TRUE(Export());
  std::string expected = "HIERARCHY " + std::to_string(kDepth + 1) + "\n";
  for (int depth = 1; depth <= kDepth; ++depth) expected += std::string(depth, '>') + " G\n";
  expected += "> Shape-1\nSHAPE Shape-1\n";
  const size_t at = file.find("HIERARCHY ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(file.substr(at, expected.size()), expected);
}

TEST_F(WriterTest, GroupLinesOnBothSidesOfTheInPlaceDepthComeWhole) {
  // Lines up to depth 1024 are written in place, deeper ones piece by piece.
  constexpr int kDepth = 1030;
  AddTriangleAt(AddShapeRecord(), kUnitTriangle);
  FinishModel();
  std::vector<GroupSpec> chain;
  // The spec at index i sits at depth i + 1, so odd depths carry "Even" and even depths carry
  // "Odd".
  for (int i = 0; i < kDepth; ++i) chain.push_back({i % 2 == 0 ? "Even" : "Odd", i, nullptr, false});
  FillHierarchy(&model->hierarchy, chain);
  ASSERT_TRUE(Export());
  std::string expected;
  for (int depth = 1020; depth <= kDepth; ++depth) {
    expected += std::string(depth, '>') + (depth % 2 == 1 ? " Even\n" : " Odd\n");
  }
  expected += "> Shape-1\nSHAPE Shape-1\n";
  // The space right after 1020 '>' signs matches only the depth-1020 line, since deeper lines have
  // another '>' there.
  const size_t at = file.find("\n" + std::string(1020, '>') + " ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(file.substr(at + 1, expected.size()), expected);
}

TEST_F(WriterTest, TextureNameLongerThanTheBufferReachesTheFileWhole) {
  // Exactly the name's bytes, with no terminator after them.
  std::vector<char> name(100000, 'x');
  // The last byte differs from the rest, so a name that was cut short or shifted cannot match.
  name.back() = 'y';
  MaterialRecord material;
  material.texture = name.data();
  material.textureLength = static_cast<uint32_t>(name.size());
  AddTriangleAt(AddShapeRecord(0, AddMaterial(material)), kUnitTriangle);
  FinishModel();
  ASSERT_TRUE(Export());
  const std::string expected = "SHAPE Shape-1\ntexture " + std::string(name.begin(), name.end()) +
                               "\nTRIANGLE 1 V3S\n" + kUnitCorners;
  const std::string body = WithoutDateLine(file);
  ASSERT_GE(body.size(), expected.size());
  EXPECT_EQ(body.substr(body.size() - expected.size()), expected);
}

TEST_F(WriterTest, ManyTrianglesAreFlushedInPieces) {
  constexpr int kTriangles = 5000;
  ShapeRecord *shape = AddShapeRecord();
  for (int i = 0; i < kTriangles; ++i) AddTriangleAt(shape, kUnitTriangle);
  FinishModel();
  ASSERT_TRUE(Export());
  std::string expected = "SHAPE Shape-1\nTRIANGLE " + std::to_string(kTriangles) + " V3S\n";
  // kUnitCorners is 16 + 15 + 15 = 46 bytes, so the body holds 5000 * 46 = 230000 bytes of
  // corners.
  for (int i = 0; i < kTriangles; ++i) expected += kUnitCorners;
  const std::string body = WithoutDateLine(file);
  ASSERT_GE(body.size(), expected.size());
  EXPECT_EQ(body.substr(body.size() - expected.size()), expected);
}

// A large model takes its corner values from a table of texts; each must read as "%d" writes it,
// the negative ones and those of one to five digits included.
TEST_F(WriterTest, LargeModelCornerValuesReadAsPercentD) {
  constexpr int kTriangles = 40000;
  ShapeRecord *shape = AddShapeRecord();
  std::vector<float> corners;
  for (int i = 0; i < kTriangles; ++i) {
    const float x = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(kTriangles - 1);
    // x, 0, 0.001, -x and 0.5 put every axis of the box at exactly -1..1, the box rebuilt below.
    // At i = 0 the corners reach -1 and at the last i they reach 1. 0.001 gives 32.767 and becomes
    // 33, a two-digit text.
    const float p[9] = {x, 0, 0, 0, x, 0.5f, 0.001f, -x, -x};
    AddTriangleAt(shape, p);
    corners.insert(corners.end(), p, p + 9);
  }
  FinishModel();
  ASSERT_TRUE(Export());
  const float box[6] = {-1, -1, -1, 1, 1, 1};
  const QuantizationFrame frame = MakeQuantizationFrame(box);
  std::string expected = "SHAPE Shape-1\nTRIANGLE " + std::to_string(kTriangles) + " V3S\n";
  // The expected text uses the same encoder and real "%d", so any table text that differs from
  // printf shows up.
  for (size_t c = 0; c < corners.size(); c += 3) {
    char line[64];
    snprintf(line, sizeof line, "%d %d %d\n", EncodePosition(frame, 0, corners[c]),
             EncodePosition(frame, 1, corners[c + 1]), EncodePosition(frame, 2, corners[c + 2]));
    expected += line;
  }
  const std::string body = WithoutDateLine(file);
  ASSERT_GE(body.size(), expected.size());
  EXPECT_EQ(body.substr(body.size() - expected.size()), expected);
}

TEST_F(WriterTest, WithoutShapesNoFileIsMade) {
  struct {
    uint32_t protoCount;
    int32_t code;
  } const cases[] = {{0, kMsgNoTriangles}, {3, kMsgNoTrianglesOutsideProto}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.code);
    // Clears the previous case's error, since a pending error stops the export on its own.
    GetErrorState()->SetError(0, 0);
    converter->protoCount = c.protoCount;
    EXPECT_FALSE(Export());
    EXPECT_EQ(GetErrorState()->code, c.code);
    EXPECT_EQ(GetErrorState()->line, 0u);
    EXPECT_FALSE(FileExists(outputPath));
  }
  EXPECT_TRUE(sink.starts.empty());
}

TEST_F(WriterTest, PendingErrorWritesNothing) {
  AddTriangleAt(AddShapeRecord(), kUnitTriangle);
  FinishModel();
  // An error already set stops the export before any file or progress, and its code and line stay
  // as they were.
  GetErrorState()->SetError(kMsgUseNameNotFound, 12);
  EXPECT_FALSE(Export());
  EXPECT_EQ(GetErrorState()->code, kMsgUseNameNotFound);
  EXPECT_EQ(GetErrorState()->line, 12u);
  EXPECT_FALSE(FileExists(outputPath));
  EXPECT_TRUE(sink.starts.empty());
}

TEST_F(WriterTest, UnopenableOutputPathRecords26) {
  AddTriangleAt(AddShapeRecord(), kUnitTriangle);
  FinishModel();
  // A missing folder cannot be created; a device or a directory is no regular file to write.
  const std::string paths[] = {::testing::TempDir() + "no-such-folder/out.vek7q", "/dev/full",
                               ::testing::TempDir()};
  for (const std::string &path : paths) {
    SCOPED_TRACE(path);
    GetErrorState()->SetError(0, 0);
    // Cleared per path, so each path has to start progress exactly once.
    sink.starts.clear();
    SetOutputPath(path);
    EXPECT_FALSE(Export());
    EXPECT_EQ(GetErrorState()->code, kMsgFileNotFound);
    EXPECT_EQ(GetErrorState()->line, 0u);
    // A file that cannot be opened ends the export at once: progress was started, never updated.
    EXPECT_EQ(sink.starts, std::vector<uint32_t>{1});
    EXPECT_TRUE(sink.updates.empty());
  }
}

// Runs the export under a file size limit of `bytes`: a write past it fails (EFBIG) as on a full
// disk, instead of the signal ending the test.
bool ExportUnderFileSizeLimit(CSceneConverter *converter, rlim_t bytes) {
  signal(SIGXFSZ, SIG_IGN);
  rlimit old;
  EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Starts from the current limits, so only the soft limit changes and the hard limit stays as it
  // was.
  rlimit limited = old;
  limited.rlim_cur = bytes;
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const bool result = converter->Export();
  // The old limit comes back whatever Export returned, so later tests can write freely.
  setrlimit(RLIMIT_FSIZE, &old);
  return result;
}

TEST_F(WriterTest, HeaderCutShortIsAFailure) {
  AddTriangleAt(AddShapeRecord(), kUnitTriangle);
  FinishModel();
  // The header's first write fails.
  EXPECT_FALSE(ExportUnderFileSizeLimit(converter, 0));
  EXPECT_EQ(GetErrorState()->code, kMsgFileNotFound);
  EXPECT_EQ(GetErrorState()->line, 0u);
  // Once the file is open, progress ends whatever the passes gave.
  ASSERT_EQ(sink.updates.size(), 1u);
  EXPECT_EQ(sink.updates[0], std::make_pair(5u, 1u));
  EXPECT_EQ(ReadWholeFile(outputPath), "");
}

TEST_F(WriterTest, BodyCutShortIsAFailure) {
  ShapeRecord *shape = AddShapeRecord();
  for (int i = 0; i < 100; ++i) AddTriangleAt(shape, kUnitTriangle);
  FinishModel();
  // The header fits under the file size limit; the body does not.
  EXPECT_FALSE(ExportUnderFileSizeLimit(converter, 512));
  EXPECT_EQ(GetErrorState()->code, kMsgFileNotFound);
  file = ReadWholeFile(outputPath);
  EXPECT_EQ(file.size(), 512u);
  EXPECT_EQ(file.rfind("Written"), std::string::npos);
}

TEST_F(WriterTest, EveryBlockWithoutItsOutputBufferRecords28) {
  AddTriangleAt(AddShapeRecord(), kUnitTriangle);
  FinishModel();
  const std::string header = IdentificationLine() +
                             "triangle 1\nshape 1\nbound_box 0 0 0 1 1 0\nvertex_format V3S\n";
  // The header, the hierarchy and the shapes each take one buffer, in this order.
  const std::string kept[] = {"", header, header + "HIERARCHY 1\n> Shape-1\n"};
  // The n-th reserve call fails. The file then keeps the blocks written before it: nothing, the
  // header, then the header with the hierarchy. So each block reaches the file before the next
  // buffer is reserved.
  for (uint64_t failing = 1; failing <= 3; ++failing) {
    SCOPED_TRACE(failing);
    GetErrorState()->SetError(0, 0);
    VmFailAtCall(failing, kVmCallReserveCommitted);
    EXPECT_FALSE(Export());
    // Passing 0 switches the injector off right after the export, so the checks and the next case
    // reserve normally.
    VmFailAtCall(0);
    EXPECT_EQ(GetErrorState()->code, kMsgNoMemoryForModel);
    EXPECT_EQ(GetErrorState()->line, 0u);
    EXPECT_EQ(file, kept[failing - 1]);
  }
}

// Switches on kOptionCfxMode and gives room for 1000 buffer spans and 1000 line segments. It also
// points the converter at `input`, the text the spans must lie inside.
class CfxWriterTest : public WriterTest {
protected:
  void SetUp() override {
    WriterTest::SetUp();
    GetErrorState()->optionBits |= kOptionCfxMode;
    // Release then Reserve leaves each list empty with capacity for 1000.
    model->bufferSpans.Release();
    ASSERT_TRUE(model->bufferSpans.Reserve(1000));
    model->lineSegments.Release();
    ASSERT_TRUE(model->lineSegments.Reserve(1000));
    converter->inputText = input;
    converter->inputLength = static_cast<uint32_t>(strlen(input));
  }
  // A span runs from begin up to, but not including, end.
  void AddSpan(const char *begin, const char *end) { model->bufferSpans.PushBack(BufferSpan{begin, end}); }

  const char *input = "abc NavigationInfo {x}\nDEF q";
};

TEST_F(CfxWriterTest, BufferAndLineBlocks) {
  AddTriangleAt(AddShapeRecord(), {0, 0, 1, 2, 0, 1, 0, 2, 1});
  FinishModel();
  // input + 4 to input + 22 is the 18 bytes "NavigationInfo {x}". input to input + 3 is "abc".
  AddSpan(input + 4, input + 22);
  AddSpan(input, input + 3);
  model->lineSegments.PushBack(LineSegment{{0, 0, 0}, {2, 2, 0}, {255, 127, 0, 0}});
  ASSERT_TRUE(Export());
  // Buffers are written in span order, each as a byte count and then its raw bytes. The line
  // segment widens the box to 0..2 in x and y, and z stays 0..1 with centre 0.5 and scale 32767.
  // So z 0 becomes -16383.5, rounded to -16384, and z 1 becomes 16384. The lines go in a
  // Shape-Lines block before the triangle shapes.
  EXPECT_EQ(WithoutDateLine(file),
            IdentificationLine() +
                "triangle 1\nline 1\nshape 1\nbuffer 2\nbound_box 0 0 0 2 2 1\nvertex_format V3S\n"
                "HIERARCHY 1\n> Shape-1\n"
                "BUFFER 18\nNavigationInfo {x}BUFFER 3\nabc\n"
                "SHAPE Shape-Lines\nLINE 1 C3UB_V3S\n"
                "255 127 0 -32767 -32767 -16384\n255 127 0 32767 32767 -16384\n"
                "SHAPE Shape-1\nTRIANGLE 1 V3S\n"
                "-32767 -32767 16384\n32767 -32767 16384\n-32767 32767 16384\n");
}

TEST_F(CfxWriterTest, SpanOutsideTheInputTextIsRefused) {
  static const char elsewhere[] = "elsewhere";
  struct {
    const char *name;
    const char *begin;
    const char *end;
    bool keepInput;
  } const cases[] = {
      {"end before begin", input + 5, input + 2, true},
      {"outside the input text", elsewhere, elsewhere + 4, true},
      {"no input text kept", input + 4, input + 22, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ClearSceneModel(model);
    // Spans are cleared along with the model, so each case has only its own span.
    model->bufferSpans.Clear();
    GetErrorState()->SetError(0, 0);
    AddTriangleAt(AddShapeRecord(), kUnitTriangle);
    FinishModel();
    AddSpan(c.begin, c.end);
    converter->inputText = c.keepInput ? input : nullptr;
    EXPECT_FALSE(Export());
    EXPECT_EQ(GetErrorState()->code, kMsgExportNegativeBlockSize);
    EXPECT_EQ(GetErrorState()->line, 0u);
    // Every refused span stops the export before any BUFFER block reaches the file.
    EXPECT_EQ(file.find("BUFFER"), std::string::npos);
  }
}

}  // namespace
