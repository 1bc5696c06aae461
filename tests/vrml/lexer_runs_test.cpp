// Runs of bytes that may continue a name but cannot begin one (and that begin no number, string,
// comment or bracket): they make no token of their own, yet they sit inside names and numbers and
// before keywords. The expected tokens were taken from the lexer as it read every such byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/vrml/ReaderFixture.h"

namespace {

// One token as "code@offset+length:line", with "=value" for a number.
std::string Render(ReaderFixture &reader) {
  std::string out;
  for (TokenRecord *token : reader.Tokens()) {
    char item[64];
    snprintf(item, sizeof item, "%u@%u+%u:%u", token->Code(), token->Offset(), token->Length(),
             token->Line());
    if (!out.empty()) out += ' ';
    out += item;
    if (token->Code() == kTokNumber) {
      snprintf(item, sizeof item, "=%g", static_cast<double>(token->Number()));
      out += item;
    }
  }
  return out;
}

struct RunCase {
  const char *name;
  std::string text;
  const char *tokens;
};

// Every byte of this run may continue a name and begins nothing.
const std::string kAll = "!()*/:;<=>?@\\^|~&'`";

const RunCase kRunCases[] = {
    {"run alone", "!!!!!!!! " + kAll + "\n", ""},
    {"run between names", "!!!abc!!! " + kAll + " xyz" + kAll + " ", "148@3+6:1 148@30+22:1"},
    {"run between numbers", "1!2!!3" + kAll + "4 ", "149@0+1:1=1 149@2+1:1=2 149@5+1:1=3 "
                                                   "149@25+1:1=4"},
    {"run inside a signed number", "-!!1 +" + kAll + "2.5 ", "149@0+4:1=-1 149@5+23:1=2.5"},
    {"run ends a keyword's name", "!!Shape{ !!Shape!{ Group" + kAll + "{",
     "74@2+5:1 152@7+1:1 148@11+6:1 152@17+1:1 148@19+24:1 152@43+1:1"},
    {"keyword after a run", "!!!Shape { } " + kAll + "Group{}",
     "74@3+5:1 152@9+1:1 154@11+1:1 53@32+5:1 152@37+1:1 154@38+1:1"},
    {"run before the longest keyword and one past it",
     "!!!OrientationInterpolator !!OrientationInterpolatorX ",
     "64@3+23:1 148@29+24:1"},
    {"DEF name after a run", "DEF !!! Shape Shape { }",
     "22@0+3:1 148@8+5:1 74@14+5:1 152@20+1:1 154@22+1:1"},
    {"failed number inside a run", "!!5abc!! 7!x ", "148@3+5:1 149@9+1:1=7 148@11+1:1"},
    {"run across lines", "1!\n!!2\n!Box!\n", "149@0+1:1=1 149@5+1:2=2 148@8+4:3"},
    {"run around a string and a comment", "!\"a!b\"!#!!\n!!", "150@1+5:1 147@7+3:1"},
    {"run before a long name", std::string(4000, '!') + std::string(100, 'n') + " 1 ",
     "148@4000+100:1 149@4101+1:1=1"},
};

// Runs of number bytes in which the first starts find no number: each start is tried, and a
// later one may still make a token that reaches over the rest of the run.
const RunCase kNumberRunCases[] = {
    {"digits before two points", std::string(120, '1') + "..7 ", "149@121+2:1=0.7"},
    {"points between digits", "12.34.56.78 9", "149@6+5:1=56.78"},
    {"signs and digits before a letter", "-1-1-1-1-1a 1-1-1.5.5 ", "148@10+1:1 149@18+3:1=5.5"},
    // From the second digit on, the run is an integer too long for a float.
    {"a point after a long run of fraction digits", "1." + std::string(150, '2') + ".3 ",
     "149@2+152:1=inf"},
};

TEST(LexerRuns, TokensAmongNamesAndNumbers) {
  for (const RunCase &c : kRunCases) {
    SCOPED_TRACE(c.name);
    ReaderFixture reader;
    ASSERT_TRUE(reader.Tokenize(c.text));
    EXPECT_EQ(Render(reader), c.tokens);
  }
}

TEST(LexerRuns, NumberRunsThatEndInNoNumber) {
  for (const RunCase &c : kNumberRunCases) {
    SCOPED_TRACE(c.name);
    ReaderFixture reader;
    ASSERT_TRUE(reader.Tokenize(c.text));
    EXPECT_EQ(Render(reader), c.tokens);
  }
}

}  // namespace
