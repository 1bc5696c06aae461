// The system's own number parser and the scanners of the lexer. Every text ends at a zero byte,
// and no function here reads past it.
#pragma once

#include <cstdint>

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

// The common form "[sign]digits[.digits]", read in one pass; inline, as the lexer reads most of
// its numbers this way.
namespace NumberParserDetail {

constexpr uint32_t kPlainMaxDigits = 100;

struct FractionPlaces {
  float place[kPlainMaxDigits];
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

inline bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

/// The integer digits from `first` to `last` (no leading zero) summed lowest place first, in
/// single precision, as the general computation does.
float SumDecimalText(const char *first, const char *last);

/// The common form "[sign]digits[.digits]" directly followed by a byte that ends it, computed
/// with the same single-precision steps as the general scan. Returns null, having stored
/// nothing, for every other text; the general scan then decides. Every walk is bounded by the
/// digit lists' length, so that trying every start of a long run costs a bounded walk from each.
inline const char *ParsePlainNumber(const char *text, float *out) {
  const char *p = text;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  const char *digitsStart = p;
  while (*p == '0' && p - digitsStart <= kPlainMaxDigits) ++p;
  if (p - digitsStart > kPlainMaxDigits) return nullptr;
  const char *integerStart = p;
  // Below 2^24 every partial sum of the digit loop is an exact integer, so up to seven
  // significant digits the loop's result is the integer itself.
  uint32_t whole = 0;
  for (; IsDecimalDigit(*p) && p - integerStart < 7; ++p) {
    whole = whole * 10 + static_cast<uint32_t>(*p - '0');
  }
  float value = static_cast<float>(whole);
  if (IsDecimalDigit(*p)) {
    while (IsDecimalDigit(*p) && p - integerStart <= kPlainMaxDigits) ++p;
    if (p - integerStart > kPlainMaxDigits) return nullptr;
    value = SumDecimalText(integerStart, p);
  }
  bool seenDigit = p != digitsStart;
  if (*p == '.') {
    ++p;
    uint32_t i = 0;
    for (; IsDecimalDigit(*p); ++p, ++i) {
      if (i == kPlainMaxDigits) return nullptr;
      value = static_cast<float>(*p - '0') * gFractionPlaces.place[i] + value;
    }
    seenDigit = seenDigit || i > 0;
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
  const char *plainEnd = NumberParserDetail::ParsePlainNumber(text, out);
  return plainEnd != nullptr ? plainEnd : ScanNumberRemembering(text, out, known);
}

/// The address of the first newline or zero byte at or after `text`.
const char *SkipToEndOfLine(const char *text);

/// From the byte after an opening double quote: the address just after the closing quote, or
/// null when the text ends first. A backslash escapes the next quote; a doubled backslash stands
/// for one. Adds one to `*line` for every newline passed.
const char *SkipQuotedString(const char *text, uint32_t *line);

/// The first address at or after `text` whose byte is not an identifier character.
const char *SkipIdentifier(const char *text);

inline char *SkipToEndOfLine(char *text) {
  return text + (SkipToEndOfLine(static_cast<const char *>(text)) - text);
}
inline char *SkipIdentifier(char *text) {
  return text + (SkipIdentifier(static_cast<const char *>(text)) - text);
}

/// True for the printable ASCII bytes 33 to 126 except '"', '#', ',', '[', ']', '{' and '}'.
bool IsIdentifierChar(unsigned char c);

/// True for '$', '%', '_' and the ASCII letters.
bool IsIdentifierStart(unsigned char c);

/// Cuts the path in `path` (zero-terminated) at its last '.', where that '.' is not the first
/// character. Returns false, changing nothing, when the path is empty; true otherwise.
bool StripPathExtension(char *path);
