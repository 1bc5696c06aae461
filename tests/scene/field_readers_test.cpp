/*
 * Tests field readers in three ways: malformed values must fail with the expected message code and
 * source line, one field's values must be walked in order across the token list's blocks, and
 * parsed values must be stored in the node extension records. The parameterised fault test wraps
 * each case's fields in a fixed header, converts the text, and reads the recorded code and line
 * from the fixture. The other tests look up DEF-named nodes through the fixture and inspect their
 * extension records after a successful conversion.
 */
#include <string>

#include "SceneFixture.h"
#include "scene/FaceSetValues.h"
#include "scene/FieldReaders.h"

namespace {

// Each text puts the field at fault on line 3; `line` is where the code must point.
struct ReaderCase {
  // Used as the generated test name, so each case needs a distinct, identifier-safe name.
  const char *name;
  const char *fields;
  int32_t code;
  uint32_t line;
};

class FieldReaderFault : public SceneTest, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(FieldReaderFault, GivesItsCodeAndLine) {
  const std::string text = std::string("#VRML V2.0 utf8\nShape {\n") + GetParam().fields + "\n}\n";
  EXPECT_FALSE(Convert(text));
  EXPECT_EQ(Code(), GetParam().code);
  EXPECT_EQ(Line(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    FieldReaders, FieldReaderFault,
    ::testing::Values(
        ReaderCase{"CreaseAngleTwoNumbers", "geometry IndexedFaceSet { creaseAngle 1 2 }", kMsgExpectedOneValue, 3},
        ReaderCase{"SolidNotBool", "geometry IndexedFaceSet { solid\n 1 }", kMsgNotBoolValue, 3},
        ReaderCase{"SolidTwoValues", "geometry IndexedFaceSet { solid [ TRUE FALSE ] }", kMsgExpectedOneValue, 3},
        ReaderCase{"DiffuseTwoNumbers", "appearance Appearance { material Material { diffuseColor 1 0 } }",
                   kMsgExpectedThreeValues, 3},
        ReaderCase{"DiffuseWithBool", "appearance Appearance { material Material { diffuseColor\n 1\n TRUE 0 } }",
                   kMsgNotNumberValue, 5},
        ReaderCase{"ShininessBool", "appearance Appearance { material Material { shininess\n\n FALSE } }",
                   kMsgNotNumberValue, 5},
        ReaderCase{"TextureScaleThree", "appearance Appearance { textureTransform TextureTransform { scale 1 2 3 } }",
                   kMsgExpectedTwoValues, 3},
        ReaderCase{"UrlNumber", "appearance Appearance { texture ImageTexture { url\n 5 } }", kMsgNotStringValue, 4},
        ReaderCase{"RepeatNotBool", "appearance Appearance { texture ImageTexture { repeatT \"no\" } }",
                   kMsgNotBoolValue, 3}),
    [](const auto &param) { return std::string(param.param.name); });

TEST_F(SceneTest, FieldWalksCrossTokenBlocksInOrder) {
  // 7000 numbers with comments among them fill several blocks of the token list.
  std::string values;
  // Value i is the number i, and after every hundredth value a comment and newline follow, so 70
  // comments sit among the 7000 values.
  for (int i = 0; i < 7000; ++i) values += std::to_string(i) + (i % 100 == 99 ? " # a comment\n" : " ");
  ASSERT_TRUE(Convert("#VRML V2.0 utf8\nShape {\n geometry DEF F IndexedFaceSet { coordIndex [ " + values +
                      "] } }\n"));
  // The coordIndex field record of the face set named F, which the walks below read.
  const FieldRecord *field = Ext<FaceSetExtRecord>(Named("F"))->coordIndex;
  ASSERT_NE(field, nullptr);
  // Because value i is i, Index() must equal the running count at every step, which shows no value
  // was skipped, repeated or reordered at a block boundary or a comment.
  NumberWalk numbers(field);
  int count = 0;
  while (numbers.Next()) {
    if (numbers.Index() != count) ADD_FAILURE() << "value " << count << " reads " << numbers.Index();
    ++count;
  }
  EXPECT_EQ(count, 7000);
  // The walk gives the tokens that the list's own iterator steps through.
  FieldTokenWalk tokens(field);
  // The iterator starts at the field's first value and is the reference that the token walk is
  // compared against.
  TokenIterator it = field->firstValue;
  for (uint32_t k = 0; k < field->valueCount; ++k) {
    if (tokens.Next() != it.element) ADD_FAILURE() << "token " << k;
    // Advancing only while another value remains keeps the iterator from stepping past the field's
    // last token.
    if (k + 1 < field->valueCount) ++it;
  }
  // After exactly valueCount tokens the walk must be exhausted.
  EXPECT_EQ(tokens.Next(), nullptr);
}

TEST_F(SceneTest, FieldReadersStoreTheirValues) {
  ASSERT_TRUE(Convert("#VRML V2.0 utf8\nShape {\n"
                      " appearance DEF A Appearance {\n"
                      "  textureTransform TextureTransform { scale 2 3 scale 4 5 rotation 0.5 }\n"
                      "  texture ImageTexture { url \"one.png\" url [ \"two.jpg\" \"three\" ] repeatT FALSE } }\n"
                      " geometry DEF F IndexedFaceSet { ccw FALSE convex FALSE solid TRUE\n"
                      "  colorPerVertex FALSE normalPerVertex FALSE creaseAngle 0.75 } }\n"));
  const MaterialExtRecord *a = Ext<MaterialExtRecord>(Named("A"));
  // Here scale is given as 2 3 and then 4 5, and the stored pair is 4 5.
  EXPECT_EQ(a->scale[0], 4.0f) << "a field named twice: the later value wins";
  EXPECT_EQ(a->scale[1], 5.0f);
  EXPECT_EQ(a->rotation, 0.5f);
  // url is compared by pointer and length; of the two url fields, the stored value is the first
  // entry of the later list.
  EXPECT_EQ(std::string(a->url, a->urlLength), "two.jpg");
  // Only repeatS stays set: the text clears repeatT and never mentions repeatS.
  EXPECT_EQ(a->flags, kMaterialRepeatS);
  const FaceSetExtRecord *f = Ext<FaceSetExtRecord>(Named("F"));
  // Solid is the only flag left: ccw, convex, colorPerVertex and normalPerVertex are all set to
  // FALSE.
  EXPECT_EQ(f->flags, kFaceSetSolid);
  EXPECT_EQ(f->creaseAngle, 0.75f);
}

}  // namespace
