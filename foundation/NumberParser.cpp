#include "foundation/NumberParser.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kMaxDigits = NumberParserDetail::kPlainMaxDigits;

enum NumberPart : uint32_t { kIntegerPart = 0, kFractionPart = 1, kExponentPart = 2 };

// The three digit lists are process-wide, as the lexer calls the parser once per number token.
uint32_t gDigits[3][kMaxDigits];

// What one call of ParseNumber gathers from the text before the value is computed.
struct NumberScan {
  uint32_t part;
  uint32_t count[3];    // digits stored per part
  bool overflow[3];     // more significant digits than a list holds
  bool hexadecimal;
  bool seenDigit;
  bool negative;
  bool negativeExponent;
};

// Stores one digit of the current part. Leading zeros of the integer and exponent parts carry
// no value and are not stored, so only significant digits count against the list; fraction
// digits past the list's end lie below the smallest float and are dropped.
void AppendDigit(NumberScan *scan, uint32_t digit) {
  const uint32_t part = scan->part;
  if (part != kFractionPart && digit == 0 && scan->count[part] == 0) return;
  if (scan->count[part] == kMaxDigits) {
    if (part != kFractionPart) scan->overflow[part] = true;
    return;
  }
  gDigits[part][scan->count[part]++] = digit;
}

// The digit value of a hexadecimal letter other than 'E', or -1.
int HexLetterValue(char c) {
  if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'D') return c - 'A' + 10;
  return c == 'F' ? 15 : -1;
}

// Reads one byte of the number. Returns 1 to go on, 0 when the number ends before `p`, and -1
// when the text is no number.
int ScanByte(const char *text, const char *p, NumberScan *scan) {
  const char c = *p;
  if (c == '+') return 1;
  if (c == '-') {
    if (scan->part == kIntegerPart) scan->negative = true;
    else scan->negativeExponent = true;
    return 1;
  }
  if (c == '.') {
    if (scan->part != kIntegerPart) return -1;
    scan->part = kFractionPart;
    return 1;
  }
  if (c >= '0' && c <= '9') {
    AppendDigit(scan, static_cast<uint32_t>(c - '0'));
    scan->seenDigit = true;
    return 1;
  }
  const int hexValue = HexLetterValue(c);
  if (hexValue >= 0) {
    if (!scan->hexadecimal || scan->part != kIntegerPart) return -1;
    AppendDigit(scan, static_cast<uint32_t>(hexValue));
    return 1;
  }
  if (c == 'E' || c == 'e') {
    if (scan->hexadecimal) {
      if (scan->part != kIntegerPart) return -1;
      AppendDigit(scan, 14);
      return 1;
    }
    if (scan->part == kExponentPart) return -1;
    scan->part = kExponentPart;
    return 1;
  }
  if (c == 'X' || c == 'x') {
    if (scan->part != kIntegerPart || p == text || *(p - 1) != '0') return -1;
    scan->hexadecimal = true;
    return 1;
  }
  return scan->seenDigit ? 0 : 1;
}

// Sums the stored digits in single precision, lowest place first for the integer and exponent
// parts. Zero digits are skipped: they add nothing while the place value is finite, and once it
// has overflowed 0 x inf would be NaN.
float SumIntegerDigits(const uint32_t *digits, uint32_t count, float base) {
  float value = 0.0f;
  float place = 1.0f;
  for (uint32_t i = count; i > 0; --i) {
    if (digits[i - 1] != 0) value = static_cast<float>(digits[i - 1]) * place + value;
    place = place * base;
  }
  return value;
}

float ComputeValue(const NumberScan &scan) {
  float value = scan.overflow[kIntegerPart]
                    ? INFINITY
                    : SumIntegerDigits(gDigits[kIntegerPart], scan.count[kIntegerPart],
                                       scan.hexadecimal ? 16.0f : 10.0f);
  float place = 0.1f;
  for (uint32_t i = 0; i < scan.count[kFractionPart]; ++i) {
    value = static_cast<float>(gDigits[kFractionPart][i]) * place + value;
    place = place / 10.0f;
  }
  // An exponent cannot change 0 or an infinity; applying it there could only give NaN.
  if (scan.count[kExponentPart] > 0 && value != 0.0f && !std::isinf(value)) {
    float exponent = scan.overflow[kExponentPart]
                         ? INFINITY
                         : SumIntegerDigits(gDigits[kExponentPart], scan.count[kExponentPart],
                                            10.0f);
    if (scan.negativeExponent) exponent = -exponent;
    value = static_cast<float>(std::pow(10.0, static_cast<double>(exponent)) *
                               static_cast<double>(value));
  }
  return scan.negative ? -value : value;
}

}  // namespace

namespace NumberParserDetail {

// The places of the fraction digits are 0.1 divided by 10 again for each further digit, made by
// the same single-precision steps as the general computation, and so are their products.
FractionPlaces::FractionPlaces() {
  float p = 0.1f;
  for (uint32_t i = 0; i < kPlainMaxDigits; ++i) {
    for (uint32_t digit = 0; digit < 10; ++digit) scaled[i][digit] = static_cast<float>(digit) * p;
    p = p / 10.0f;
  }
}

const FractionPlaces gFractionPlaces;

float SumDecimalText(const char *first, const char *last) {
  float value = 0.0f;
  float place = 1.0f;
  for (const char *d = last; d != first; --d) {
    const uint32_t digit = static_cast<uint32_t>(*(d - 1) - '0');
    if (digit != 0) value = static_cast<float>(digit) * place + value;
    place = place * 10.0f;
  }
  return value;
}

}  // namespace NumberParserDetail

namespace {

// The part of a scan that decides its course from a byte on: with the same state before the same
// byte, two scans go on alike whatever they started from (the signs only change the value). Each
// field only ever grows, so one scan passes through each state at most once.
uint32_t StateOf(const NumberScan &scan) {
  return scan.part + (scan.hexadecimal ? 3u : 0u) + (scan.seenDigit ? 6u : 0u);
}

// Adds the span [from, to] of `state` to what is known to fail. A span that meets the known one
// joins it; otherwise the one reaching further on is kept, as later scans start further on.
void NoteFailingSpan(NumberFailures *known, uint32_t state, const char *from, const char *to) {
  const char *&knownFrom = known->from[state];
  const char *&knownTo = known->to[state];
  if (knownFrom != nullptr && from <= knownTo + 1 && knownFrom <= to + 1) {
    if (from < knownFrom) knownFrom = from;
    if (to > knownTo) knownTo = to;
  } else if (knownFrom == nullptr || to > knownTo) {
    knownFrom = from;
    knownTo = to;
  }
}

// The byte-by-byte scan. With `known`, a scan stops as soon as it meets a byte in a state from
// which an earlier scan found no number, and a scan that finds none adds its own path. The first
// byte is neither looked up nor noted: only there does the scan's start take part ('x').
const char *ScanNumberText(const char *text, float *out, NumberFailures *known) {
  NumberScan scan = {};
  uint32_t spanStates[9];
  const char *spanStarts[9];
  uint32_t spans = 0;
  const char *p = text;
  for (; *p != 0; ++p) {
    if (known != nullptr && p != text) {
      const uint32_t state = StateOf(scan);
      if (known->from[state] != nullptr && p >= known->from[state] && p <= known->to[state]) break;
      if (spans == 0 || spanStates[spans - 1] != state) {
        spanStates[spans] = state;
        spanStarts[spans++] = p;
      }
    }
    const int step = ScanByte(text, p, &scan);
    if (step < 0) break;
    if (step == 0) {
      *out = ComputeValue(scan);
      return p;
    }
  }
  // No number: a failing byte, the end of the text, or a state known to fail.
  if (known != nullptr) {
    for (uint32_t i = 0; i < spans; ++i) {
      const char *to = i + 1 < spans ? spanStarts[i + 1] - 1 : p;
      if (to >= spanStarts[i]) NoteFailingSpan(known, spanStates[i], spanStarts[i], to);
    }
  }
  return nullptr;
}

}  // namespace

const char *ParseNumber(const char *text, float *out) {
  if (*text == 0) return nullptr;
  const char *plainEnd = NumberParserDetail::ParsePlainNumber(text, out, text);
  if (plainEnd != nullptr) return plainEnd;
  return ScanNumberText(text, out, nullptr);
}

void ClearNumberFailures(NumberFailures *known) {
  for (uint32_t i = 0; i < kNumberScanStates; ++i) {
    known->from[i] = nullptr;
    known->to[i] = nullptr;
  }
}

const char *ScanNumberRemembering(const char *text, float *out, NumberFailures *known) {
  return ScanNumberText(text, out, known);
}

// The scan's course from the second byte on depends only on its state there, which the first
// byte alone sets; the first byte itself never ends a scan with a number.
bool KnownToFindNoNumber(const char *text, const NumberFailures *known) {
  if (*text == 0) return true;
  NumberScan scan = {};
  if (ScanByte(text, text, &scan) < 0) return true;
  const char *second = text + 1;
  if (*second == 0) return true;
  const uint32_t state = StateOf(scan);
  return known->from[state] != nullptr && second >= known->from[state] &&
         second <= known->to[state];
}

const char *SkipToEndOfLine(const char *text) {
  while (*text != '\n' && *text != 0) ++text;
  return text;
}

const char *SkipQuotedString(const char *text, uint32_t *line) {
  bool escaped = false;
  for (; *text != 0; ++text) {
    const char c = *text;
    if (c == '"' && !escaped) return text + 1;
    if (c == '\n') ++*line;
    // A backslash escapes the next byte unless it is itself escaped.
    escaped = (c == '\\') && !escaped;
  }
  return nullptr;
}

bool IsIdentifierStart(unsigned char c) {
  return c == '$' || c == '%' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool StripPathExtension(char *path) {
  const size_t length = strlen(path);
  if (length == 0) return false;
  // The first character is never taken for the extension's dot.
  for (size_t i = length - 1; i >= 1; --i) {
    if (path[i] == '.') {
      path[i] = 0;
      return true;
    }
  }
  return true;
}
