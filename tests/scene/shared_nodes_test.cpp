// Node conversion of shared and nested nodes: USE instances, value nodes held by several
// Appearances, and WorldInfo nodes nested or used, each giving what converting the record whole
// gives.
#include <string>
#include <vector>

#include "SceneFixture.h"

namespace {

constexpr const char *kHeader = "#VRML V2.0 utf8\n";

// ---- CFX detection -------------------------------------------------------------------------------

struct CfxCase {
  // Becomes the test's name suffix through the lambda in INSTANTIATE_TEST_SUITE_P, so it must stay
  // a valid gtest name: letters, digits and underscores only.
  const char *name;
  const char *scene;
  // Whether kOptionCfxMode is expected to be set after converting the scene.
  bool on;
};

// Taken together, the cases expect these rules. Comment text never counts. Text is not joined
// across two WorldInfos. Identifiers inside one WorldInfo are joined, so "C FX" counts. A DEF name
// inside the braces counts, but one around the WorldInfo does not. A used WorldInfo counts only if
// its DEF held the text.
constexpr CfxCase kCfxCases[] = {
    {"InnermostOfNested", "WorldInfo { x WorldInfo { x WorldInfo { info \"CFX\" } } }\n", true},
    {"OuterAfterItsInner", "WorldInfo { x WorldInfo { title \"a\" } info \"CFX\" }\n", true},
    {"SiblingAfterNested", "WorldInfo { x WorldInfo { } }\nWorldInfo { title \"CFX\" }\n", true},
    {"OnlyInComments", "WorldInfo { x WorldInfo { # CFX\n } # CFX\n }\n", false},
    {"SplitOverTwoNodes", "WorldInfo { info \"CF\" }\nWorldInfo { info \"X\" }\n", false},
    {"JoinedIdentifiers", "WorldInfo { C FX }\n", true},
    {"NameOfANodeInside", "WorldInfo { x DEF CFX Group { } }\n", true},
    {"NameOfTheNodeAround", "DEF CFX Group { children [ WorldInfo { } ] }\n", false},
    {"UsedWithout", "DEF W WorldInfo { info \"x\" }\nGroup { children [ USE W USE W ] }\n", false},
    {"DefUsedLater", "Group { children [ DEF W WorldInfo { info \"CFX\" } ] }\nFog { x USE W }\n", true},
};

class CfxDetection : public SceneTest, public ::testing::WithParamInterface<CfxCase> {};

// Conversion must succeed in every case; only the option bit is compared.
TEST_P(CfxDetection, FollowsTheKeptTextsBetweenWorldInfoBraces) {
  ASSERT_TRUE(Convert(std::string(kHeader) + GetParam().scene));
  EXPECT_EQ((Options() & kOptionCfxMode) != 0, GetParam().on);
}

INSTANTIATE_TEST_SUITE_P(WorldInfos, CfxDetection, ::testing::ValuesIn(kCfxCases),
                         [](const auto &param) { return std::string(param.param.name); });

// The NavigationInfo sits inside the outer WorldInfo but before the inner one's "CFX", so this
// case expects the bit to be set even though the CFX text comes later in the file.
TEST_F(SceneTest, NestedWorldInfoSwitchesCfxModeOnAtTheOuterOne) {
  // The outer WorldInfo's braces hold the inner one's text, so the NavigationInfo between the two
  // is already met in CFX mode and sets the bit.
  ASSERT_TRUE(Convert(std::string(kHeader) +
                      "Group { children [ WorldInfo {\n"
                      "  x NavigationInfo { type \"NONE\" headlight TRUE }\n"
                      "  x WorldInfo { info \"CFX\" } } ] }\n"));
  EXPECT_NE(Options() & kOptionFixedMaterials, 0u);
}

TEST_F(SceneTest, UsedCfxWorldInfoSkipsTheTopLevelNodesAfterItsDef) {
  EXPECT_FALSE(Convert(std::string(kHeader) +
                       "Group { children [ DEF W WorldInfo { info \"CFX\" } ] }\n"
                       "Group { children [ USE W ] }\n"));
  EXPECT_EQ(Code(), kMsgGroupingNodeHasNoShapeExt);
  EXPECT_EQ(Line(), 3u);
}

// ---- Errors in shared nodes ----------------------------------------------------------------------

struct SharedFaultCase {
  // Fault code expected from Code() once Convert fails.
  const char *name;
  const char *scene;
  int32_t code;
  // Expected 1-based line of the fault, counting the header line.
  uint32_t line;
};

constexpr SharedFaultCase kSharedFaultCases[] = {
    {"Material",
     "Shape { appearance Appearance { material DEF M Material {\n shininess 1 2 } } }\n"
     "Shape { appearance Appearance { material USE M } }\n",
     kMsgExpectedOneValue, 3},
    {"MaterialOfManyFields",
     "Shape { appearance Appearance { material DEF M Material { shininess 0.5 shininess 0.5\n"
     " shininess 0.5 shininess 0.5 shininess 0.5 shininess 0.5 shininess 0.5 shininess 0.5\n"
     " shininess 0.5 transparency TRUE } } }\n"
     "Shape { appearance Appearance { material USE M } }\n",
     kMsgNotNumberValue, 4},
    {"FaceSetValueNode",
     "Shape { geometry DEF F IndexedFaceSet {\n coord Coordinate { vector [ ] } } }\n"
     "Shape { geometry USE F }\n",
     kMsgExpectedPointField, 3},
    // A line set met before CFX mode is first read at its first instance after the WorldInfo.
    {"LineSetBeforeCfxMode",
     "Group { children [ Fog { x DEF L IndexedLineSet {\n colorPerVertex 1 } }\n"
     "WorldInfo { info \"CFX\" }\nShape { geometry USE L } ] }\n",
     kMsgNotBoolValue, 3},
};

class SharedFault : public SceneTest, public ::testing::WithParamInterface<SharedFaultCase> {};

// Conversion must fail, and the reported code and line must match the case.
TEST_P(SharedFault, IsReportedAtItsFirstReading) {
  EXPECT_FALSE(Convert(std::string(kHeader) + GetParam().scene));
  EXPECT_EQ(Code(), GetParam().code);
  EXPECT_EQ(Line(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(SharedNodes, SharedFault, ::testing::ValuesIn(kSharedFaultCases),
                         [](const auto &param) { return std::string(param.param.name); });

TEST_F(SceneTest, LineSetMetBeforeCfxModeStaysWithoutARecordOfItsOwn) {
  // Its instances after the WorldInfo carry its fields; linked as a Shape's child, it fails.
  EXPECT_FALSE(Convert(std::string(kHeader) +
                       "Group { children [ Shape { geometry\n DEF L IndexedLineSet { colorPerVertex FALSE } }\n"
                       "WorldInfo { info \"CFX\" }\nFog { x [ USE L USE L ] } ] }\n"));
  EXPECT_EQ(Code(), kMsgLineSetHasNoShapeExt);
  EXPECT_EQ(Line(), 3u);
  // Counts every USE instance in the node pool. Only the two "USE L" appear in this scene.
  uint32_t instances = 0;
  for (uint32_t i = 0; i < importer->nodes.Size(); ++i) {
    NodeRecord *node = importer->nodes.At(i);
    if (!node->IsUseInstance()) continue;
    ++instances;
    const LineSetExtRecord *ext = Ext<LineSetExtRecord>(node);
    ASSERT_NE(ext, nullptr);
    // Each instance's record points back to the instance itself, not to the DEF node.
    EXPECT_EQ(ext->node, node);
    EXPECT_EQ(ext->flags, 0u);
  }
  EXPECT_EQ(instances, 2u);
}

// ---- Shared values and links ---------------------------------------------------------------------

TEST_F(SceneTest, SharedValueNodesGiveEveryAppearanceTheirLastValues) {
  // Value nodes of many fields, read once and then taken again by the other Appearances; the later
  // of two fields wins, and members that a node does not name keep what was read before it.
  std::string material = "DEF M Material { diffuseColor 1 0 0 shininess 0.25";
  // Nine repeats put many fields in each value node. Only the first diffuseColor and shininess
  // differ from the values named later.
  for (int i = 0; i < 9; ++i) material += " ambientIntensity 0.5";
  material += " diffuseColor 0 1 0 }";
  std::string texture = "DEF T ImageTexture { repeatS FALSE url \"a.png\"";
  for (int i = 0; i < 9; ++i) texture += " repeatT FALSE";
  // The later repeatS TRUE and url list replace the earlier FALSE and "a.png". That gives
  // kMaterialRepeatS and the 6-byte "bc.png".
  texture += " repeatS TRUE url [ \"bc.png\" ] }";
  std::string transform = "DEF X TextureTransform { rotation 1";
  // Repeated "scale 2 3" leaves scale[1] at 3; "rotation 1" gives rotation 1.
  for (int i = 0; i < 9; ++i) transform += " scale 2 3";
  transform += " }";
  ASSERT_TRUE(Convert(std::string(kHeader) +
                      "Shape { appearance DEF A1 Appearance { material " + material + " texture " +
                      texture + " textureTransform " + transform + " } }\n"
                      "Shape { appearance DEF A2 Appearance { material USE M texture USE T textureTransform USE X } }\n"
                      "Shape { appearance DEF A3 Appearance { texture Material { transparency 0.75 shininess 0.5 }\n"
                      "  material USE M } }\n"));
  // A1 reads the nodes and A2 only uses them, yet both records must hold the same values and point
  // back to their own Appearance.
  for (const char *name : {"A1", "A2"}) {
    SCOPED_TRACE(name);
    const MaterialExtRecord *ext = Ext<MaterialExtRecord>(Named(name));
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->node, Named(name));
    EXPECT_EQ(ext->diffuseColor[0], 0.0f);
    EXPECT_EQ(ext->diffuseColor[1], 1.0f);
    EXPECT_EQ(ext->ambientIntensity, 0.5f);
    EXPECT_EQ(ext->shininess, 0.25f);
    EXPECT_EQ(ext->flags, kMaterialRepeatS);
    ASSERT_EQ(ext->urlLength, 6u);
    EXPECT_EQ(std::string(ext->url, ext->urlLength), "bc.png");
    EXPECT_EQ(ext->rotation, 1.0f);
    EXPECT_EQ(ext->scale[1], 3.0f);
  }
  // A3 reads an inline Material (in its texture field) before USE M. M never names transparency,
  // so 0.75 stays. M's shininess 0.25 replaces 0.5, and its final diffuseColor supplies the 1.
  const MaterialExtRecord *third = Ext<MaterialExtRecord>(Named("A3"));
  EXPECT_EQ(third->transparency, 0.75f);
  EXPECT_EQ(third->shininess, 0.25f);
  EXPECT_EQ(third->diffuseColor[1], 1.0f);
}

TEST_F(SceneTest, UseInstancesTakeTheRecordsAndLinksOfTheirDefNode) {
  ASSERT_TRUE(Convert(std::string(kHeader) +
                      "DEF G Group { children [\n"
                      "  Shape { appearance Appearance { material Material { shininess 0.5 } }\n"
                      "    geometry DEF F IndexedFaceSet { solid FALSE coordIndex [ 0 1 2 -1 ] } }\n"
                      "  DEF T Transform { } Box { } USE T ] }\n"
                      "Group { children [ USE G ] }\nFog { x [ USE G USE F ] }\n"));
  // Children of the DEF group's record. Every USE G instance must list these same three.
  const ShapeExtRecord *group = Ext<ShapeExtRecord>(Named("G"));
  const std::vector<ShapeExtRecord *> children = Children(group);
  ASSERT_EQ(children.size(), 3u);
  uint32_t groups = 0, faceSets = 0;
  // USE G appears twice (in the Group and in Fog) and USE F once. The USE T instance matches
  // neither branch and is not counted.
  for (uint32_t i = 0; i < importer->nodes.Size(); ++i) {
    NodeRecord *node = importer->nodes.At(i);
    if (!node->IsUseInstance()) continue;
    if (node->defNode == Named("G")) {
      ++groups;
      const ShapeExtRecord *ext = Ext<ShapeExtRecord>(node);
      EXPECT_EQ(ext->node, node);
      EXPECT_EQ(Children(ext), children);
      EXPECT_EQ(ext->primitive, group->primitive);
    } else if (node->defNode == Named("F")) {
      ++faceSets;
      const FaceSetExtRecord *ext = Ext<FaceSetExtRecord>(node);
      EXPECT_EQ(ext->node, node);
      // "solid FALSE" clears kFaceSetSolid from the 0x1f set expected on the instance.
      EXPECT_EQ(ext->flags, 0x1fu & ~kFaceSetSolid);
      // The instance must carry the same coordIndex value as the DEF node's record.
      EXPECT_EQ(ext->coordIndex, Ext<FaceSetExtRecord>(Named("F"))->coordIndex);
    }
  }
  EXPECT_EQ(groups, 2u);
  EXPECT_EQ(faceSets, 1u);
}

}  // namespace
