/*
 * Checks how building geometry walks the VRML node tree and places each Shape. Transform fields
 * compose, innermost first, into the positions of each Shape's vertices, while a separate rotation
 * matrix takes only the turn. USE instances are walked again with their own path, and a face set
 * outside a Shape borrows the last Shape's matrices. Failures, from bad Transform fields to
 * nesting past kMaxShapeTreeDepth, USE fan-out and refused memory, are checked by their code and
 * line; a Transform's fields are read only when a Shape below it needs them.
 */
#include <cmath>
#include <string>

#include "SceneFixture.h"
#include "foundation/Matrix4f.h"
#include "platform/VirtualMemory.h"

namespace {

constexpr const char *kHeader = "#VRML V2.0 utf8\n";

/// A Shape whose one triangle has the corners `points`.
std::string TriangleShape(const std::string &points) {
  return "Shape { geometry IndexedFaceSet { coord Coordinate { point [ " + points +
         " ] } coordIndex [ 0 1 2 -1 ] } }";
}

/// The first corner of each shape's triangle, as the shape's first vertex.
Vec3f FirstVertexOf(SceneModel *model, uint32_t shapeIndex) {
  // Scans the vertex store in append order and returns the first vertex whose shape is the wanted
  // one.
  for (uint32_t i = 0; i < model->vertices.Size(); ++i) {
    VertexRecord *v = model->vertices.At(i);
    if (v->shape == model->shapes.At(shapeIndex)) return v->position;
  }
  // ADD_FAILURE does not end the test; the zero vector then fails the caller's comparison unless
  // it expected the origin.
  ADD_FAILURE() << "shape " << shapeIndex << " has no vertex";
  return Vec3f{};
}

TEST_F(SceneTest, InnerTransformAppliesFirst) {
  ASSERT_TRUE(Build(std::string(kHeader) + "Transform { translation 10 0 0 children [\n"
                    "  Transform { scale 2 2 2 children [ " + TriangleShape("1 0 0, 0 1 0, 0 0 1") + " ] } ] }\n"));
  ASSERT_EQ(model->shapes.Size(), 1u);
  const std::vector<Vec3f> v = VertexPositions();
  ASSERT_EQ(v.size(), 3u);
  // The inner scale applies first: (1, 0, 0) becomes (2, 0, 0), then (12, 0, 0) after the outer
  // translation.
  EXPECT_VEC3_EQ(v[0], 12, 0, 0);
  EXPECT_VEC3_EQ(v[1], 10, 2, 0);
}

TEST_F(SceneTest, TranslationAloneLeavesTheRotationIdentity) {
  ASSERT_TRUE(Build(std::string(kHeader) + "Transform { translation 1 2 3 children [ " +
                    TriangleShape("0 0 0, 1 0 0, 0 1 0") + " ] }\n"));
  EXPECT_VEC3_EQ(VertexPositions()[0], 1, 2, 3);
  Matrix4f identity;
  MatrixIdentity(&identity);
  // A translation moves positions only; the rotation matrix stays exactly the identity.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(importer->rotationMatrix[i], identity[i]) << i;
}

TEST_F(SceneTest, RotationTurnsAboutTheCenterAndTurnsTheRotationMatrix) {
  ASSERT_TRUE(Build(std::string(kHeader) + "Transform { rotation 0 0 1 1.5707963 center 1 0 0 children [ " +
                    TriangleShape("2 0 0, 0 0 0, 0 0 1") + " ] }\n"));
  const std::vector<Vec3f> v = VertexPositions();
  // Offsets from the center (1, 0, 0) are turned a quarter turn: (2, 0, 0) has offset (1, 0, 0),
  // turned to (0, 1, 0), so it ends at (1, 1, 0); (0, 0, 0) has offset (-1, 0, 0) and ends at (1,
  // -1, 0).
  EXPECT_VEC3_NEAR(v[0], 1, 1, 0);
  EXPECT_VEC3_NEAR(v[1], 1, -1, 0);
  Vec3f normal = {1, 0, 0};
  // The rotation matrix turns (1, 0, 0) to (0, 1, 0) without the center's shift, and its element
  // 12 stays 0.
  TransformPoint(&normal, &importer->rotationMatrix);
  EXPECT_VEC3_NEAR(normal, 0, 1, 0);
  EXPECT_EQ(importer->rotationMatrix[12], 0.0f);
}

TEST_F(SceneTest, ScaleAboutTheCenterKeepsTheCenter) {
  ASSERT_TRUE(Build(std::string(kHeader) + "Transform { scale 2 2 2 center 1 1 1 children [ " +
                    TriangleShape("1 1 1, 2 1 1, 1 3 1") + " ] }\n"));
  const std::vector<Vec3f> v = VertexPositions();
  // The center (1, 1, 1) stays fixed; (2, 1, 1) has offset (1, 0, 0), doubled to give (3, 1, 1),
  // and (1, 3, 1) goes to (1, 5, 1).
  EXPECT_VEC3_EQ(v[0], 1, 1, 1);
  EXPECT_VEC3_EQ(v[1], 3, 1, 1);
  EXPECT_VEC3_EQ(v[2], 1, 5, 1);
}

TEST_F(SceneTest, ScaleOrientationTurnsTheScaleAxes) {
  // The scale along x is turned onto y; without a scale the orientation does nothing.
  ASSERT_TRUE(Build(std::string(kHeader) +
                    "Transform { scaleOrientation 0 0 1 1.5707963 scale 2 1 1 children [ " +
                    TriangleShape("0 1 0, 1 0 0, 0 0 1") + " ] }\n"
                    "Transform { scaleOrientation 0 0 1 1.5707963 children [ " +
                    TriangleShape("0 1 0, 1 0 0, 0 0 1") + " ] }\n"));
  const std::vector<Vec3f> v = VertexPositions();
  ASSERT_EQ(v.size(), 6u);
  // SR^-1 turns (0, 1, 0) to (1, 0, 0), the scale doubles it to (2, 0, 0), and SR turns that to
  // (0, 2, 0); (1, 0, 0) ends on the unscaled axis and comes back to itself.
  EXPECT_VEC3_NEAR(v[0], 0, 2, 0);
  EXPECT_VEC3_NEAR(v[1], 1, 0, 0);
  // The second Transform has no scale, so its first corner stays at (0, 1, 0).
  EXPECT_VEC3_NEAR(v[3], 0, 1, 0);
}

TEST_F(SceneTest, AllFiveFieldsComposeAsTheVrmlTransform) {
  // M = T x C x R x SR x S x SR^-1 x C^-1. A scale orientation of an eighth turn tells SR from
  // SR^-1, and the quarter-turn rotation tells R's place from S's: (2, 0, 0) goes to (10.5, 1.5, 0)
  // only in this order.
  ASSERT_TRUE(Build(std::string(kHeader) +
                    "Transform { translation 10 0 0 center 1 0 0 rotation 0 0 1 1.5707963\n"
                    "  scaleOrientation 0 0 1 0.78539816 scale 2 1 1 children [ " +
                    TriangleShape("2 0 0, 1 0 0, 1 0 3") + " ] }\n"));
  const std::vector<Vec3f> v = VertexPositions();
  ASSERT_EQ(v.size(), 3u);
  // (2, 0, 0) less the center is (1, 0, 0); after SR^-1, S and SR it is (1.5, 0.5, 0), the quarter
  // turn gives (-0.5, 1.5, 0), and adding the center and the translation gives (10.5, 1.5, 0).
  EXPECT_VEC3_NEAR(v[0], 10.5f, 1.5f, 0);
  // (1, 0, 0) is the center, so only the center and the translation remain; the offset of (1, 0,
  // 3) lies along z, which neither the z-axis turns nor the x scale change.
  EXPECT_VEC3_NEAR(v[1], 11, 0, 0);
  EXPECT_VEC3_NEAR(v[2], 11, 0, 3);
  // The rotation-only twin takes the rotation alone.
  Vec3f normal = {1, 0, 0};
  TransformPoint(&normal, &importer->rotationMatrix);
  EXPECT_VEC3_NEAR(normal, 0, 1, 0);
}

TEST_F(SceneTest, UseInstanceBuildsTheSubtreeAgainWithItsOwnPath) {
  ASSERT_TRUE(Build(std::string(kHeader) + "DEF T Transform { translation 1 0 0 children [ " +
                    TriangleShape("0 0 0, 1 0 0, 0 1 0") + " ] }\n"
                    "Transform { translation 0 0 5 children [ USE T ] }\n"));
  ASSERT_EQ(model->shapes.Size(), 2u);
  // Each placement of T makes its own shape record; the second adds the outer (0, 0, 5).
  EXPECT_VEC3_EQ(FirstVertexOf(model, 0), 1, 0, 0);
  EXPECT_VEC3_EQ(FirstVertexOf(model, 1), 1, 0, 5);
}

TEST_F(SceneTest, FaceSetOutsideAShapeTakesTheMatricesOfTheLastShape) {
  ASSERT_TRUE(Build(std::string(kHeader) + "Transform { translation 5 0 0 children [ " +
                    TriangleShape("0 0 0, 1 0 0, 0 1 0") + " ] }\n"
                    "Transform { translation 0 7 0 children [ Group { children [\n"
                    "  IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                    "    coordIndex [ 0 1 2 -1 ] } ] } ] }\n"));
  ASSERT_EQ(model->shapes.Size(), 2u);
  // The face set under the second Transform takes the first Shape's translation 5 0 0 rather than
  // 0 7 0, and still gets its own shape record.
  EXPECT_VEC3_EQ(FirstVertexOf(model, 1), 5, 0, 0);
}

TEST_F(SceneTest, TopLevelFaceSetBuildsNothing) {
  ASSERT_TRUE(Build(std::string(kHeader) +
                    "IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 ] }\n"));
  // No Shape came before it, so neither a shape nor any vertex is made, and the build still
  // succeeds.
  EXPECT_EQ(model->shapes.Size(), 0u);
  EXPECT_EQ(model->vertices.Size(), 0u);
}

TEST_F(SceneTest, CfxMarkedShapesBuildNoGeometry) {
  ASSERT_TRUE(Build(std::string(kHeader) + "Group { children [ WorldInfo { info \"CFX\" }\n" +
                    TriangleShape("0 0 0, 1 0 0, 0 1 0") +
                    "\nDEF myStaticOverlay0 Transform { children [ " + TriangleShape("0 0 0, 1 0 0, 0 1 0") +
                    " ] }\n] }\n"));
  // Of the two Shapes under the CFX WorldInfo, only one yields a shape record.
  EXPECT_EQ(model->shapes.Size(), 1u);
}

// One bad field line; name becomes the test's suffix.
struct TransformFault {
  const char *name;
  const char *fields;
  int32_t code;
};
class TransformFieldFault : public SceneTest, public ::testing::WithParamInterface<TransformFault> {};

TEST_P(TransformFieldFault, FailsTheImportAtTheFieldsLine) {
  EXPECT_FALSE(Build(std::string(kHeader) + "Transform {\n" + GetParam().fields + "\n children [ " +
                     TriangleShape("0 0 0, 1 0 0, 0 1 0") + " ] }\n"));
  EXPECT_EQ(Code(), GetParam().code);
  EXPECT_EQ(Line(), 3u);
}

INSTANTIATE_TEST_SUITE_P(TransformFields, TransformFieldFault,
                         ::testing::Values(TransformFault{"ScaleTwoNumbers", "scale 2 2", kMsgExpectedThreeValues},
                                           TransformFault{"RotationThreeNumbers", "rotation 0 0 1", kMsgExpectedFourValues},
                                           TransformFault{"CenterWithBool", "center 0 TRUE 0", kMsgNotNumberValue}),
                         [](const auto &param) { return std::string(param.param.name); });

TEST_F(SceneTest, GeometryProgressReadsOnlyTheLastSteps) {
  ASSERT_TRUE(Build(std::string(kHeader) + TriangleShape("0 0 0, 1 0 0, 0 1 0") + "\n"));
  // Only the last start value and the last four reported steps are checked.
  EXPECT_EQ(sink.starts.back(), 40u);
  EXPECT_EQ(sink.Values(4), (std::vector<uint32_t>{37, 38, 39, 40}));
}

TEST_F(SceneTest, NestingPastTheDepthBoundFailsAtThatNodesLine) {
  std::string text = kHeader;
  const int depth = 5000;
  for (int i = 0; i < depth; ++i) text += "Group { children [\n";
  for (int i = 0; i < depth; ++i) text += "] }\n";
  // 5000 levels go far past kMaxShapeTreeDepth, and the build fails with the no-memory code.
  EXPECT_FALSE(Build(text));
  EXPECT_EQ(Code(), kMsgNoMemoryForModel);
  // The root is level 0; the Group on line k + 1 is level k.
  EXPECT_EQ(Line(), kMaxShapeTreeDepth + 1);
}

TEST_F(SceneTest, UseSharingCannotMakeTheWalkExplode) {
  // Each group holds the one before it twice: 2^40 paths from a few lines of text.
  std::string text = std::string(kHeader) + "DEF A0 Group { }\n";
  for (int i = 1; i <= 40; ++i) {
    const std::string prev = "A" + std::to_string(i - 1);
    text += "DEF A" + std::to_string(i) + " Group { children [ USE " + prev + " USE " + prev + " ] }\n";
  }
  // The build must fail with the no-memory code rather than visit every path.
  EXPECT_FALSE(Build(text));
  EXPECT_EQ(Code(), kMsgNoMemoryForModel);
}

TEST_F(SceneTest, RefusedTransformPushFailsAtItsLine) {
  ASSERT_TRUE(Convert(std::string(kHeader) + "\nTransform { }\n"));
  // The first commit call made after this one fails.
  VmFailAtCall(1, kVmCallCommit);
  EXPECT_FALSE(importer->BuildGeometry());
  // Reset right after the failing call, so the checks that follow and later tests are no longer
  // affected.
  VmResetFailureHooks();
  EXPECT_EQ(Code(), kMsgNoMemoryForModel);
  EXPECT_EQ(Line(), 3u);
}

}  // namespace

namespace {

struct LazyTransformCase {
  const char *name;
  const char *scene;  ///< after the header line; a Transform's faulty "scale 1 2" is read or not
  int32_t code;       ///< 0 when the file converts
  uint32_t line;
};
class LazyTransformFields : public SceneTest, public ::testing::WithParamInterface<LazyTransformCase> {};

// A Transform's fields are read only for the Shapes below it: a fault there is reported by the
// first such Shape, however deep, and a Transform without one converts.
TEST_P(LazyTransformFields, FaultIsReportedOnlyWhereAShapeNeedsTheMatrix) {
  const std::string triangle = TriangleShape("0 0 0, 1 0 0, 0 1 0");
  std::string scene = GetParam().scene;
  // Every '@' becomes the triangle Shape; the search restarts from the front, and that ends
  // because the triangle text holds no '@'.
  for (size_t at = scene.find('@'); at != std::string::npos; at = scene.find('@')) scene.replace(at, 1, triangle);
  // Build succeeds exactly when no fault is expected, and code and line must then be 0.
  EXPECT_EQ(Build(std::string(kHeader) + scene), GetParam().code == 0);
  EXPECT_EQ(Code(), GetParam().code);
  EXPECT_EQ(Line(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Transforms, LazyTransformFields,
    ::testing::Values(
        LazyTransformCase{"ShapeThreeLevelsBelow",
                          "Transform { translation 1 0 0 children [ @ ] }\n"
                          "Transform {\n scale 1 2\n children [ Transform { rotation 0 0 1 1 children [\n"
                          " Group { children [ Transform { children [ Shape { } ] } ] } ] } ] }\n",
                          kMsgExpectedThreeValues, 4},
        LazyTransformCase{"ShapeReachedThroughUse",
                          "DEF S Shape { }\n@\nTransform { translation 1 1 1 children [\n"
                          " Transform {\n  scale 1 2 children [ USE S ] } ] }\n",
                          kMsgExpectedThreeValues, 6},
        LazyTransformCase{"NoShapeBelow", "Transform {\n scale 1 2\n children [ Group { } ] }\n@\n", 0, 0},
        LazyTransformCase{"OnlyAFaceSetOutsideAShapeBelow",
                          "@\nTransform {\n scale 1 2\n children [ Group { children [\n"
                          "  IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                          "   coordIndex [ 0 1 2 -1 ] } ] } ] }\n",
                          0, 0}),
    [](const auto &param) { return std::string(param.param.name); });

TEST_F(SceneTest, DeepTransformsComposeEachLevelOntoItsParent) {
  // Shapes at several depths below the same levels, and a level entered again through USE: each
  // Shape's matrix is what composing its whole stack from the identity gives.
  std::string text = std::string(kHeader) + "DEF Inner Transform { rotation 1 1 0 0.3 scale 1 2 3 children [ " +
                     TriangleShape("1 2 3, 4 5 6, 7 8 10") + " ] }\n";
  // Forty nested Transforms with all five fields; USE Inner opens after levels 10, 20, 30 and 40
  // and once more inside the innermost level, so with Inner itself there are six shapes.
  for (int i = 0; i < 40; ++i) {
    text += "Transform { translation 0.5 -1 0.25 rotation 0 1 1 0.7 center 1 2 3 scaleOrientation 1 0 0 0.2 "
            "scale 1.1 0.9 1.05 children [\n";
    if (i % 10 == 9) text += "USE Inner\n";
  }
  text += "USE Inner\n";
  for (int i = 0; i < 40; ++i) text += "] }\n";
  ASSERT_TRUE(Build(text));
  ASSERT_EQ(model->shapes.Size(), 6u);
  // The reference: the stack of each placement composed from the identity, level by level.
  Matrix4f level;
  // One level as T × C × R × SR × S × SR^-1 × C^-1, multiplied in that order onto the identity.
  MatrixIdentity(&level);
  MatrixTranslate(0.5f, -1, 0.25f, &level);
  MatrixTranslate(1, 2, 3, &level);
  MatrixRotate(0.7f, 0, 1, 1, &level);
  MatrixRotate(0.2f, 1, 0, 0, &level);
  MatrixScale(1.1f, 0.9f, 1.05f, &level);
  MatrixRotate(-0.2f, 1, 0, 0, &level);
  MatrixTranslate(-1, -2, -3, &level);
  // USE instances are walked after a node's other children: the deepest placements come first.
  const int depths[] = {0, 40, 40, 30, 20, 10};
  for (uint32_t s = 0; s < 6; ++s) {
    Matrix4f m;
    MatrixIdentity(&m);
    // Each placement composes the level once per depth, then Inner's own rotation and scale.
    for (int d = 0; d < depths[s]; ++d) MatrixMultiply(&m, &level);
    MatrixRotate(0.3f, 1, 1, 0, &m);
    MatrixScale(1, 2, 3, &m);
    Vec3f expected = {1, 2, 3};
    TransformPoint(&expected, &m);
    const Vec3f got = FirstVertexOf(model, s);
    // The tolerance grows with the point's size, because forty levels of float products add
    // rounding.
    const float tolerance = 1e-3f * (1 + std::abs(expected.x) + std::abs(expected.y) + std::abs(expected.z));
    EXPECT_NEAR(got.x, expected.x, tolerance) << s;
    EXPECT_NEAR(got.y, expected.y, tolerance) << s;
    EXPECT_NEAR(got.z, expected.z, tolerance) << s;
  }
}

}  // namespace
