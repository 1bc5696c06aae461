// Every prefix of one scene that uses most of the geometry builder ends in success or in a
// recorded code, never in a crash (run it under the sanitizers to see memory faults).
#include <string>

#include "GeometryFixture.h"
#include "foundation/ErrorState.h"

namespace {

// The scene covers a rotated and translated Transform, a material, a texture with a url list, a
// texture transform, a five-sided face, per-face colours, colour indices, explicit normals and
// texture coordinates, and DEF/USE sharing of both a Transform and a Shape.
const char kScene[] = R"(#VRML V2.0 utf8
DEF Body Transform { translation 1 2 3 rotation 0 0 1 1.57 children [
  DEF Hull Shape {
    appearance Appearance { material Material { diffuseColor 1 0.5 0 ambientIntensity 0.4 }
      texture ImageTexture { url [ "hull.png" "other.png" ] repeatS FALSE }
      textureTransform TextureTransform { scale 2 2 } }
    geometry IndexedFaceSet { ccw FALSE solid FALSE
      coord Coordinate { point [ 0 0 0, 2 0 0, 2 2 0, 1 1 0, 0 2 0, 0 0 0, 3 0 1 ] }
      coordIndex [ 0 1 2 3 4 -1 1 6 2 -1 0 2 1 4 -1 ]
      texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0.5 0.5, 0 1, 0 0, 1 1 ] }
      texCoordIndex [ 0 1 2 3 4 -1 1 6 2 -1 0 2 1 4 -1 ]
      normal Normal { vector [ 0 0 1, 0 0 -1 ] }
      normalIndex [ 0 0 0 0 0 -1 1 1 1 -1 0 0 0 0 -1 ]
    }
  }
  Group { children [
    Shape { geometry IndexedFaceSet {
      coord Coordinate { point [ 5 5 5, 6 5 5, 6 6 5, 5 6 5 ] }
      coordIndex [ 0 1 2 3 ]
      colorPerVertex FALSE
      color Color { color [ 0.2 0.4 0.6 ] } } }
    DEF Lamp Shape { geometry IndexedFaceSet {
      coord Coordinate { point [ 9 9 9, 10 9 9, 9 10 9 ] }
      coordIndex [ 0 1 2 -1 ]
      color Color { color [ 1 0 0, 0 1 0, 0 0 1 ] } colorIndex [ 2 1 0 -1 ] } }
  ] }
] }
Transform { translation -4 0 0 children [ USE Body USE Lamp ] }
)";

class PrefixTest : public GeometryTest {};

TEST_F(PrefixTest, TheWholeSceneBuilds) {
  ASSERT_TRUE(Build(kScene)) << Code() << " at line " << Line();
  // The full text must yield triangles and at least one group in the walk, so a failing prefix is
  // not hiding a scene that never builds.
  EXPECT_GT(model->triangles.Size(), 0u);
  EXPECT_GT(model->hierarchy.BeginGroups(), 0u);
}

TEST_F(PrefixTest, EveryPrefixEndsInResultOrCode) {
  const std::string text = kScene;
  // n runs up to the full length inclusive, so both the empty text and the whole scene are tried.
  for (size_t n = 0; n <= text.size(); ++n) {
    SCOPED_TRACE(n);
    // Each prefix needs a fresh model, so no state from the previous build carries over.
    Fresh();
    if (!Build(text.substr(0, n))) {
      // A failed build must always leave a nonzero message code.
      ASSERT_NE(Code(), 0);
    } else {
      // A finished model walks without fault.
      GroupHierarchy &h = model->hierarchy;
      // The walk is drained until NextGroup returns null, touching every group of a model that
      // built from a partial text.
      h.BeginGroups();
      while (h.NextGroup() != nullptr) {
      }
    }
  }
}

}  // namespace
