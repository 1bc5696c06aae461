// Shape assembly: each face-set shape's material and shape record.
#include <string>

#include "SceneFixture.h"
#include "foundation/ErrorState.h"

namespace {

// One triangle, used as a Shape's geometry when a test names none.
const char kTriangle[] =
    "geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 -1 ] }";

// Wraps the appearance and the geometry in a Shape node, one per line; an empty appearance gives a
// Shape without one.
std::string ShapeOf(const std::string &appearance, const std::string &geometry = kTriangle) {
  return "Shape { " + appearance + " " + geometry + " }\n";
}

class AssemblyTest : public SceneTest {
protected:
  // The material record of the i-th shape, in shape order.
  MaterialRecord *M(uint32_t i) { return model->shapes.At(i)->material; }
};

// The do-while(0) makes the three checks one statement, so the macro can follow an if without
// braces.
#define EXPECT_VEC3(v, x_, y_, z_) \
  do {                             \
    EXPECT_EQ((v).x, (x_));        \
    EXPECT_EQ((v).y, (y_));        \
    EXPECT_EQ((v).z, (z_));        \
  } while (0)

TEST_F(AssemblyTest, MaterialComesFromTheAppearance) {
  const std::string text =
      "#VRML V2.0 utf8\n" +
      ShapeOf("appearance Appearance { material Material { ambientIntensity 0.5 shininess 0.2 "
              "diffuseColor 1 0.5 0 specularColor 0 0 1 emissiveColor 0 1 0 transparency 0.25 }\n"
              " texture ImageTexture { url \"wood.png\" repeatT FALSE }\n"
              " textureTransform TextureTransform { scale 2 3 rotation 0.5 } }") +
      ShapeOf("appearance Appearance { material Material { ambientIntensity 0.1 shininess 0.6 } }") +
      ShapeOf("");
  ASSERT_TRUE(Build(text));
  ASSERT_EQ(model->shapes.Size(), 3u);
  const MaterialRecord *a = M(0);
  // The ambient is diffuseColor times ambientIntensity: (1, 0.5, 0) × 0.5 = (0.5, 0.25, 0).
  EXPECT_VEC3(a->ambient, 0.5f, 0.25f, 0.0f);
  EXPECT_EQ(a->shininess, 0.5f);  // the larger of ambientIntensity and shininess
  EXPECT_VEC3(a->specular, 0.0f, 0.0f, 1.0f);
  EXPECT_VEC3(a->emissive, 0.0f, 1.0f, 0.0f);
  EXPECT_EQ(a->transparency, 0.25f);
  // The url without its quotes: the 8 characters of wood.png, kept as a pointer and a length.
  ASSERT_EQ(a->textureLength, 8u);
  EXPECT_EQ(std::string(a->texture, a->textureLength), "wood.png");
  // repeatT FALSE clears only the T bit of the default.
  EXPECT_EQ(a->textureFlags, kTextureRepeatS);
  EXPECT_EQ(a->scale.x, 2.0f);
  EXPECT_EQ(a->scale.y, 3.0f);
  EXPECT_EQ(a->rotation, 0.5f);

  const MaterialRecord *b = M(1);
  EXPECT_EQ(b->shininess, 0.6f);
  // With no diffuseColor given, the ambient is 0.8 × ambientIntensity in each channel, and the
  // larger of 0.1 and 0.6 is the shininess.
  EXPECT_VEC3(b->ambient, 0.8f * 0.1f, 0.8f * 0.1f, 0.8f * 0.1f);

  // Without an Appearance: the creation values.
  const MaterialRecord *c = M(2);
  EXPECT_VEC3(c->diffuse, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(c->texture, nullptr);
  EXPECT_EQ(c->textureFlags, kTextureRepeatS | kTextureRepeatT);
}

TEST_F(AssemblyTest, SharedAppearanceGivesEachShapeItsOwnMaterial) {
  const std::string text = "#VRML V2.0 utf8\n" +
                           ShapeOf("appearance DEF A Appearance { material Material { diffuseColor 0 0 1 } }") +
                           ShapeOf("appearance USE A");
  ASSERT_TRUE(Build(text));
  // USE A yields a second material record with the same values, not a shared pointer.
  ASSERT_EQ(model->materials.Size(), 2u);
  EXPECT_NE(M(0), M(1));
  EXPECT_VEC3(M(1)->diffuse, 0.0f, 0.0f, 1.0f);
}

TEST_F(AssemblyTest, CfxNavigationInfoFixesTheMaterials) {
  // The fifth token after NavigationInfo is not FALSE, so the bit is set.
  const std::string text =
      "#VRML V2.0 utf8\nGroup { children [ WorldInfo { info \"CFX\" }\n"
      "NavigationInfo { headlight TRUE }\n" +
      ShapeOf("appearance Appearance { material Material { diffuseColor 0 0 1 shininess 0.1 } }") + "] }\n";
  ASSERT_TRUE(Build(text));
  ASSERT_NE(Options() & kOptionFixedMaterials, 0u);
  // With the option set, the file's blue diffuse and its shininess are overwritten by fixed
  // values.
  EXPECT_VEC3(M(0)->diffuse, 1.0f, 1.0f, 1.0f);
  EXPECT_VEC3(M(0)->specular, 1.0f, 1.0f, 1.0f);
  EXPECT_VEC3(M(0)->ambient, 0.3f, 0.3f, 0.3f);
  EXPECT_EQ(M(0)->shininess, 0.78125f);
}

TEST_F(AssemblyTest, ShapeRecordFlagsAndFaceSetsWithoutTriangles) {
  const std::string text =
      "#VRML V2.0 utf8\n" + ShapeOf("", "geometry IndexedFaceSet { solid FALSE coord Coordinate { point [ 0 0 0 ] } }") +
      ShapeOf("");
  ASSERT_TRUE(Build(text));
  ASSERT_EQ(model->shapes.Size(), 2u);
  // Without coordIndex: a shape with a material and no triangles; the walk goes on.
  const ShapeRecord *bare = model->shapes.At(0);
  // solid FALSE leaves kShapeSolid clear, so the flags are exactly kShapeCreated.
  EXPECT_EQ(bare->flags, kShapeCreated);
  EXPECT_EQ(bare->triangleCount, 0u);
  EXPECT_NE(bare->material, nullptr);
  const ShapeRecord *solid = model->shapes.At(1);
  // The second Shape names no solid field and gets kShapeSolid and a crease angle of 0.5.
  EXPECT_EQ(solid->flags & kShapeSolid, kShapeSolid);
  EXPECT_EQ(solid->creaseAngle, 0.5f);
  // Every triangle's corners point back at it.
  const TriangleRecord *t = model->triangles.At(0);
  for (const VertexRecord *v : t->corners) EXPECT_EQ(v->triangle, t);
}

}  // namespace
