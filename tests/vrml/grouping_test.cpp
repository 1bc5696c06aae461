#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/vrml/ReaderFixture.h"
#include "vrml/CheckedPush.h"

namespace {

using Nodes = std::vector<NodeRecord *>;

// The instance of C is made before C's own USE links are reached in link order (the root record
// sorts first), and still carries C's instance of W.
TEST(Grouping, InstancesCarryCompleteRanges) {
  ReaderFixture reader;
  ASSERT_TRUE(
      reader.Read("DEF W Shape { }\n"
                  "DEF C Transform { translation 1 2 3 children [ Group { } USE W ] }\n"
                  "USE C\n"));
  NodeRecord *w = reader.Named("W");
  NodeRecord *c = reader.Named("C");
  ASSERT_NE(w, nullptr);
  ASSERT_NE(c, nullptr);
  const Nodes rootUses = reader.Uses(reader.Root());
  ASSERT_EQ(rootUses.size(), 1u);
  NodeRecord *cCopy = rootUses[0];
  EXPECT_TRUE(cCopy->IsUseInstance());
  EXPECT_EQ(cCopy->defNode, c);
  EXPECT_EQ(cCopy->parent, reader.Root());
  EXPECT_EQ(reader.Uses(cCopy), reader.Uses(c));
  ASSERT_EQ(reader.Uses(c).size(), 1u);
  EXPECT_EQ(reader.Uses(c)[0]->defNode, w);
  EXPECT_EQ(reader.Uses(c)[0]->parent, c);
  EXPECT_EQ(reader.Children(cCopy), reader.Children(c));
  EXPECT_EQ(reader.Children(c), Nodes{reader.FirstOfType(kNodeGroup)});
  EXPECT_EQ(reader.Fields(cCopy), reader.Fields(c));
  EXPECT_EQ(reader.Fields(c).size(), 1u);
  EXPECT_EQ(cCopy->instanceCount, 0u);
  EXPECT_EQ(reader.Instances(c), Nodes{cCopy});
}

TEST(Grouping, InstancesGroupByContainerAndByDefNode) {
  ReaderFixture reader;
  ASSERT_TRUE(
      reader.Read("DEF A Shape { }\n"
                  "Group { children [ USE A USE A ] }\n"
                  "Transform { children USE A }\n"
                  "Box { }\n"));
  NodeRecord *a = reader.Named("A");
  NodeRecord *group = reader.FirstOfType(kNodeGroup);
  NodeRecord *transform = reader.FirstOfType(kNodeTransform);
  const Nodes inGroup = reader.Uses(group);
  const Nodes inTransform = reader.Uses(transform);
  ASSERT_EQ(inGroup.size(), 2u);
  ASSERT_EQ(inTransform.size(), 1u);
  for (NodeRecord *instance : inGroup) EXPECT_EQ(instance->parent, group);
  EXPECT_EQ(inTransform[0]->parent, transform);
  EXPECT_EQ(reader.Instances(a), (Nodes{inGroup[0], inGroup[1], inTransform[0]}));
  // The instances are not children of their containers; only opened nodes are.
  EXPECT_EQ(group->childCount, 0u);
  // A node with no fields, children or USE statements keeps empty ranges.
  NodeRecord *box = reader.FirstOfType(kNodeBox);
  EXPECT_EQ(box->childCount + box->useCount + box->instanceCount + box->fieldCount, 0u);
  EXPECT_EQ(reader.Children(reader.Root()), (Nodes{a, group, transform, box}));
}

TEST(Grouping, DefNamesBindToTheirNodes) {
  const std::string longName(70, 'L');
  ReaderFixture reader;
  ASSERT_TRUE(reader.Read("DEF " + longName + " Shape { }\nDEF Tire Group { }\nUSE Tire\n"));
  NodeRecord *tire = reader.Named("Tire");
  ASSERT_NE(tire, nullptr);
  ASSERT_NE(tire->defNameToken, nullptr);
  EXPECT_TRUE(tire->defNameToken->IsBound());
  EXPECT_EQ(tire->defNameToken->BoundNode(), tire);
  // The name points into the packed texts, its length also in flags bits 3 to 8.
  const char *packed = reader.importer->text;
  EXPECT_GE(tire->name, packed);
  EXPECT_LT(tire->name, packed + reader.importer->textLength);
  EXPECT_EQ((tire->flags >> kNodeNameLengthShift) & kNodeNameLengthMask, 4u);
  NodeRecord *longNode = reader.Named(longName);
  ASSERT_NE(longNode, nullptr);
  EXPECT_EQ(longNode->nameLength, 70u);
  // The instance keeps the name its DEF node had before the binding: its type keyword.
  const Nodes instances = reader.Instances(tire);
  ASSERT_EQ(instances.size(), 1u);
  EXPECT_EQ(instances[0]->defNameToken, nullptr);
  EXPECT_EQ(instances[0]->nameLength, 5u);
  EXPECT_EQ(ReaderFixture::Name(instances[0]), "Group");
}

TEST(Grouping, FieldsGroupByOwnerInOrder) {
  ReaderFixture reader;
  ASSERT_TRUE(reader.Read(
      "Transform { translation 1 2 3 children [ Material { shininess 1 } ] rotation 0 1 0 2 }"));
  NodeRecord *transform = reader.FirstOfType(kNodeTransform);
  NodeRecord *material = reader.FirstOfType(kNodeMaterial);
  std::vector<uint32_t> names;
  for (FieldRecord *field : reader.Fields(transform)) names.push_back(field->nameToken->Code());
  EXPECT_EQ(names, (std::vector<uint32_t>{kFieldTranslation, kFieldRotation}));
  ASSERT_EQ(reader.Fields(material).size(), 1u);
  EXPECT_EQ(reader.Fields(material)[0]->nameToken->Code(), kFieldShininess);
}

// A full array fails with 28 rather than dropping the element (slot 46 holds 16384 ints and
// belongs to no array of the program).
TEST(Grouping, FullArrayFailsWithCode28) {
  ReaderFixture reader;
  PoolArray<int, 46> array;
  for (int i = 0; i < 16384; ++i) ASSERT_TRUE(PushChecked(&array, i, 7));
  EXPECT_FALSE(PushChecked(&array, 16384, 7));
  EXPECT_EQ(reader.Code(), kMsgNoMemoryForModel);
  EXPECT_EQ(reader.Line(), 7u);
  EXPECT_EQ(array.Size(), 16384u);
}

}  // namespace
