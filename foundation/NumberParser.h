// The system's own number parser and the scanners of the lexer. Every text ends at a zero byte,
// and no function here reads past it.
#pragma once

#include <cstdint>
#include <cstring>

/// Converts the VRML number that starts at or after `text` into a float. Bytes before the first
/// digit that are not part of a number ('+', '-', '.', letters of a hexadecimal number) are
/// passed over; the number ends at the first byte after a digit that cannot belong to it.
/// Returns the address of that byte and stores the value in `*out`; returns null and leaves
/// `*out` as it was when there is no number, or when the text ends before a byte that ends the
/// number. The result is never NaN: a part with more than 100 significant digits, or an
/// exponent too large for a float, gives an infinity. Not reentrant (process-wide digit lists).
const char *ParseNumber(const char *text, float *out);

/// The states a ParseNumber scan can be in before a byte: part, hexadecimal, digit seen.
constexpr uint32_t kNumberScanStates = 12;

/// What earlier ParseNumber scans over one text found: for each scan state, one span of bytes
/// from which a scan in that state reaches no number. Cleared with ClearNumberFailures.
struct NumberFailures {
  const char *from[kNumberScanStates];
  const char *to[kNumberScanStates];
};

/// Forgets every span; needed before the first scan of a text.
void ClearNumberFailures(NumberFailures *known);

/// The byte-by-byte scan of ParseNumber alone, remembering as ParseNumberRemembering does.
const char *ScanNumberRemembering(const char *text, float *out, NumberFailures *known);

/// True when what `known` holds shows, from the first byte of `text` alone, that a scan started
/// there reaches no number: the scan would stop at its second byte. False says nothing. A
/// caller that tries the starts of a long run in increasing order passes over each such start
/// in one step, instead of reading the run from it again.
bool KnownToFindNoNumber(const char *text, const NumberFailures *known);

// The common form "[sign]digits[.digits]", read in one pass; inline, as the lexer reads most of
// its numbers this way.
namespace NumberParserDetail {

constexpr uint32_t kPlainMaxDigits = 100;

struct FractionPlaces {
  /// Each digit times its place, rounded to single precision as the digit loop's product is.
  float scaled[kPlainMaxDigits][10];
  FractionPlaces();
};
extern const FractionPlaces gFractionPlaces;

// The bytes that the general scan reads as part of a number, and the zero byte: every other byte
// ends a number once a digit is seen.
struct NumberBytes {
  bool continues[256];
  constexpr NumberBytes() : continues() {
    const char *bytes = "+-.0123456789ABCDEFXabcdefx";
    for (const char *c = bytes; *c != 0; ++c) continues[static_cast<unsigned char>(*c)] = true;
    continues[0] = true;
  }
};
inline constexpr NumberBytes kNumberBytes;

/// The value of a decimal digit byte, or a number of 10 or more for every other byte.
inline uint32_t DigitOf(const char *p) {
  return static_cast<uint32_t>(static_cast<unsigned char>(*p)) - '0';
}

/// The 8 bytes at `p` as one word, the first byte lowest.
inline uint64_t LoadWord(const char *p) {
  uint64_t word;
  memcpy(&word, p, sizeof word);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

constexpr uint64_t kEachByte = 0x0101010101010101ull;

/// The word with '0' taken from each byte: a digit byte becomes its value. A byte below '0'
/// borrows from the bytes after it only, which lie after a non-digit.
inline uint64_t DigitValues(uint64_t word) { return word - 0x30 * kEachByte; }

/// How many bytes, from the first, of `values` (DigitValues of a word) are digits, when fewer
/// than 7 are; 7 when 7 or more are.
inline uint32_t LeadingDigits(uint64_t values) {
  // A value of 10 or more has its top bit set after adding 0x76, one of 0x80 or more before; a
  // carry out of a byte only changes the bytes after it, which lie after a non-digit.
  const uint64_t other = ((values + 0x76 * kEachByte) | values) & (0x80 * kEachByte);
  return static_cast<uint32_t>(__builtin_ctzll(other | 0x80ull << 56)) / 8;
}

/// The integer that the first `count` bytes of `values` spell; they must be digits, 0 to 7 of
/// them (0 spells 0).
inline uint32_t DigitsValue(uint64_t values, uint32_t count) {
  // The digits move to the top bytes, so that the bytes below them stand for leading zeros; the
  // shift is split so that a count of 0 shifts every byte out.
  uint64_t digits = (values << 8) << (8 * (7 - count));
  // Pairs of digits first, then the pairs of pairs and the two halves in one multiplication each.
  digits = digits * 10 + (digits >> 8);
  constexpr uint64_t kPairs = 0x000000FF000000FFull;
  constexpr uint64_t kHighPlaces = 100 + (1000000ull << 32);
  constexpr uint64_t kLowPlaces = 1 + (10000ull << 32);
  digits = ((digits & kPairs) * kHighPlaces + ((digits >> 16) & kPairs) * kLowPlaces) >> 32;
  return static_cast<uint32_t>(digits);
}

// One for the two sign bytes, so that the sign is passed over without a branch.
struct SignBytes {
  uint8_t step[256];
  constexpr SignBytes() : step() {
    step[static_cast<unsigned char>('+')] = 1;
    step[static_cast<unsigned char>('-')] = 1;
  }
};
inline constexpr SignBytes kSignBytes;

/// The integer digits from `first` to `last` (no leading zero) summed lowest place first, in
/// single precision, as the general computation does.
float SumDecimalText(const char *first, const char *last);

/// The fraction digits from `p` on added to `value` in single precision, as the general
/// computation does; stops at the first other byte. Returns null past kPlainMaxDigits digits.
inline const char *AddFractionDigits(const char *p, float *value) {
  for (uint32_t digit = DigitOf(p), i = 0; digit < 10; digit = DigitOf(++p), ++i) {
    if (i == kPlainMaxDigits) return nullptr;
    *value = gFractionPlaces.scaled[i][digit] + *value;
  }
  return p;
}

/// `value` with the first `N` digits of `values` (DigitValues of a word) added as fraction
/// digits, in the order and precision of AddFractionDigits; one straight run per digit count.
template <uint32_t N>
inline float AddFractionWord(float value, uint64_t values) {
  for (uint32_t i = 0; i < N; ++i) {
    value = gFractionPlaces.scaled[i][(values >> (8 * i)) & 0xFF] + value;
  }
  return value;
}

/// The common form "[sign]digits[.digits]" directly followed by a byte that ends it, computed
/// with the same single-precision steps as the general scan. Returns null, having stored
/// nothing, for every other text; the general scan then decides. Every walk is bounded by the
/// digit lists' length, so that trying every start of a long run costs a bounded walk from each.
/// Bytes before `readable` may be read 8 at a time, beyond the number's end (pass `text` when
/// nothing past the zero byte may be read).
inline const char *ParsePlainNumber(const char *text, float *out, const char *readable) {
  const char *p = text;
  const unsigned char first = static_cast<unsigned char>(*p);
  const bool negative = first == '-';
  p += kSignBytes.step[first];
  const char *const digitsStart = p;
  float value = 0.0f;
  // Fewer than 7 integer digits, leading zeros included, spell an integer below 2^24, which the
  // digit loop would reach exactly; so do up to seven significant digits after leading zeros.
  uint64_t values = readable - p >= 8 ? DigitValues(LoadWord(p)) : 0;
  uint32_t count = readable - p >= 8 ? LeadingDigits(values) : 7;
  if (count < 7) {
    value = static_cast<float>(DigitsValue(values, count));
    p += count;
  } else {
    while (*p == '0') {
      if (++p - digitsStart > kPlainMaxDigits) return nullptr;
    }
    const char *const integerStart = p;
    const char *const exactEnd = integerStart + 7;
    uint32_t whole = 0;
    uint32_t digit = DigitOf(p);
    for (; digit < 10 && p != exactEnd; digit = DigitOf(++p)) whole = whole * 10 + digit;
    value = static_cast<float>(whole);
    if (digit < 10) {
      while (DigitOf(p) < 10) {
        if (++p - integerStart > kPlainMaxDigits) return nullptr;
      }
      value = SumDecimalText(integerStart, p);
    }
  }
  bool seenDigit = p != digitsStart;
  if (*p == '.') {
    const char *const fractionStart = ++p;
    values = readable - p >= 8 ? DigitValues(LoadWord(p)) : 0;
    count = readable - p >= 8 ? LeadingDigits(values) : 7;
    if (count < 7) {
      switch (count) {
        case 1: value = AddFractionWord<1>(value, values); break;
        case 2: value = AddFractionWord<2>(value, values); break;
        case 3: value = AddFractionWord<3>(value, values); break;
        case 4: value = AddFractionWord<4>(value, values); break;
        case 5: value = AddFractionWord<5>(value, values); break;
        case 6: value = AddFractionWord<6>(value, values); break;
        default: break;
      }
      p += count;
    } else {
      p = AddFractionDigits(p, &value);
      if (p == nullptr) return nullptr;
    }
    seenDigit = seenDigit || p != fractionStart;
  }
  if (!seenDigit || kNumberBytes.continues[static_cast<unsigned char>(*p)]) return nullptr;
  *out = negative ? -value : value;
  return p;
}

}  // namespace NumberParserDetail

/// ParseNumber, with the same result, for a caller that tries many starts in one text in
/// increasing order: a scan that meets a byte in a state from which an earlier one found no
/// number stops there, and one that finds no number adds its path to `known`. So trying every
/// start of a long run costs time linear in the run, not quadratic.
inline const char *ParseNumberRemembering(const char *text, float *out, NumberFailures *known) {
  if (*text == 0) return nullptr;
  const char *plainEnd = NumberParserDetail::ParsePlainNumber(text, out, text);
  return plainEnd != nullptr ? plainEnd : ScanNumberRemembering(text, out, known);
}

/// The address of the first newline or zero byte at or after `text`.
const char *SkipToEndOfLine(const char *text);

/// From the byte after an opening double quote: the address just after the closing quote, or
/// null when the text ends first. A backslash escapes the next quote; a doubled backslash stands
/// for one. Adds one to `*line` for every newline passed.
const char *SkipQuotedString(const char *text, uint32_t *line);

namespace NumberParserDetail {

// The identifier characters, looked up in one step, as every scan of a name reads them per byte.
// A comma is white space between VRML tokens, so it ends a name as a blank does: "USE o2," names
// o2.
struct IdentifierBytes {
  bool is[256];
  constexpr IdentifierBytes() : is() {
    for (uint32_t c = 33; c <= 126; ++c) is[c] = true;
    for (const char *c = "\"#,[]{}"; *c != 0; ++c) is[static_cast<unsigned char>(*c)] = false;
  }
};
inline constexpr IdentifierBytes kIdentifierBytes;

}  // namespace NumberParserDetail

/// True for the printable ASCII bytes 33 to 126 except '"', '#', ',', '[', ']', '{' and '}'.
inline bool IsIdentifierChar(unsigned char c) { return NumberParserDetail::kIdentifierBytes.is[c]; }

/// The first address at or after `text` whose byte is not an identifier character.
inline const char *SkipIdentifier(const char *text) {
  while (IsIdentifierChar(static_cast<unsigned char>(*text))) ++text;
  return text;
}

inline char *SkipToEndOfLine(char *text) {
  return text + (SkipToEndOfLine(static_cast<const char *>(text)) - text);
}
inline char *SkipIdentifier(char *text) {
  return text + (SkipIdentifier(static_cast<const char *>(text)) - text);
}

/// True for '$', '%', '_' and the ASCII letters.
bool IsIdentifierStart(unsigned char c);

/// Cuts the path in `path` (zero-terminated) at its last '.', where that '.' is not the first
/// character. Returns false, changing nothing, when the path is empty; true otherwise.
bool StripPathExtension(char *path);
