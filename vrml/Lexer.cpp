// The lexer: the loaded text becomes the token list, and the texts that later stages read are
// packed into one buffer.
#include <cstddef>
#include <cstring>

#include "foundation/ErrorState.h"
#include "foundation/MemoryPool.h"
#include "foundation/NumberParser.h"
#include "vrml/SceneConverter.h"
#include "vrml/Tokens.h"

/// The state of the lexer while it stores plain numbers itself: a plain number whose token fits
/// the word, on a line that needs no side table, goes straight into the free slots of the newest
/// block of the token list. Most tokens of a large scene are such numbers.
struct PlainRun {
  const char *base;        ///< the text
  const char *stop;        ///< its terminating zero
  const char *readable;    ///< the end of the bytes that may be read
  TokenRecord *write;      ///< the token list's write point; the list counts up to it later
  TokenRecord *roomEnd;    ///< the end of the newest block's free slots
  uint32_t line;           ///< the line counter, while the run holds it
  uint64_t lineLimit;      ///< the first line whose tokens need the side tables
  const char *reportAt;    ///< a token whose last byte lies here or later reports progress
  /// For a number left to the scanners at the returned byte: where its plain form ends (null
  /// when it has none) and its value.
  const char *plainEnd;
  float number;
};

namespace {

constexpr uint32_t kPhaseLexer = 1;
constexpr uint32_t kBytesPerProgressStep = 1000;
constexpr uint32_t kPackedTextSlot = 1;
// A line step is 131072 lines, one more than the word's line field holds.
constexpr uint32_t kLineStepShift = 17;
static_assert(TokenRecord::kLineMask + 1 == 1u << kLineStepShift, "a step per line field");

uint32_t OffsetIn(const char *text, const char *at) { return static_cast<uint32_t>(at - text); }

// The first line whose tokens the side tables must note: the line steps noted so far cover the
// lines below it.
uint64_t FirstNotedLine() {
  return (static_cast<uint64_t>(GetTokenSideCounts().lineSteps) + 1) << kLineStepShift;
}

// What the main loop does with a byte, looked up in one step: a byte that begins no token and
// needs no counting (blanks, commas, tabs, carriage returns, control and high bytes, and the
// printable bytes that may continue a name but begin nothing, such as '!') is passed over within
// the run; a number's first byte goes straight to its scanner; every other byte (a newline, the
// zero byte, a byte that begins a name, string, comment or bracket) to the dispatch on it. The
// bytes that begin a name are those of IsIdentifierStart: the letters, '$', '%' and '_'.
enum ByteClass : uint8_t { kByteSeparator, kByteNewline, kByteNumber, kByteOther };

struct ByteClasses {
  uint8_t of[256];
  constexpr ByteClasses() : of() {
    for (uint32_t c = 1; c < 256; ++c) {
      const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      of[c] = letter ? kByteOther : kByteSeparator;
    }
    of[0] = kByteOther;
    for (const char *c = "\"#[]{}$%_"; *c != 0; ++c) {
      of[static_cast<unsigned char>(*c)] = kByteOther;
    }
    of[static_cast<unsigned char>('\n')] = kByteNewline;
    for (const char *c = "+-.0123456789"; *c != 0; ++c) of[static_cast<unsigned char>(*c)] = kByteNumber;
  }
};

constexpr ByteClasses kByteClasses;

// After a number start that found no number: the starts after it that the failures remembered so
// far rule out make no token either, and are passed over without being read again. Otherwise a
// run of digits that ends in no number would be read from each of its digits. The text's
// terminating zero is no number byte, so the walk stops there. Only the general scan calls it,
// out of the main loop's way.
[[gnu::noinline]] const char *PassFailingNumberStarts(const char *at, const NumberFailures *known) {
  while (kByteClasses.of[static_cast<unsigned char>(*at)] == kByteNumber &&
         KnownToFindNoNumber(at, known)) {
    ++at;
  }
  return at;
}

// Offsets only grow, so the reported value changes exactly when a token's last byte reaches
// the next multiple of the step, `nextReport`; at or past the text's end none can.
void SetReportPlace(PlainRun *run, uint64_t nextReport) {
  const uint64_t length = static_cast<uint64_t>(run->stop - run->base);
  run->reportAt = nextReport < length ? run->base + nextReport : run->stop;
}

struct KeptTexts {
  bool of[256];
  constexpr KeptTexts() : of() {
    for (uint32_t code = 0; code < 256; ++code) of[code] = IsKeptTextCode(code);
  }
};

constexpr KeptTexts kKeptTexts;

}  // namespace

bool CSceneConverter::Tokenize() {
  tokens.Release();
  memset(blockOtherEnds, 0, sizeof blockOtherEnds);
  ClearTokenSideTables();
  lineCounter = 1;
  ClearNumberFailures(&numberFailures);
  lexedCounts = LexedCounts{0, 0, 0, 0, 0, 0, 0};
  // The input text outlives the lexer: the writer copies pieces of it, and node conversion finds
  // places in it through the tokens' byte offsets.
  inputText = text;
  inputLength = textLength;
  const uint32_t total =
      textLength / kBytesPerProgressStep > 0 ? textLength / kBytesPerProgressStep : 1;
  progressSink->StartProgress(total);
  PlainRun run;
  run.base = text;
  run.stop = text + textLength;
  // Every byte up to the zero after the text may be read.
  run.readable = run.stop + 1;
  SetReportPlace(&run, kBytesPerProgressStep);
  // The loop counts bytes rather than stopping at a zero byte; every scanner stops at one, and
  // the load puts one after the last byte.
  for (const char *at = text;;) {
    TakeListAndLine(&run);
    at = LexPlainNumbers(at, &run);
    if (at >= run.stop) break;
    // Any other token is made by the scanners, which keep the list and the line counter.
    tokens.Appended(run.write);
    lineCounter = run.line;
    const char *last = at;  // the last byte of the token made at `at`
    if (run.plainEnd != nullptr) {
      if (!AppendNumberToken(at, run.plainEnd, run.number)) return false;
      last = run.plainEnd - 1;
    } else {
      ScanState state = {0};
      const char *cursor = at;
      const bool number = kByteClasses.of[static_cast<unsigned char>(*at)] == kByteNumber;
      if (!(number ? ScanGeneralNumber(&state, &cursor) : ScanAt(&state, &cursor))) return false;
      if (state.length == 0 && IsIdentifierStart(static_cast<unsigned char>(*cursor)) &&
          !ScanIdentifier(&state, &cursor)) {
        return false;
      }
      // Without a token the cursor stands on the last byte passed over: `at` itself, or the last
      // of the number starts after it that are known to make no token either.
      if (state.length == 0) {
        at = cursor + 1;
        continue;
      }
      last = cursor;
    }
    ReportUpTo(&run, last);
    at = last + 1;
  }
  tokens.Appended(run.write);
  lineCounter = run.line;
  if (!PackTokenTexts()) return false;
  progressSink->UpdateProgress(kPhaseLexer, total);
  return true;
}

// Reports progress when the token whose last byte is `last` reaches the next step.
inline void CSceneConverter::ReportUpTo(PlainRun *run, const char *last) {
  if (last < run->reportAt) return;
  const uint32_t value = OffsetIn(run->base, last) / kBytesPerProgressStep;
  progressSink->UpdateProgress(kPhaseLexer, value);
  SetReportPlace(run, (static_cast<uint64_t>(value) + 1) * kBytesPerProgressStep);
}

// The run takes the write point and the line from the members, which the scanners keep.
inline void CSceneConverter::TakeListAndLine(PlainRun *run) {
  run->write = tokens.writePtr;
  run->roomEnd = tokens.RoomEnd();
  run->line = lineCounter;
  run->lineLimit = FirstNotedLine();
}

// The run ends at the terminating zero, as at every byte that is no separator, newline or
// number, so it needs no test of the text's end. Its fields are held in locals, since the stores
// of the tokens could otherwise reach them.
inline const char *CSceneConverter::LexPlainNumbers(const char *at, PlainRun *run) {
  const char *const base = run->base;
  const char *const readable = run->readable;
  const char *reportAt = run->reportAt;
  TokenRecord *write = run->write;
  uint32_t line = run->line;
  // On a line that the side tables must note, the room ends before the first number.
  TokenRecord *storeEnd = line < run->lineLimit ? run->roomEnd : write;
  // The word of a number token on this line, without its length.
  uint32_t lineWord = TokenRecord(kTokNumber, nullptr, 0, line, 0).word;
  for (;; ++at) {
    const uint8_t kind = kByteClasses.of[static_cast<unsigned char>(*at)];
    if (kind == kByteSeparator) continue;
    if (kind == kByteNewline) {
      ++line;
      lineWord = TokenRecord(kTokNumber, nullptr, 0, line, 0).word;
      if (line >= run->lineLimit) storeEnd = write;
      continue;
    }
    run->plainEnd = nullptr;
    if (kind != kByteNumber) break;
    float number = 0.0f;
    const char *end = NumberParserDetail::ParsePlainNumber(at, &number, readable);
    if (end == nullptr) break;
    const uint32_t length = static_cast<uint32_t>(end - at);
    if (write == storeEnd || length > TokenRecord::kLengthMask) {
      run->plainEnd = end;
      run->number = number;
      break;
    }
    TokenRecord token;
    token.word = lineWord | length << TokenRecord::kLengthShift;
    token.offset = OffsetIn(base, at);
    token.value.text = at;
    token.value.number = number;
    memcpy(static_cast<void *>(write), &token, sizeof token);
    ++write;
    at = end - 1;
    if (at >= reportAt) {
      ReportUpTo(run, at);
      reportAt = run->reportAt;
    }
  }
  run->write = write;
  run->line = line;
  return at;
}

// ScanAt, AppendToken, ScanNumber and ScanBracket are inline: only this file calls them, once or
// more for every token, and the calls cost as much as their work.
inline bool CSceneConverter::ScanAt(ScanState *state, const char **cursor) {
  switch (**cursor) {
    case '\n':
      ++lineCounter;
      return true;
    case '"':
      return ScanString(state, cursor);
    case '#':
      return SkipComment(state, cursor);
    case '+':
    case '-':
    case '.':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      return ScanNumber(state, cursor);
    case '{':
      return ScanBracket(kTokOpenBrace, state, cursor);
    case '[':
      return ScanBracket(kTokOpenBracket, state, cursor);
    case '}':
      return ScanBracket(kTokCloseBrace, state, cursor);
    case ']':
      return ScanBracket(kTokCloseBracket, state, cursor);
    default:
      return MatchKeywords(state, cursor);
  }
}

// The scanner has stored the token's full length in `state`; its word holds the cut values.
inline bool CSceneConverter::AppendToken(const TokenRecord &token, ScanState *state) {
  // Only a long text, or a line past the last step noted, needs the side tables.
  const bool noted = state->length <= TokenRecord::kLengthMask &&
                     (lineCounter >> kLineStepShift) <= GetTokenSideCounts().lineSteps;
  if (!noted && !NoteTokenSideValues(token.offset, state->length, lineCounter)) {
    return Fail(kMsgNoMemoryForModel, lineCounter);
  }
  if (!tokens.PushBack(token)) return Fail(kMsgNoMemoryForModel, lineCounter);
  blockOtherEnds[tokens.blockCount - 1] =
      static_cast<uint16_t>(tokens.writePtr - tokens.blockStart);
  const uint32_t code = token.Code();
  if (IsKeptTextCode(code)) lexedCounts.keptTextBytes += state->length;
  if (code == kStmtProto) ++lexedCounts.protoTokens;
  if (code == kStmtExternProto && lexedCounts.externProtoTokens++ == 0) {
    lexedCounts.firstExternProtoLine = lineCounter;
  }
  if (code == kStmtDef) {
    if (lexedCounts.defTokens++ == 0) lexedCounts.firstDefIndex = tokens.Size() - 1;
    lexedCounts.lastDefIndex = tokens.Size() - 1;
  }
  return true;
}

bool CSceneConverter::MatchKeyword(const char *keyword, uint32_t code, ScanState *state,
                                   const char **cursor) {
  if (state->length != 0) return true;
  if (*cursor == nullptr) return false;
  const char *at = *cursor;
  // The keyword holds no zero byte, so the comparison stops at the text's terminating zero.
  uint32_t length = 0;
  while (keyword[length] != '\0' && at[length] == keyword[length]) ++length;
  if (keyword[length] != '\0' || IsIdentifierChar(static_cast<unsigned char>(at[length]))) {
    return true;
  }
  // A DEF name is always an identifier, even when it spells a keyword.
  if (tokens.Size() > 0 && tokens.Back()->Code() == kStmtDef) code = kTokIdentifier;
  state->length = length;
  if (!AppendToken(TokenRecord(code, at, length, lineCounter, OffsetIn(text, at)), state)) {
    return false;
  }
  *cursor = at + length - 1;
  return true;
}

bool CSceneConverter::ScanIdentifier(ScanState *state, const char **cursor) {
  const char *start = *cursor;
  const char *end = SkipIdentifier(start);
  const uint32_t length = static_cast<uint32_t>(end - start);
  if (length == 0) return true;
  state->length = length;
  if (!AppendToken(TokenRecord(kTokIdentifier, start, length, lineCounter, OffsetIn(text, start)),
                   state)) {
    return false;
  }
  *cursor = end - 1;
  return true;
}

bool CSceneConverter::SkipComment(ScanState *state, const char **cursor) {
  const char *start = *cursor;
  const char *end = SkipToEndOfLine(start);
  const uint32_t length = static_cast<uint32_t>(end - start);
  state->length = length;
  if (!AppendToken(TokenRecord(kTokComment, start, length, lineCounter, OffsetIn(text, start)),
                   state)) {
    return false;
  }
  *cursor = end - 1;
  return true;
}

bool CSceneConverter::ScanString(ScanState *state, const char **cursor) {
  const char *start = *cursor;
  const char *end = SkipQuotedString(start + 1, &lineCounter);
  if (end == nullptr) return Fail(kMsgStringParsing, lineCounter);
  const uint32_t length = static_cast<uint32_t>(end - start);
  state->length = length;
  if (!AppendToken(TokenRecord(kTokString, start, length, lineCounter, OffsetIn(text, start)),
                   state)) {
    return false;
  }
  *cursor = end - 1;
  return true;
}

inline bool CSceneConverter::ScanNumber(ScanState *state, const char **cursor) {
  float number = 0.0f;
  const char *end =
      NumberParserDetail::ParsePlainNumber(*cursor, &number, text + textLength + 1);
  if (end == nullptr) return ScanGeneralNumber(state, cursor);
  state->length = static_cast<uint32_t>(end - *cursor);
  if (!AppendNumberToken(*cursor, end, number)) return false;
  *cursor = end - 1;
  return true;
}

inline bool CSceneConverter::ScanGeneralNumber(ScanState *state, const char **cursor) {
  const char *start = *cursor;
  float number = 0.0f;
  // The cursor's byte begins a number, so it is not the terminating zero.
  const char *end = ScanNumberRemembering(start, &number, &numberFailures);
  // Not a number: the byte is passed over, and no error is recorded.
  if (end == nullptr) {
    *cursor = PassFailingNumberStarts(start + 1, &numberFailures) - 1;
    return true;
  }
  state->length = static_cast<uint32_t>(end - start);
  if (!AppendNumberToken(start, end, number)) return false;
  *cursor = end - 1;
  // A sign or point may stand lines before its first digit; the token keeps its first line, and
  // the lines it spans still count for the tokens after it.
  // Only the bytes before the first digit can be newlines: after it, every other byte ends it.
  for (const char *p = start; *p < '0' || *p > '9'; ++p) lineCounter += *p == '\n';
  return true;
}

// A number token is never a kept text nor a PROTO word, so only the side tables may need it.
inline bool CSceneConverter::AppendNumberToken(const char *start, const char *end, float number) {
  const uint32_t length = static_cast<uint32_t>(end - start);
  TokenRecord token(kTokNumber, start, length, lineCounter, OffsetIn(text, start));
  token.value.number = number;
  const bool noted = length <= TokenRecord::kLengthMask &&
                     (lineCounter >> kLineStepShift) <= GetTokenSideCounts().lineSteps;
  if (!noted && !NoteTokenSideValues(token.offset, length, lineCounter)) {
    return Fail(kMsgNoMemoryForModel, lineCounter);
  }
  if (!tokens.PushBack(token)) return Fail(kMsgNoMemoryForModel, lineCounter);
  return true;
}

inline bool CSceneConverter::ScanBracket(uint32_t code, ScanState *state, const char **cursor) {
  state->length = 1;
  return AppendToken(TokenRecord(code, *cursor, 1, lineCounter, OffsetIn(text, *cursor)), state);
}

// The kept texts' total was summed as their tokens were made. The blocks are walked one after
// another through the block table, as plain runs of records.
bool CSceneConverter::PackTokenTexts() {
  const uint64_t packedLength = lexedCounts.keptTextBytes;
  char *packed = static_cast<char *>(
      PoolAllocBuffer(kPackedTextSlot, static_cast<uint32_t>(packedLength + 1)));
  if (packed == nullptr) return Fail(kMsgNoMemoryForModel, 0);
  packed[packedLength] = '\0';
  char *write = packed;
  uint32_t left = tokens.Size();
  for (uint32_t block = 0; left > 0; ++block) {
    const uint32_t inBlock = left < tokens.perBlock ? left : tokens.perBlock;
    TokenRecord *const first = tokens.blockTable[block];
    // The numbers after the block's last other token keep no text.
    const uint32_t others = blockOtherEnds[block] < inBlock ? blockOtherEnds[block] : inBlock;
    for (TokenRecord *token = first; token != first + others; ++token) {
      if (!kKeptTexts.of[token->Code()]) continue;
      const uint32_t length = token->Length();
      memcpy(write, token->Text(), length);
      token->value.text = write;
      write += length;
    }
    left -= inBlock;
  }
  // The file text in slot 2 is not given back: it stays readable through inputText.
  text = packed;
  textLength = static_cast<uint32_t>(packedLength);
  return true;
}
