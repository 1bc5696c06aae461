#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "foundation/NumberParser.h"

namespace {

uint32_t Bits(float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof(bits));
  return bits;
}

constexpr uint32_t kPlusInf = 0x7F800000;
constexpr uint32_t kMinusInf = 0xFF800000;
constexpr int kNoNumber = -1;

struct NumberCase {
  std::string text;
  int end;        // offset of the returned address, or kNoNumber
  uint32_t bits;  // the exact float
};

// Expected bits come from the parser's own single-precision steps; several differ from the
// nearest float (strtof gives 0x40490FD0 for "3.14159").
const NumberCase kNumberCases[] = {
    {"12 ", 2, 0x41400000},
    {"12", kNoNumber, 0},
    {"", kNoNumber, 0},
    {"-.5 ", 3, 0xBF000000},
    {".5 ", 2, 0x3F000000},
    {"+-+7 ", 4, 0xC0E00000},
    {"5- ", 2, 0xC0A00000},
    {"-5 ", 2, 0xC0A00000},
    {"1-2 ", 3, 0xC1400000},
    {"1.5-2 ", 5, 0x3FC28F5C},
    {"1e3 ", 3, 0x447A0000},
    {"2.5E-1 ", 6, 0x3E800000},
    {"1e ", 2, 0x3F800000},
    {"0x1F ", 4, 0x41F80000},
    {"10x1 ", 4, 0x43808000},
    {"0xAe ", 4, 0x432E0000},
    {"0x10.5 ", 6, 0x41840000},
    {"x1 ", kNoNumber, 0},
    {"1x1 ", kNoNumber, 0},
    {"1.2.3 ", kNoNumber, 0},
    {"1e2e3 ", kNoNumber, 0},
    {"1a ", kNoNumber, 0},
    {"abc ", kNoNumber, 0},
    {" \n7 ", 3, 0x40E00000},
    {"[1,", 2, 0x3F800000},
    {"-0 ", 2, 0x80000000},
    {"3.14159 ", 7, 0x40490FCE},
    {"0.1 ", 3, 0x3DCCCCCD},
    {"123.456 ", 7, 0x42F6E979},
    {"1e-5 ", 4, 0x3727C5AC},
    {"1e38 ", 4, 0x7E967699},
    {"3.4e38 ", 6, 0x7F7FC99F},
    {"6.02214076e23 ", 13, 0x66FF0C2E},
    {"1.17549435e-38 ", 14, 0x00800001},
    {"1e-45 ", 5, 0x00000001},
    {"1e-40 ", 5, 0x000116C2},
    {"1e39 ", 4, kPlusInf},
    {"16777217 ", 8, 0x4B800000},
    {"123456789.123456789 ", 19, 0x4CEB79A2},
    {"1" + std::string(38, '0') + " ", 39, 0x7E96769A},
    // Seven and eight integer digits, leading zeros, and the plain form's end bytes.
    {"9999999.5 ", 9, 0x4B189680},
    {"12345678.1 ", 10, 0x4B3C614E},
    {"-0012345.0625]", 13, 0xC640E440},
    {"70.8000,", 7, 0x428D999A},
    {"0.9988\n", 6, 0x3F7FB15C},
};

// Inputs whose plain digit sums meet 0 x inf, or that hold more digits than the digit lists.
const NumberCase kLongCases[] = {
    {"0e400 ", 5, 0},
    {"-0e400 ", 6, 0x80000000},
    {"1" + std::string(42, '0') + " ", 43, kPlusInf},
    {std::string(150, '0') + "1 ", 151, 0x3F800000},
    {std::string(150, '0') + "1.5e" + std::string(150, '0') + "1 ", 305, 0x41700000},
    {"1" + std::string(101, '0') + " ", 102, kPlusInf},
    {"-1" + std::string(101, '0') + " ", 103, kMinusInf},
    {"1" + std::string(101, '0') + "e-400 ", 107, kPlusInf},
    {"1" + std::string(60, '0') + "e-400 ", 66, kPlusInf},
    {"." + std::string(150, '0') + "1 ", 152, 0},
    {"5." + std::string(300, '3') + " ", 302, 0x40AAAAAB},
    {"0x" + std::string(200, 'F') + " ", 202, kPlusInf},
    {"1e" + std::string(200, '9') + " ", 202, kPlusInf},
    {"1e-" + std::string(200, '9') + " ", 203, 0},
    {std::string(39, '9') + " ", 39, kPlusInf},
};

void CheckCases(const NumberCase *cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const NumberCase &c = cases[i];
    SCOPED_TRACE(c.text.substr(0, 40));
    float out = -999.0f;
    const char *end = ParseNumber(c.text.c_str(), &out);
    if (c.end == kNoNumber) {
      EXPECT_EQ(end, nullptr);
      EXPECT_EQ(out, -999.0f);
      continue;
    }
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end - c.text.c_str(), c.end);
    EXPECT_EQ(Bits(out), c.bits) << std::hex << Bits(out);
  }
}

}  // namespace

TEST(ParseNumber, AcceptsRejectsAndRoundsExactly) {
  CheckCases(kNumberCases, sizeof(kNumberCases) / sizeof(kNumberCases[0]));
}

TEST(ParseNumber, LongRunsAndHugeExponentsGiveNoNaN) {
  CheckCases(kLongCases, sizeof(kLongCases) / sizeof(kLongCases[0]));
}

// Any text ends in a number that is not NaN, or in no number; AddressSanitizer watches the
// digit lists while runs far longer than they hold go through.
TEST(ParseNumber, RandomTextNeverYieldsNaN) {
  std::mt19937 random(5);
  const char alphabet[] = "0000123456789..--++eExXaAfF \n";
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 400);
    for (int i = 0; i < length; ++i) {
      const bool digitRun = random() % 4 == 0;
      text += digitRun ? static_cast<char>('0' + random() % 10) : alphabet[random() % 29];
    }
    text += ' ';
    float out = 0.0f;
    const char *end = ParseNumber(text.c_str(), &out);
    if (end != nullptr) {
      ASSERT_FALSE(std::isnan(out)) << text;
      ASSERT_LE(end, text.c_str() + text.size());
    }
  }
}

// The plain form, read 8 bytes at a time where the text allows it, ends where the general scan
// ends and gives its bits, for digit runs on both sides of each word's length; without room to
// read a word it reads byte by byte with the same result.
TEST(ParseNumber, WordReadsGiveTheGeneralScansResult) {
  std::mt19937 random(11);
  const char after[] = " ,\n]}#e.x-aF";
  for (int round = 0; round < 100000; ++round) {
    std::string text;
    if (random() % 3 == 0) text += "-+"[random() % 2];
    const int zeros = random() % 4 == 0 ? static_cast<int>(random() % 10) : 0;
    text += std::string(static_cast<size_t>(zeros), '0');
    const auto addDigits = [&] {
      for (int i = static_cast<int>(random() % 12); i > 0; --i) {
        text += static_cast<char>('0' + random() % 10);
      }
    };
    addDigits();
    if (random() % 2 == 0) {
      text += '.';
      addDigits();
    }
    const char end = after[random() % (sizeof after - 1)];
    text += end;
    const size_t numberBytes = text.size();
    text += std::string(random() % 9, '7');
    SCOPED_TRACE(text);
    NumberFailures known;
    ClearNumberFailures(&known);
    float general = -999.0f;
    const char *generalEnd = ScanNumberRemembering(text.c_str(), &general, &known);
    const bool hasDigit = text.find_first_of("0123456789") < numberBytes - 1;
    const char *readables[] = {text.c_str(), text.c_str() + text.size() + 1};
    for (const char *readable : readables) {
      float plain = -999.0f;
      const char *plainEnd = NumberParserDetail::ParsePlainNumber(text.c_str(), &plain, readable);
      // Every plain number directly followed by a separator is taken by the plain form.
      if (hasDigit && (end == ' ' || end == ',' || end == '\n')) {
        ASSERT_NE(plainEnd, nullptr);
      }
      if (plainEnd == nullptr) continue;
      ASSERT_EQ(plainEnd, generalEnd);
      ASSERT_EQ(Bits(plain), Bits(general));
    }
  }
}

TEST(TextScanning, SkipQuotedString) {
  struct Case { const char *text; int end; uint32_t lines; };
  const Case cases[] = {
      {"a\\\"b\" x", 5, 0},   // a \" b "  -> after the closing quote
      {"a\\\\\" x", 4, 0},    // a \\ "    -> the doubled backslash escapes nothing
      {"a\nb\nc\" x", 6, 2},  // two newlines counted
      {"\" x", 1, 0},         // empty string
      {"abc", kNoNumber, 0},  // not closed
      {"a\\\"", kNoNumber, 0},
      {"\\\n\"", 3, 1},       // a newline ends an escape
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    uint32_t lines = 0;
    const char *end = SkipQuotedString(c.text, &lines);
    if (c.end == kNoNumber) {
      EXPECT_EQ(end, nullptr);
    } else {
      ASSERT_NE(end, nullptr);
      EXPECT_EQ(end - c.text, c.end);
    }
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(TextScanning, IdentifiersAndLines) {
  for (unsigned c = 0; c < 256; ++c) {
    const bool printable = c >= 33 && c <= 126;
    const bool excluded = strchr("\"#,[]{}", static_cast<int>(c)) != nullptr;
    EXPECT_EQ(IsIdentifierChar(static_cast<unsigned char>(c)), printable && !excluded) << c;
  }
  for (char c : {'.', '+', '-', '\'', '\\'}) EXPECT_TRUE(IsIdentifierChar(c)) << c;
  EXPECT_FALSE(IsIdentifierChar(','));
  for (char c : {'$', '%', '_', 'q', 'A', 'z'}) EXPECT_TRUE(IsIdentifierStart(c)) << c;
  for (char c : {'7', '-', '.', ' ', '@', '[', '`', '{'}) EXPECT_FALSE(IsIdentifierStart(c)) << c;
  EXPECT_FALSE(IsIdentifierStart(static_cast<unsigned char>(0xC4)));

  const char *text = "Shape{x";
  EXPECT_EQ(SkipIdentifier(text), text + 5);
  EXPECT_EQ(SkipIdentifier(text + 5), text + 5);
  const char *end = "ab";
  EXPECT_EQ(SkipIdentifier(end), end + 2);
  const char *lines = "# c\nnext";
  EXPECT_EQ(SkipToEndOfLine(lines), lines + 3);
  EXPECT_EQ(SkipToEndOfLine(lines + 4), lines + 8);
}

TEST(TextScanning, StripPathExtension) {
  struct Case { const char *path; bool result; const char *after; };
  const Case cases[] = {
      {"C:\\models\\model.wrl", true, "C:\\models\\model"},
      {"/home/u/model.wrl", true, "/home/u/model"},
      {".wrl", true, ".wrl"},
      {"C:\\a.b\\file", true, "C:\\a"},
      {"x", true, "x"},
      {"noext", true, "noext"},
      {"a.", true, "a"},
      {"", false, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    char buffer[64];
    strcpy(buffer, c.path);
    EXPECT_EQ(StripPathExtension(buffer), c.result);
    EXPECT_STREQ(buffer, c.after);
  }
}
