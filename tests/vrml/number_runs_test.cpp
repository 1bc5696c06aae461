// Runs of signs before a byte that ends every number: the lexer must find exactly the numbers that
// trying ParseNumber at every candidate byte finds, without reading the run again from each sign.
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
  float value;
  bool operator==(const Found &o) const {
    return offset == o.offset && length == o.length && value == o.value;
  }
};

// Over texts of signs, points, digits, commas, blanks and newlines every token is a number, made
// where ParseNumber first succeeds from a candidate byte.
std::vector<Found> NumbersByTryingEveryByte(const std::string &text) {
  std::vector<Found> out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '+' && c != '-' && c != '.' && (c < '0' || c > '9')) continue;
    float value = 0;
    const char *end = ParseNumber(text.c_str() + i, &value);
    if (end == nullptr) continue;
    const size_t length = static_cast<size_t>(end - (text.c_str() + i));
    out.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(length), value});
    i += length - 1;
  }
  return out;
}

TEST(NumberRuns, SameNumbersAsTryingEveryCandidate) {
  ReaderFixture reader;
  std::mt19937 random(12345);
  const char alphabet[] = "+-.019 ,\n--  ";
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int length = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) text += alphabet[random() % (sizeof alphabet - 1)];
    SCOPED_TRACE(text);
    ASSERT_TRUE(reader.Tokenize(text));
    std::vector<Found> lexed;
    for (TokenRecord *token : reader.Tokens()) {
      ASSERT_EQ(token->Code(), static_cast<uint32_t>(kTokNumber));
      lexed.push_back({token->Offset(), token->Length(), token->Number()});
    }
    EXPECT_EQ(lexed, NumbersByTryingEveryByte(text));
  }
}

}  // namespace
