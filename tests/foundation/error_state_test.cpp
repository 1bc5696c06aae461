/*
 * Tests one shared ErrorState from GetErrorState, its message table and the helpers Fail and
 * InitErrorState. SetError stores a table code and a line number. GetErrorText looks up that
 * code's row, writes the row into the state's own text buffer with the argument field filling one
 * placeholder, and hands back a pointer to that buffer and the stored line. GetMessageText is the
 * bounds-checked lookup it relies on, and it yields an empty string for any code without a row.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/ErrorState.h"

TEST(ErrorState, StartsClearAndGetErrorTextFollowsTheLastError) {
  ErrorState *state = GetErrorState();
  EXPECT_FALSE(state->HasError());
  const char *text = nullptr;
  uint32_t line = 99;
  EXPECT_TRUE(state->GetErrorText(&text, &line));
  EXPECT_STREQ(text, "No any error");
  EXPECT_EQ(line, 0u);
  // The returned text is the state's own buffer, so each later GetErrorText call rewrites a string
  // that an earlier call handed out.
  EXPECT_EQ(text, state->text);

  // The line passed here is what GetErrorText reports later, traced as 12 in and 12 out.
  state->SetError(kMsgUseNameNotFound, 12);
  EXPECT_TRUE(state->HasError());
  ASSERT_TRUE(state->GetErrorText(&text, &line));
  EXPECT_STREQ(text, "USEd name not found in DEFs table");
  EXPECT_EQ(line, 12u);

  // A second failure overwrites the first; clearing to 0 ends the error.
  state->SetError(kMsgStringParsing, 3);
  ASSERT_TRUE(state->GetErrorText(&text, &line));
  EXPECT_STREQ(text, "String parsing error");
  EXPECT_EQ(line, 3u);
  state->SetError(kMsgNoError, 0);
  EXPECT_FALSE(state->HasError());
  ASSERT_TRUE(state->GetErrorText(&text, &line));
  EXPECT_STREQ(text, "No any error");
  EXPECT_EQ(line, 0u);
}

TEST(ErrorState, SetErrorKeepsOptionBitsAndInitClearsAll) {
  ErrorState *state = GetErrorState();
  state->optionBits = kOptionCfxMode | kOptionFixedMaterials;
  // Fail stores the error and returns false, so a failing step can end with a single return of its
  // result; kMsgNoMemoryForModel is code 28.
  EXPECT_FALSE(Fail(kMsgNoMemoryForModel, 7));
  EXPECT_EQ(state->code, 28);
  EXPECT_EQ(state->line, 7u);
  // SetError writes only code and line, so option bits kept in the same object outlive any error.
  EXPECT_EQ(state->optionBits, kOptionCfxMode | kOptionFixedMaterials);

  strcpy(state->argument, "x");
  // InitErrorState is the full reset: code, line, option bits, argument and text all go back to
  // zero.
  InitErrorState();
  EXPECT_EQ(state->code, 0);
  EXPECT_EQ(state->line, 0u);
  EXPECT_EQ(state->optionBits, 0u);
  EXPECT_EQ(state->argument[0], 0);
  EXPECT_EQ(state->text[0], 0);
}

TEST(ErrorState, ArgumentFillsTheRowsPlaceholderWithinBounds) {
  ErrorState *state = GetErrorState();
  const char *text = nullptr;
  uint32_t line = 0;
  strcpy(state->argument, "coords");
  // This row ends in one %s, which the argument field fills.
  state->SetError(kMsgVectorPushBack, 4);
  ASSERT_TRUE(state->GetErrorText(&text, &line));
  EXPECT_STREQ(text, "Not enough memory is available to storage this vector (push_back): coords");

  // A row with more conversions than the one argument keeps the rest as literal text.
  state->SetError(kMsgCannotImportAtLine, 4);
  ASSERT_TRUE(state->GetErrorText(&text, &line));
  EXPECT_STREQ(text, "Cannot import coords (line %d): %s.");

  // An argument that fills its whole field, unterminated, is cut and the text still ends.
  memset(state->argument, 'a', sizeof(state->argument));
  state->SetError(kMsgBlockOriginNotFound, 0);
  ASSERT_TRUE(state->GetErrorText(&text, &line));
  // 260 is the field's length here: the whole filled field is copied and nothing past it.
  const std::string expected = "Cannot find the origin of " + std::string(260, 'a') + " block";
  EXPECT_EQ(std::string(text), expected);

  // A code outside the table gives an empty text.
  state->SetError(107, 1);
  // An unknown code is still a successful lookup, giving true with empty text.
  ASSERT_TRUE(state->GetErrorText(&text, &line));
  EXPECT_STREQ(text, "");
}

TEST(MessageTable, RowsAreIndexedByCodeAndNeverNull) {
  // Row n holds code n, so a code indexes its row directly, and every text leaves room for the
  // terminator in a kErrorTextSize buffer.
  for (int32_t code = 0; code < kMessageCount; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(kMessageTable[code].code, code);
    ASSERT_NE(kMessageTable[code].text, nullptr);
    EXPECT_EQ(GetMessageText(code), kMessageTable[code].text);
    EXPECT_LT(strlen(GetMessageText(code)), kErrorTextSize);
  }
  // Negative and oversized codes are range-checked and give an empty string rather than null, so
  // callers may print the result unchecked.
  for (int32_t code : {-1, 107, 1000, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(code);
    ASSERT_NE(GetMessageText(code), nullptr);
    EXPECT_STREQ(GetMessageText(code), "");
  }
  // These codes lie inside the table but have empty rows.
  for (int32_t code : {3, 4, 5, 9, 11, 12, 13, 14, 15, 16, 17}) EXPECT_STREQ(GetMessageText(code), "");
}

TEST(MessageTable, TextsStandAsGiven) {
  struct Row { int32_t code; const char *text; };
  const Row rows[] = {
      {kMsgProductName, "Vek.7Q"},
      {kMsgAppTitle, "Vek.7Q VRML Import"},
      {kMsgProfileName, "Vek.7Q Trellune"},
      {kMsgVersion, "v20.04"},
      {kMsgCannotImportAtLine, "Cannot import %s (line %d): %s."},
      {kMsgCannotImport, "Cannot import %s: %s."},
      {kMsgFileNotFound, "File not found"},
      {kMsgVrml1NotSupported, "VRML 1.X is not supported"},
      {kMsgNoNodeAfterDef, "There is no node after DEF\n(should be DEF{name}{node} construction)"},
      {kMsgUseBeforeDef, "USE node statment is before DEF"},
      {kMsgExpectedOneField,
       "Should be only one field in the node\n(Color, Coordinate, Normal or TextureCoordinate)"},
      {kMsgTessEdgesIntersect, "Polygon tesselation: two edges are found to intersect"},
      {kMsgUnknownFaceSetFieldType, "Unknown IndeedFaceSet field type"},
      {kMsgVek7qHeadNotFound, "vek7Q file head not found"},
      {kMsgVek7qHeadMissing, "vek7Q file head not found"},
      {kMsgCalcFanEnergyMissingPoint, "CalcFanEnergy: triangle hasn't this point"},
  };
  // Each text is compared character for character with the table as it stands.
  for (const Row &row : rows) EXPECT_STREQ(GetMessageText(row.code), row.text) << row.code;

  // The writer puts row 10 into a line of blank-separated words.
  const char *address = GetMessageText(kMsgMakerAddress);
  EXPECT_STREQ(address, kMakerAddress);
  EXPECT_GT(strlen(address), 0u);
  // The text holds no blank, so it stays a single word in that line.
  EXPECT_EQ(strchr(address, ' '), nullptr);
}
