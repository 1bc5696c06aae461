// Runs of signs before a byte that ends every number: the lexer must find exactly the numbers that
// trying ParseNumber at every candidate byte finds, without reading the run again from each sign.
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/NumberParser.h"
#include "tests/vrml/ReaderFixture.h"

namespace {

struct Found {
  uint32_t offset;
  uint32_t length;
  uint32_t code;
  float value;
  bool operator==(const Found &o) const {
    return offset == o.offset && length == o.length && code == o.code &&
           (code != kTokNumber || memcmp(&value, &o.value, sizeof value) == 0);
  }
};

std::ostream &operator<<(std::ostream &out, const Found &f) {
  return out << f.offset << "+" << f.length << ":" << f.code << "=" << f.value;
}

// The byte-by-byte rule over texts in which no keyword can begin: a number where ParseNumber,
// tried at a sign, point or digit, succeeds; an identifier at every identifier start; nothing
// elsewhere.
std::vector<Found> TokensByTryingEveryByte(const std::string &text) {
  std::vector<Found> out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char *at = text.c_str() + i;
    if (IsIdentifierStart(static_cast<unsigned char>(c))) {
      const size_t length = static_cast<size_t>(SkipIdentifier(at) - at);
      out.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(length), kTokIdentifier, 0});
      i += length - 1;
      continue;
    }
    if (c != '+' && c != '-' && c != '.' && (c < '0' || c > '9')) continue;
    float value = 0;
    const char *end = ParseNumber(at, &value);
    if (end == nullptr) continue;
    const size_t length = static_cast<size_t>(end - at);
    out.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(length), kTokNumber, value});
    i += length - 1;
  }
  return out;
}

std::vector<Found> Lexed(ReaderFixture &reader) {
  std::vector<Found> lexed;
  for (TokenRecord *token : reader.Tokens()) {
    const bool number = token->Code() == kTokNumber;
    lexed.push_back({token->Offset(), token->Length(), token->Code(),
                     number ? token->Number() : 0.0f});
  }
  return lexed;
}

// Random texts over alphabets that stress the scans: runs of signs, points and digits; exponents,
// hexadecimal marks and letters that end a scan with no number. No keyword begins with any of
// the letters used.
TEST(NumberRuns, SameTokensAsTryingEveryCandidate) {
  struct Alphabet {
    const char *bytes;
    int maxLength;
  };
  const Alphabet alphabets[] = {
      {"+-.019 ,\n--  ", 40},
      {"+-.0019eExXa -\n", 60},
      {"1-1-1+0e.x", 80},
      {"00x1fAeE.-+ ", 80},
      {"-1-1-1-1a9.e", 400},
  };
  ReaderFixture reader;
  std::mt19937 random(12345);
  for (const Alphabet &alphabet : alphabets) {
    const size_t size = strlen(alphabet.bytes);
    for (int round = 0; round < 300; ++round) {
      std::string text;
      const int length = 1 + static_cast<int>(random() % alphabet.maxLength);
      for (int i = 0; i < length; ++i) text += alphabet.bytes[random() % size];
      SCOPED_TRACE(text);
      ASSERT_TRUE(reader.Tokenize(text));
      ASSERT_EQ(Lexed(reader), TokensByTryingEveryByte(text));
      // The packed texts and the input go back, so that the rounds do not run out of mappings.
      ASSERT_TRUE(PoolRelease(1));
      ASSERT_TRUE(PoolFreeFileBuffer());
    }
  }
}

// Long runs that every start reads again unless the lexer remembers its failed scans; each
// gives the tokens of the byte-by-byte rule.
TEST(NumberRuns, LongRunsWithoutANumber) {
  const std::string cases[] = {
      [] { std::string t; for (int i = 0; i < 3000; ++i) t += "1-"; return t + "1a "; }(),
      [] { std::string t; for (int i = 0; i < 3000; ++i) t += "1+"; return t + "1a "; }(),
      std::string(6000, '1') + "a ",
      std::string(6000, '0') + "a ",
      "0x" + std::string(6000, '1') + ".5e ",
      [] { std::string t = "1."; for (int i = 0; i < 3000; ++i) t += "1-"; return t + ". "; }(),
  };
  for (const std::string &text : cases) {
    SCOPED_TRACE(text.substr(0, 20));
    ReaderFixture reader;
    ASSERT_TRUE(reader.Tokenize(text));
    EXPECT_EQ(Lexed(reader), TokensByTryingEveryByte(text));
  }
}

}  // namespace
