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

/// ParseNumber, with the same result, for a caller that tries many starts in one text in
/// increasing order: a scan that meets a byte in a state from which an earlier one found no
/// number stops there, and one that finds no number adds its path to `known`. So trying every
/// start of a long run costs time linear in the run, not quadratic.
const char *ParseNumberRemembering(const char *text, float *out, NumberFailures *known);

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
