/*
 * Tests the scene stage's node conversion through the SceneTest fixture. Convert takes a VRML text
 * through the whole stage, while Read is followed by an explicit BuildShapes call so a
 * virtual-memory failure can be armed in between. Each test then checks the shape, material,
 * face-set and line-set records, the progress sink, the reported error code and line, and the
 * option bits. The first half covers ordinary conversion. The second half covers CFX mode, which a
 * WorldInfo switches on and which changes what gets records, how USE children link and what text
 * is copied into buffer spans.
 */
#include <string>

#include "SceneFixture.h"
#include "platform/VirtualMemory.h"

namespace {

constexpr const char *kHeader = "#VRML V2.0 utf8\n";

TEST_F(SceneTest, FileWithoutGroupingNodesHasOnlyTheRootRecord) {
  // Neither WorldInfo nor Box adds a record, so the one shape record is the root's, made for node
  // 0.
  ASSERT_TRUE(Convert(std::string(kHeader) + "WorldInfo { }\nBox { }\n"));
  ASSERT_EQ(importer->shapeExts.Size(), 1u);
  EXPECT_EQ(importer->shapeExts.At(0).node, importer->nodes.At(0));
  ASSERT_EQ(sink.starts.size(), 3u);  // lexer, parser, node conversion
  EXPECT_EQ(sink.starts[2], 1u);
  // With a single record, the expected progress is 1 and then the total 1 again.
  EXPECT_EQ(sink.Values(3), (std::vector<uint32_t>{1, 1}));
}

TEST_F(SceneTest, ProgressRisesOverTheLinkingSteps) {
  // The records are root, Group, Shape and Transform, so the node-conversion stage starts with a
  // total of 4.
  ASSERT_TRUE(Convert(std::string(kHeader) + "Group { children [ Shape { } Transform { } ] }\n"));
  ASSERT_EQ(importer->shapeExts.Size(), 4u);
  EXPECT_EQ(sink.starts[2], 4u);
  // The expected values climb from 1 to 4, one per record, and then repeat the total 4.
  EXPECT_EQ(sink.Values(3), (std::vector<uint32_t>{1, 2, 3, 4, 4}));
}

TEST_F(SceneTest, AppearanceTakesVrmlDefaultsAndMaterialValues) {
  ASSERT_TRUE(Convert(std::string(kHeader) +
                      "Shape { appearance DEF Plain Appearance { } }\n"
                      "Shape { appearance DEF Red Appearance {\n"
                      "  material Material { diffuseColor 1 0 0 ambientIntensity 0.5 shininess 0.7\n"
                      "    emissiveColor 0 0 1 specularColor 0.5 0.5 0.5 transparency 0.25 }\n"
                      "  texture ImageTexture { url [ \"a.png\" \"b.png\" ] repeatS FALSE }\n"
                      "  textureTransform TextureTransform { center 1 2 rotation 3 scale 4 5\n"
                      "    translation 6 7 } } }\n"));
  // Plain has no material, texture or transform, so every value checked here is a default: 0.2
  // ambient and shininess and 0.8 diffuse, as in the VRML Material node.
  const MaterialExtRecord *plain = Ext<MaterialExtRecord>(Named("Plain"));
  ASSERT_NE(plain, nullptr);
  EXPECT_FLOAT_EQ(plain->ambientIntensity, 0.2f);
  EXPECT_FLOAT_EQ(plain->shininess, 0.2f);
  EXPECT_EQ(plain->transparency, 0.0f);
  EXPECT_FLOAT_EQ(plain->diffuseColor[2], 0.8f);
  EXPECT_EQ(plain->emissiveColor[0], 0.0f);
  EXPECT_EQ(plain->url, nullptr);
  EXPECT_EQ(plain->urlLength, 0u);
  // Plain's flags are 0x3; the only flag-related difference in Red is repeatS FALSE, and Red's
  // flags are 0x2.
  EXPECT_EQ(plain->flags, 0x3u);
  EXPECT_EQ(plain->scale[0], 1.0f);
  EXPECT_EQ(plain->center[1], 0.0f);

  const MaterialExtRecord *red = Ext<MaterialExtRecord>(Named("Red"));
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->diffuseColor[0], 1.0f);
  EXPECT_EQ(red->diffuseColor[1], 0.0f);
  EXPECT_EQ(red->ambientIntensity, 0.5f);
  EXPECT_FLOAT_EQ(red->shininess, 0.7f);
  EXPECT_EQ(red->emissiveColor[2], 1.0f);
  EXPECT_EQ(red->specularColor[1], 0.5f);
  EXPECT_EQ(red->transparency, 0.25f);
  // Only the first url entry is kept, so "a.png" gives length 5 and "b.png" is dropped.
  ASSERT_EQ(red->urlLength, 5u);
  EXPECT_EQ(std::string(red->url, red->urlLength), "a.png");
  EXPECT_EQ(red->flags, 0x2u);
  EXPECT_EQ(red->center[0], 1.0f);
  EXPECT_EQ(red->rotation, 3.0f);
  EXPECT_EQ(red->scale[1], 5.0f);
  EXPECT_EQ(red->translation[1], 7.0f);

  // Each Shape's record links its own Appearance.
  EXPECT_EQ(importer->shapeExts.At(2).appearance, red);
}

TEST_F(SceneTest, EmptyUrlLeavesTheTextureUnset) {
  ASSERT_TRUE(Convert(std::string(kHeader) +
                      "Shape { appearance DEF A Appearance { texture ImageTexture { url [ ] } } }\n"));
  EXPECT_EQ(Ext<MaterialExtRecord>(Named("A"))->url, nullptr);
  EXPECT_EQ(Ext<MaterialExtRecord>(Named("A"))->urlLength, 0u);
}

// The second Appearance reaches the Material only through USE, yet it still gets the DEF node's
// diffuseColor.
TEST_F(SceneTest, SharedMaterialIsReadForEveryAppearance) {
  ASSERT_TRUE(Convert(std::string(kHeader) +
                      "Shape { appearance Appearance { material DEF M Material { diffuseColor 0 1 0 } } }\n"
                      "Shape { appearance DEF Second Appearance { material USE M } }\n"));
  const MaterialExtRecord *second = Ext<MaterialExtRecord>(Named("Second"));
  EXPECT_EQ(second->diffuseColor[0], 0.0f);
  EXPECT_EQ(second->diffuseColor[1], 1.0f);
}

TEST_F(SceneTest, FaceSetValueNodesLandByTheirOwnType) {
  // The field names are swapped on purpose: texCoord holds a Coordinate and coord holds a
  // TextureCoordinate.
  ASSERT_TRUE(Convert(std::string(kHeader) +
                      "Shape { geometry DEF F IndexedFaceSet {\n"
                      "  texCoord Coordinate { point [ 0 0 0 ] }\n"
                      "  coord TextureCoordinate { point [ 0 0 ] }\n"
                      "  normal Normal { vector [ 0 0 1 ] } color Color { color [ 1 0 0 ] }\n"
                      "  solid FALSE creaseAngle 1.25 coordIndex [ 0 0 0 -1 ] texCoordIndex [ ] } }\n"));
  const FaceSetExtRecord *f = Ext<FaceSetExtRecord>(Named("F"));
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->coord, nullptr);
  ASSERT_NE(f->texCoord, nullptr);
  // coord ends up pointing at the Coordinate's field, so value nodes are placed by node type, not
  // by the field they sit in.
  EXPECT_EQ(f->coord->owner->typeToken->Code(), kNodeCoordinate);
  EXPECT_EQ(f->texCoord->owner->typeToken->Code(), kNodeTextureCoordinate);
  EXPECT_EQ(f->normal->nameToken->Code(), kFieldVector);
  EXPECT_EQ(f->color->nameToken->Code(), kFieldColor);
  EXPECT_EQ(f->coordIndex->valueCount, 4u);
  // An empty texCoordIndex is still linked, while an absent colorIndex stays null.
  EXPECT_NE(f->texCoordIndex, nullptr);
  EXPECT_EQ(f->colorIndex, nullptr);
  EXPECT_EQ(f->flags, 0x1fu & ~kFaceSetSolid);
  EXPECT_EQ(f->creaseAngle, 1.25f);
  EXPECT_EQ(importer->shapeExts.At(1).faceSet, f);
}

TEST_F(SceneTest, FaceSetDefaultsAndEmptyValueNode) {
  ASSERT_TRUE(Convert(std::string(kHeader) +
                      "Shape { geometry DEF F IndexedFaceSet { coord Coordinate { } } }\n"));
  const FaceSetExtRecord *f = Ext<FaceSetExtRecord>(Named("F"));
  // With no fields set, the flags are all five low bits and creaseAngle is 0.5.
  EXPECT_EQ(f->flags, 0x1fu);
  EXPECT_EQ(f->creaseAngle, 0.5f);
  // A Coordinate with no point field links nothing.
  EXPECT_EQ(f->coord, nullptr);
}

struct ValueNodeCase {
  const char *name;
  const char *valueNode;
  int32_t code;
};
class ValueNodeFault : public SceneTest, public ::testing::WithParamInterface<ValueNodeCase> {};

TEST_P(ValueNodeFault, GivesItsCodeAtTheValueNodesLine) {
  EXPECT_FALSE(Convert(std::string(kHeader) + "Shape {\n geometry IndexedFaceSet {\n\n " +
                       GetParam().valueNode + " } }\n"));
  EXPECT_EQ(Code(), GetParam().code);
  EXPECT_EQ(Line(), 5u);
}

INSTANTIATE_TEST_SUITE_P(
    ValueNodes, ValueNodeFault,
    ::testing::Values(ValueNodeCase{"TwoFields", "coord Coordinate { point [ 0 0 0 ] vector [ 0 0 1 ] }", kMsgExpectedOneField},
                      ValueNodeCase{"ColorWithPoint", "color Color { point [ 1 0 0 ] }", kMsgExpectedColorField},
                      ValueNodeCase{"CoordinateWithVector", "coord Coordinate { vector [ 1 0 0 ] }", kMsgExpectedPointField},
                      ValueNodeCase{"TextureCoordinateWithColor", "texCoord TextureCoordinate { color [ 1 0 ] }", kMsgExpectedPointField},
                      ValueNodeCase{"NormalWithPoint", "normal Normal { point [ 1 0 0 ] }", kMsgExpectedVectorField}),
    [](const auto &param) { return std::string(param.param.name); });

TEST_F(SceneTest, ChildrenAreLinkedByType) {
  ASSERT_TRUE(Convert(std::string(kHeader) +
                      "DEF T Transform { children [\n"
                      "  DEF S Shape { geometry Sphere { } }\n"
                      "  Group { }\n"
                      "  USE S\n"
                      "  Shape { geometry IndexedLineSet { coord Coordinate { point [ 0 0 0 ] } } }\n"
                      "] }\n"
                      "IndexedFaceSet { }\n"));
  // shapeExts slot 0 is the root record.
  const ShapeExtRecord *root = &importer->shapeExts.At(0);
  const ShapeExtRecord *transform = Ext<ShapeExtRecord>(Named("T"));
  EXPECT_NE(root->faceSet, nullptr) << "a top-level face set is linked to the root";
  // The top-level IndexedFaceSet is not a child, so the root's only child is T.
  ASSERT_EQ(Children(root), std::vector<ShapeExtRecord *>{const_cast<ShapeExtRecord *>(transform)});

  // Outside CFX mode a USE among the children is linked after them.
  std::vector<ShapeExtRecord *> children = Children(transform);
  // S, Group and the line-set Shape come first in file order, then USE S, giving four.
  ASSERT_EQ(children.size(), 4u);
  EXPECT_EQ(children[0], Ext<ShapeExtRecord>(Named("S")));
  EXPECT_TRUE(children[3]->node->IsUseInstance());
  EXPECT_EQ(children[3]->node->defNode, Named("S"));
  EXPECT_NE(children[0]->primitive, nullptr);
  EXPECT_EQ(*children[0]->primitive, FirstOfType(kNodeSphere));
  EXPECT_NE(children[3]->primitive, nullptr) << "the instance carries the DEF node's children";

  // Outside CFX mode a line set gets no record, and no error.
  EXPECT_EQ(children[2]->lineSet, nullptr);
  EXPECT_EQ(importer->lineSetExts.Size(), 0u);
}

// Lines run header 1, "Shape {" 2 and the Appearance 3, so the refused record is reported at the
// Appearance's line.
TEST_F(SceneTest, RecordThatCannotBeStoredFailsAtItsNodesLine) {
  ASSERT_TRUE(Read(std::string(kHeader) + "Shape {\n appearance Appearance { } }\n"));
  // The first block allocation in BuildShapes is made to fail.
  VmFailAtCall(1, kVmCallAllocBlock);
  EXPECT_FALSE(importer->BuildShapes());
  VmResetFailureHooks();
  EXPECT_EQ(Code(), kMsgNoMemoryForModel);
  EXPECT_EQ(Line(), 3u);
}

TEST_F(SceneTest, RefusedChildLinkFailsAtTheChildsLine) {
  ASSERT_TRUE(Read(std::string(kHeader) + "\nGroup { children [ Shape { } ] }\n"));
  // The first commit holds the shape ext records; the second would hold the first child link.
  VmFailAtCall(2, kVmCallCommit);
  EXPECT_FALSE(importer->BuildShapes());
  VmResetFailureHooks();
  EXPECT_EQ(Code(), kMsgNoMemoryForModel);
  EXPECT_EQ(Line(), 3u);
  // The root, Group and Shape records exist before the child link is refused.
  EXPECT_EQ(importer->shapeExts.Size(), 3u);
}

// ---- CFX mode ------------------------------------------------------------------------------------

std::string CfxScene(const std::string &inside) {
  return std::string(kHeader) + "Group { children [\nWorldInfo { info [ \"CFX scene\" ] }\n" + inside + "] }\n";
}

TEST_F(SceneTest, WorldInfoSwitchesCfxModeOnByItsKeptTexts) {
  // "CFX" appears only in a comment, and the title has no "CFX", so the mode stays off and no span
  // array is reserved.
  ASSERT_TRUE(Convert(std::string(kHeader) + "WorldInfo { # CFX\n title \"plain\" }\n"));
  EXPECT_EQ(Options() & kOptionCfxMode, 0u);
  EXPECT_EQ(model->bufferSpans.Begin(), nullptr);
}

TEST_F(SceneTest, CfxWorldInfoReservesTheSegmentAndSpanArrays) {
  ASSERT_TRUE(Convert(CfxScene("")));
  EXPECT_NE(Options() & kOptionCfxMode, 0u);
  EXPECT_NE(model->bufferSpans.Begin(), nullptr);
  EXPECT_NE(model->lineSegments.Begin(), nullptr);
}

TEST_F(SceneTest, CfxModeSkipsTopLevelNodesSoLinkingTheRootFails) {
  EXPECT_FALSE(Convert(std::string(kHeader) + "WorldInfo { info \"CFX\" }\n\nTransform { }\n"));
  EXPECT_EQ(Code(), kMsgGroupingNodeHasNoShapeExt);
  EXPECT_EQ(Line(), 4u);
}

struct MissingRecordCase {
  const char *name;
  const char *topLevel;
  int32_t code;
};
class CfxTopLevelChild : public SceneTest, public ::testing::WithParamInterface<MissingRecordCase> {};

TEST_P(CfxTopLevelChild, WithoutItsRecordFailsAtItsLine) {
  // After the WorldInfo, top-level nodes get no record, so the root's link to them fails.
  EXPECT_FALSE(Convert(std::string(kHeader) + "WorldInfo { info \"CFX\" }\n\n" + GetParam().topLevel + "\n"));
  EXPECT_EQ(Code(), GetParam().code);
  EXPECT_EQ(Line(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    MissingRecords, CfxTopLevelChild,
    ::testing::Values(MissingRecordCase{"FaceSet", "IndexedFaceSet { }", kMsgFaceSetHasNoShapeExt},
                      MissingRecordCase{"LineSet", "IndexedLineSet { }", kMsgLineSetHasNoShapeExt},
                      MissingRecordCase{"Primitive", "Cone { }", kMsgPrimitiveHasNoShapeExt},
                      MissingRecordCase{"Appearance", "Appearance { }", kMsgMaterialHasNoMaterialExt}),
    [](const auto &param) { return std::string(param.param.name); });

TEST_F(SceneTest, CfxModeLinksLineSetsButNoUseInstances) {
  ASSERT_TRUE(Convert(CfxScene("DEF S Shape { geometry IndexedLineSet { colorPerVertex FALSE } }\n"
                               "DEF G Group { children [ USE S ] }\n")));
  const ShapeExtRecord *shapeExt = Ext<ShapeExtRecord>(Named("S"));
  ASSERT_NE(shapeExt->lineSet, nullptr);
  // With colorPerVertex FALSE, the line set's flags are 0.
  EXPECT_EQ(shapeExt->lineSet->flags, 0u);
  // USE S inside G is not linked in CFX mode, so G has no children.
  EXPECT_EQ(Ext<ShapeExtRecord>(Named("G"))->childCount, 0u);
}

struct NavigationCase {
  const char *name;
  const char *navigation;
  bool set;
};
class NavigationInfoBit : public SceneTest, public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(NavigationInfoBit, FollowsTheFifthTokenAfterTheKeyword) {
  // The first NavigationInfo's fifth token is an identifier, so it sets the bit; the case's decides.
  ASSERT_TRUE(Convert(CfxScene(std::string("NavigationInfo { }\n") + GetParam().navigation)));
  // In FifthFalse, the tokens after the keyword are "{", type, "NONE", headlight, FALSE, so the
  // fifth is FALSE and the bit clears. In FalseThird the fifth is the "]" that closes the
  // children, so the bit stays set.
  EXPECT_EQ((Options() & kOptionFixedMaterials) != 0, GetParam().set);
}

INSTANTIATE_TEST_SUITE_P(Navigation, NavigationInfoBit,
                         ::testing::Values(NavigationCase{"FifthFalse", "NavigationInfo { type \"NONE\" headlight FALSE }\n", false},
                                           NavigationCase{"FifthTrue", "NavigationInfo { type \"NONE\" headlight TRUE }\n", true},
                                           NavigationCase{"FalseThird", "NavigationInfo { headlight FALSE }\n", true}),
                         [](const auto &param) { return std::string(param.param.name); });

TEST_F(SceneTest, NavigationInfoNearTheEndNeverLooksPastTheTokens) {
  // Four tokens follow: "{", "}", "]" and "}".
  ASSERT_TRUE(Convert(CfxScene("NavigationInfo { }")));
  // With only four tokens left there is no fifth token to read, and the bit set by this
  // NavigationInfo remains.
  EXPECT_NE(Options() & kOptionFixedMaterials, 0u);
}

TEST_F(SceneTest, CfxSpansCopyTheirExactBytes) {
  ASSERT_TRUE(Convert(CfxScene("DEF myButtonTransformEarly Transform { }\n"
                               "NavigationInfo { type \"NONE\" }\n"
                               "DEF myButtonTransfor Transform { }\n"
                               "DEF myButtonTransform1 Transform { }\n"
                               "DEF myStaticOverlay0 Transform { children [ Shape { } ]\n"
                               "  }  # closed\n"
                               "DEF After Shape { }\n")));
  const std::vector<BufferSpan> spans = Spans();
  ASSERT_EQ(spans.size(), 2u);
  // The span starts at NavigationInfo and ends just before "DEF myButtonTransform1". The DEF named
  // myButtonTransfor, one letter short, falls inside it, and the Early transform before
  // NavigationInfo is in no span.
  EXPECT_EQ(SpanText(spans[0]),
            "NavigationInfo { type \"NONE\" }\nDEF myButtonTransfor Transform { }\n");
  // The overlay's span runs to the end of its closing brace's line, including the trailing comment
  // but not the newline.
  EXPECT_EQ(SpanText(spans[1]), "DEF myStaticOverlay0 Transform { children [ Shape { } ]\n  }  # closed");

  // The overlay and everything the walk converts after it carry the CFX mark.
  EXPECT_EQ(Named("myButtonTransform1")->flags & kNodeFlagCfxMark, 0u);
  EXPECT_NE(Named("myStaticOverlay0")->flags & kNodeFlagCfxMark, 0u);
  EXPECT_NE(FirstOfType(kNodeShape)->flags & kNodeFlagCfxMark, 0u);
  EXPECT_NE(Named("After")->flags & kNodeFlagCfxMark, 0u);
}

TEST_F(SceneTest, OverlayBraceAtTheEndOfTheTextEndsItsSpan) {
  const std::string text = std::string(kHeader) +
                           "Group { children [ WorldInfo { info \"CFX\" } DEF myStaticOverlay0 Group { } ] }";
  ASSERT_TRUE(Convert(text));
  ASSERT_EQ(Spans().size(), 1u);
  // The closing brace is the last character of the text, and the span still ends there.
  EXPECT_EQ(SpanText(Spans()[0]), "DEF myStaticOverlay0 Group { }");
}

TEST_F(SceneTest, OverlayNeverOpenedStoresNoSpanButStartsOne) {
  ASSERT_TRUE(Convert(CfxScene("DEF myStaticOverlay0 Transform\n"
                               "Shape { }\n"
                               "DEF myButtonTransform Group { }\n")));
  const std::vector<BufferSpan> spans = Spans();
  ASSERT_EQ(spans.size(), 1u);
  // The overlay has no braces, so its span runs on through the Shape and stops before the DEF of
  // myButtonTransform.
  EXPECT_EQ(SpanText(spans[0]), "DEF myStaticOverlay0 Transform\nShape { }\n");
  EXPECT_NE(FirstOfType(kNodeShape)->flags & kNodeFlagCfxMark, 0u);
}

TEST_F(SceneTest, SpanPastTheSpanArraysRoomFailsWith28) {
  // The span array holds whole 64 KB units: 4096 spans. The 4097th button's span does not fit.
  std::string buttons = "NavigationInfo { }\n";
  for (int i = 0; i < 4097; ++i) buttons += "DEF myButtonTransform" + std::to_string(i) + " Transform { }\n";
  EXPECT_FALSE(Convert(CfxScene(buttons)));
  EXPECT_EQ(Code(), kMsgNoMemoryForModel);
  EXPECT_EQ(Line(), 4101u);  // the 4097th button's line
  // The 4096 spans stored before the failure remain in the array.
  EXPECT_EQ(model->bufferSpans.Size(), 4096u);
}

}  // namespace
