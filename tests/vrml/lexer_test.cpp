/*
 * Tests the lexer alone, and each check builds a fresh ReaderFixture and calls Tokenize on a text
 * held in memory. Some tests read token codes through Codes(). Others read whole records through
 * Tokens() to check offsets, lengths, lines and number values. Further tests check how kept texts
 * are packed into a new buffer, how lengths and lines too large for the packed token word are
 * kept, how line counts run through numbers and strings, and how progress is reported.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/vrml/ReaderFixture.h"
#include "vrml/Keywords.h"

namespace {

// One input text and the full sequence of token codes it must give; name labels the case through
// SCOPED_TRACE.
struct CodeCase {
  const char *name;
  std::string text;
  std::vector<uint32_t> codes;
};

// Several cases pin edges: a number with nothing after it at the end of the text makes no token,
// "5abc" loses its digit and leaves one identifier, and lone signs or points make nothing, so "- +
// . x" yields only x.
const CodeCase kCodeCases[] = {
    {"empty", "", {}},
    {"nested without spaces",
     "Transform{children[Shape{}]}",
     {kNodeTransform, kTokOpenBrace, kFieldChildren, kTokOpenBracket, kNodeShape, kTokOpenBrace,
      kTokCloseBrace, kTokCloseBracket, kTokCloseBrace}},
    {"keyword after DEF is a name",
     "DEF Shape Shape { }",
     {kStmtDef, kTokIdentifier, kNodeShape, kTokOpenBrace, kTokCloseBrace}},
    {"keyword after USE stays", "USE Shape", {kStmtUse, kNodeShape}},
    {"booleans only in capitals", "TRUE FALSE true", {kTokTrue, kTokFalse, kTokIdentifier}},
    {"commas part numbers", "1,2,3\n", {kTokNumber, kTokNumber, kTokNumber}},
    {"failed number skips its digit", "5abc ", {kTokIdentifier}},
    {"identifier characters continue a keyword",
     "Shape_1 Shape.x Shapes url",
     {kTokIdentifier, kTokIdentifier, kTokIdentifier, kFieldUrl}},
    // A comma ends a name as a blank would.
    {"comma ends keywords", "Shape, FALSE,TRUE,url", {kNodeShape, kTokFalse, kTokTrue, kFieldUrl}},
    {"comma ends names", "USE o2,USE o2, a,b", {kStmtUse, kTokIdentifier, kStmtUse,
                                                 kTokIdentifier, kTokIdentifier, kTokIdentifier}},
    {"control and high bytes end a keyword",
     "Shape\tGroup\rBox\x80"
     "Cone",
     {kNodeShape, kNodeGroup, kNodeBox, kNodeCone}},
    {"comment runs to the line end", "# a comment { }\nShape", {kTokComment, kNodeShape}},
    {"identifier starts",
     "$a %b _c a.b T.rotation",
     {kTokIdentifier, kTokIdentifier, kTokIdentifier, kTokIdentifier, kTokIdentifier}},
    {"number ending the text makes no token", "Shape 9", {kNodeShape}},
    {"keyword ending the text", "Shape", {kNodeShape}},
    {"keyword prefix is an identifier", "Shap", {kTokIdentifier}},
    {"zero byte inside the text ends a keyword",
     std::string("Shape\0Group", 11),
     {kNodeShape, kNodeGroup}},
    {"interface words",
     "eventIn eventOut exposedField field IS ROUTE a.b TO c.d",
     {kStmtEventIn, kStmtEventOut, kStmtExposedField, kStmtField, kStmtIs, kStmtRoute,
      kTokIdentifier, kStmtTo, kTokIdentifier}},
    {"signs and points without digits", "- + . x", {kTokIdentifier}},
};

// Every case runs on its own fixture, and the trace names the case that fails.
TEST(Lexer, TokenCodes) {
  for (const CodeCase &c : kCodeCases) {
    SCOPED_TRACE(c.name);
    ReaderFixture reader;
    ASSERT_TRUE(reader.Tokenize(c.text));
    EXPECT_EQ(reader.Codes(), c.codes);
  }
}

// Every keyword is matched to its own code, and turned into an identifier right after DEF.
TEST(Lexer, EveryKeywordHasItsCode) {
  // Each keyword gives one line "K DEF K", expecting its own code, then DEF, then an identifier,
  // because the word after DEF is always read as a name.
  std::string text;
  std::vector<uint32_t> codes;
  // Codes with no keyword text are skipped, and so is DEF, whose line is added by hand below.
  for (uint32_t code = 0; code <= kFieldZSpacing; ++code) {
    if (KeywordText(code) == nullptr || code == kStmtDef) continue;
    text += std::string(KeywordText(code)) + " DEF " + KeywordText(code) + "\n";
    codes.insert(codes.end(), {code, kStmtDef, kTokIdentifier});
  }
  // DEF after DEF also becomes an identifier.
  text += "DEF DEF\n";
  codes.insert(codes.end(), {kStmtDef, kTokIdentifier});
  EXPECT_EQ(KeywordText(kNodeProtoInstance), nullptr);
  EXPECT_EQ(KeywordText(kTokComment), nullptr);
  ReaderFixture reader;
  ASSERT_TRUE(reader.Tokenize(text));
  EXPECT_EQ(reader.Codes(), codes);
  const std::vector<TokenRecord *> tokens = reader.Tokens();
  for (size_t i = 0; i + 2 < tokens.size(); i += 3) {
    EXPECT_EQ(tokens[i]->Length(), strlen(KeywordText(codes[i])));
    EXPECT_EQ(tokens[i]->Line(), i / 3 + 1);
  }
}

// Expected float value and byte length of the first token, which must be a number.
struct NumberCase {
  const char *text;
  float value;
  uint32_t length;
};

// "0x1F " reads as hex 31 over 4 bytes, and "- 5 " spans 3 bytes because the blank between sign
// and digit belongs to the number. In "12]" and ".5," the bracket and comma end the number and are
// not part of it.
const NumberCase kNumberCases[] = {
    {"0x1F ", 31.0f, 4}, {"-2.5e-1 ", -0.25f, 7}, {"- 5 ", -5.0f, 3},
    {"12]", 12.0f, 2},   {".5,", 0.5f, 2},
};

TEST(Lexer, NumberValuesAndSpans) {
  for (const NumberCase &c : kNumberCases) {
    SCOPED_TRACE(c.text);
    ReaderFixture reader;
    ASSERT_TRUE(reader.Tokenize(c.text));
    const std::vector<TokenRecord *> tokens = reader.Tokens();
    // Guards the tokens[0] reads below.
    ASSERT_GE(tokens.size(), 1u);
    EXPECT_EQ(tokens[0]->Code(), kTokNumber);
    EXPECT_FLOAT_EQ(tokens[0]->Number(), c.value);
    EXPECT_EQ(tokens[0]->Length(), c.length);
  }
}

// A number that runs over newlines after its sign or point is made on its first line; the lines it
// spans count for what follows.
TEST(Lexer, NewlinesInsideANumberAreCounted) {
  ReaderFixture reader;
  ASSERT_TRUE(reader.Tokenize("radius -\n 5\n+\n\n.\n2 a\n- x\n7 b"));
  const std::vector<TokenRecord *> tokens = reader.Tokens();
  ASSERT_EQ(tokens.size(), 7u);
  const uint32_t lines[] = {1, 1, 3, 6, 7, 8, 8};
  const float values[] = {-5.0f, 0.2f};
  for (size_t i = 0; i < tokens.size(); ++i) EXPECT_EQ(tokens[i]->Line(), lines[i]) << i;
  EXPECT_EQ(tokens[1]->Number(), values[0]);
  EXPECT_EQ(tokens[2]->Number(), values[1]);
  EXPECT_EQ(tokens[4]->Code(), kTokIdentifier);
  EXPECT_EQ(reader.importer->lineCounter, 8u);
}

// The escaped quote does not end the first string, and its backslash stays in the token text: x,
// backslash, quote and y plus the two quotes give 6 bytes.
TEST(Lexer, StringsKeepEscapesAndTakeTheClosingLine) {
  ReaderFixture reader;
  ASSERT_TRUE(reader.Tokenize("a \"x\\\"y\" \"one\ntwo\nthree\" b\nc"));
  const std::vector<TokenRecord *> tokens = reader.Tokens();
  ASSERT_EQ(tokens.size(), 5u);
  EXPECT_EQ(ReaderFixture::Text(tokens[1]), "\"x\\\"y\"");
  EXPECT_EQ(tokens[1]->Length(), 6u);
  EXPECT_EQ(tokens[2]->Code(), kTokString);
  const uint32_t lines[] = {1, 1, 3, 3, 4};
  for (size_t i = 0; i < tokens.size(); ++i) EXPECT_EQ(tokens[i]->Line(), lines[i]) << i;
}

TEST(Lexer, UnclosedStringFailsAtTheLastLine) {
  ReaderFixture reader;
  // The error takes the line where the text ran out, and the tokens lexed before the string
  // remain.
  ASSERT_FALSE(reader.Tokenize("Shape { url \"abc\n\ndef"));
  EXPECT_EQ(reader.Code(), kMsgStringParsing);
  EXPECT_EQ(reader.Line(), 3u);
  EXPECT_EQ(reader.Codes(), (std::vector<uint32_t>{kNodeShape, kTokOpenBrace, kFieldUrl}));
  // Nothing is packed: the text field still holds the input.
  EXPECT_EQ(reader.importer->text, reader.importer->inputText);
}

// The kept texts lie packed in token order; every token knows its offset in the input text,
// which stays readable after the lexer.
TEST(Lexer, PacksKeptTextsAndKeepsTheInput) {
  const std::string input = "DEF Abc Shape { url \"t.png\" 1.5 } # c\nWheel";
  ReaderFixture reader;
  ASSERT_TRUE(reader.Tokenize(input));
  // Only the kept kinds are packed: DEF, the keyword Shape, the number and the comment add
  // nothing.
  const std::string packed = "Abc{url\"t.png\"}Wheel";
  ASSERT_EQ(reader.importer->textLength, packed.size());
  // The packed copy also ends in one zero byte, as the input buffer does.
  EXPECT_EQ(std::string(reader.importer->text, packed.size() + 1), packed + std::string(1, '\0'));
  EXPECT_NE(reader.importer->text, reader.importer->inputText);
  EXPECT_EQ(std::string(reader.importer->inputText, reader.importer->inputLength), input);

  std::vector<uint32_t> offsets;
  for (TokenRecord *token : reader.Tokens()) offsets.push_back(token->Offset());
  // Offsets index the original input: DEF 0, Abc 4, Shape 8, { 14, url 16, string 20, 1.5 at 28, }
  // 32, comment 34, Wheel 38.
  EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 4, 8, 14, 16, 20, 28, 32, 34, 38}));
  size_t packedOffset = 0;
  for (TokenRecord *token : reader.Tokens()) {
    // Each kept token points at the running end of the packed bytes, so the packed texts lie back
    // to back with no gaps.
    if (!IsKeptTextCode(token->Code())) continue;
    EXPECT_EQ(token->Text(), reader.importer->text + packedOffset);
    EXPECT_EQ(input.substr(token->Offset(), token->Length()), ReaderFixture::Text(token));
    packedOffset += token->Length();
  }
  EXPECT_EQ(packedOffset, packed.size());
}

TEST(Lexer, EmptyTextPacksOnlyTheZeroByte) {
  ReaderFixture reader;
  // Even with no tokens, text is still a valid zero-terminated buffer.
  ASSERT_TRUE(reader.Tokenize(""));
  EXPECT_EQ(reader.importer->textLength, 0u);
  EXPECT_EQ(reader.importer->text[0], '\0');
}

// Lengths past 63 bytes and lines past 131071 do not fit the packed word; the record keeps them.
TEST(Lexer, LongTextsAndLateLinesKeepTheirValues) {
  const std::string url = "\"" + std::string(64, 'u') + "\"";
  const std::string name(200, 'n');
  const std::string input = url + " " + name + std::string(131072, '\n') + "Shape";
  ReaderFixture reader;
  ASSERT_TRUE(reader.Tokenize(input));
  const std::vector<TokenRecord *> tokens = reader.Tokens();
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[0]->Length(), 66u);
  EXPECT_EQ(ReaderFixture::Text(tokens[0]), url);
  EXPECT_EQ(tokens[1]->Length(), 200u);
  EXPECT_EQ(tokens[2]->Line(), 131073u);
  EXPECT_EQ(tokens[2]->Offset(), input.size() - 5);
  // The word holds the cut values.
  EXPECT_EQ((tokens[0]->word >> TokenRecord::kLengthShift) & TokenRecord::kLengthMask, 66u & 63u);
  EXPECT_EQ((tokens[2]->word >> TokenRecord::kLineShift) & TokenRecord::kLineMask,
            131073u & 0x1FFFFu);
}

// Long texts of every kind between short ones, and a string whose newlines pass two line steps.
TEST(Lexer, SideTablesKeepLongTextsAndSeveralLineSteps) {
  const std::string name(70, 'n');
  const std::string comment = "#" + std::string(100, 'c');
  const std::string text = "\"" + std::string(2 * 131072 + 5, '\n') + "\"";
  const std::string number(70, '1');
  const std::string input =
      "a " + name + " b " + comment + "\n" + text + " c " + number + " d\n" + name + " e";
  ReaderFixture reader;
  ASSERT_TRUE(reader.Tokenize(input));
  const std::vector<TokenRecord *> tokens = reader.Tokens();
  ASSERT_EQ(tokens.size(), 10u);
  // The comment length of 101 includes its '#'. The string length is its whole quoted size.
  const uint32_t lengths[] = {1, 70, 1, 101, static_cast<uint32_t>(text.size()), 1, 70, 1, 70, 1};
  const uint32_t stringLine = 2 + 2 * 131072 + 5;
  const uint32_t lines[] = {1, 1, 1, 1, stringLine, stringLine, stringLine, stringLine,
                            stringLine + 1, stringLine + 1};
  for (size_t i = 0; i < tokens.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tokens[i]->Length(), lengths[i]);
    EXPECT_EQ(tokens[i]->Line(), lines[i]);
  }
  EXPECT_EQ(ReaderFixture::Text(tokens[8]), name);
}

TEST(Lexer, ReportsProgressPerThousandBytes) {
  std::string input;
  while (input.size() < 2500) input += "Shape { }\n";
  ReaderFixture reader;
  ASSERT_TRUE(reader.Tokenize(input));
  ASSERT_EQ(reader.sink.starts, std::vector<uint32_t>{2});
  ASSERT_FALSE(reader.sink.updates.empty());
  uint32_t previous = 0;
  for (const auto &[phase, value] : reader.sink.updates) {
    EXPECT_EQ(phase, 1u);
    // Progress values must never go down.
    EXPECT_GE(value, previous);
    previous = value;
  }
  EXPECT_EQ(reader.sink.updates.back().second, 2u);
  // Repeated values are not sent: one change to 1, one to 2, then the total.
  EXPECT_EQ(reader.sink.updates.size(), 3u);
}

}  // namespace
