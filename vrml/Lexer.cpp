// The lexer: the loaded text becomes the token list, and the texts that later stages read are
// packed into one buffer.
#include <cstring>

#include "foundation/ErrorState.h"
#include "foundation/MemoryPool.h"
#include "foundation/NumberParser.h"
#include "vrml/SceneConverter.h"
#include "vrml/Tokens.h"

/// What one step of the main loop has made at its cursor.
struct ScanState {
  uint32_t length;  ///< full length of the token made at the cursor; 0 while none is made
};

namespace {

constexpr uint32_t kPhaseLexer = 1;
constexpr uint32_t kBytesPerProgressStep = 1000;
constexpr uint32_t kPackedTextSlot = 1;
// A line step is 131072 lines, one more than the word's line field holds.
constexpr uint32_t kLineStepShift = 17;
static_assert(TokenRecord::kLineMask + 1 == 1u << kLineStepShift, "a step per line field");

uint32_t OffsetIn(const char *text, const char *at) { return static_cast<uint32_t>(at - text); }

// What the main loop does with a byte, looked up in one step: blanks, commas, tabs and carriage
// returns begin no token and need no counting; a number's first byte goes straight to its
// scanner; every other byte to the dispatch on it.
enum ByteClass : uint8_t { kByteSeparator, kByteNewline, kByteNumber, kByteOther };

struct ByteClasses {
  uint8_t of[256];
  constexpr ByteClasses() : of() {
    for (uint32_t c = 0; c < 256; ++c) of[c] = kByteOther;
    for (const char *c = " ,\t\r"; *c != 0; ++c) of[static_cast<unsigned char>(*c)] = kByteSeparator;
    of[static_cast<unsigned char>('\n')] = kByteNewline;
    for (const char *c = "+-.0123456789"; *c != 0; ++c) of[static_cast<unsigned char>(*c)] = kByteNumber;
  }
};

constexpr ByteClasses kByteClasses;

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
  // Offsets only grow, so the reported value changes exactly when a token's last byte reaches
  // the next multiple of the step.
  uint64_t nextReport = kBytesPerProgressStep;
  // The loop counts bytes rather than stopping at a zero byte; every scanner stops at one, and
  // the load puts one after the last byte.
  const char *const base = text;
  const char *const stop = base + textLength;
  // Every byte up to the zero after the text may be read.
  const char *const readable = stop + 1;
  for (const char *at = base; at < stop; ++at) {
    const uint8_t kind = kByteClasses.of[static_cast<unsigned char>(*at)];
    if (kind == kByteSeparator) continue;
    if (kind == kByteNewline) {
      ++lineCounter;
      continue;
    }
    const char *last = at;  // the last byte of the token made at `at`
    float number = 0.0f;
    // Most numbers take the plain form, which holds no newline and needs no failure memory.
    const char *plainEnd = kind == kByteNumber
                               ? NumberParserDetail::ParsePlainNumber(at, &number, readable)
                               : nullptr;
    if (plainEnd != nullptr) {
      if (!AppendNumberToken(at, plainEnd, number)) return false;
      last = plainEnd - 1;
    } else {
      ScanState state = {0};
      const char *cursor = at;
      if (!(kind == kByteNumber ? ScanGeneralNumber(&state, &cursor) : ScanAt(&state, &cursor))) {
        return false;
      }
      if (state.length == 0 && IsIdentifierStart(static_cast<unsigned char>(*cursor)) &&
          !ScanIdentifier(&state, &cursor)) {
        return false;
      }
      if (state.length == 0) continue;
      last = cursor;
    }
    at = last;
    const uint32_t position = OffsetIn(base, last);
    if (position >= nextReport) {
      const uint32_t value = position / kBytesPerProgressStep;
      progressSink->UpdateProgress(kPhaseLexer, value);
      nextReport = (static_cast<uint64_t>(value) + 1) * kBytesPerProgressStep;
    }
  }
  if (!PackTokenTexts()) return false;
  progressSink->UpdateProgress(kPhaseLexer, total);
  return true;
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
  if (end == nullptr) return true;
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
    for (TokenRecord *token = first; token != first + inBlock; ++token) {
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
