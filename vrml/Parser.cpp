// The parser: the token list becomes node and field records, with DEF/USE resolved and PROTO
// declarations skipped.
#include "foundation/ErrorState.h"
#include "foundation/Sort.h"
#include "vrml/CheckedPush.h"
#include "vrml/ParseRecords.h"
#include "vrml/SceneConverter.h"
#include "vrml/Tokens.h"

namespace {

constexpr uint32_t kPhaseParser = 2;
constexpr uint32_t kParseArrayCapacity = 1048560;
constexpr uint32_t kTokensPerProgressStep = 100;

template <class T, uint32_t S>
bool Renew(PoolArray<T, S> *array) {
  return array->Reserve(kParseArrayCapacity);
}

// Accepts PROTO name [ interface ] { body } with the position on PROTO, and leaves the position on
// the body's closing brace. Only square brackets count in the interface and only braces in the
// body, so nested declarations are stepped over whole.
bool SkipProtoDeclaration(TokenIterator *position, const TokenIterator &end) {
  ++*position;
  if (*position == end) return Fail(kMsgWrongProtoInterface, 0);
  int32_t depth = 0;
  bool closed = false;
  while (!closed && *position != end) {
    const uint32_t code = (*position)->Code();
    if (code == kTokOpenBracket) ++depth;
    if (code == kTokCloseBracket) closed = --depth == 0;
    ++*position;
  }
  if (!closed) return Fail(kMsgWrongProtoInterface, 0);
  depth = 0;
  for (; *position != end; ++*position) {
    const uint32_t code = (*position)->Code();
    if (code == kTokOpenBrace) ++depth;
    if (code == kTokCloseBrace && --depth == 0) return true;
  }
  return Fail(kMsgWrongProtoBody, 0);
}

TokenIterator Next(const TokenIterator &position) {
  TokenIterator next = position;
  ++next;
  return next;
}

// How a field's scan treats a token.
enum class FieldToken : uint8_t { kValue, kOpenBracket, kStop, kNode, kOther };

constexpr FieldToken FieldTokenKindOf(uint32_t code) {
  if (code == kTokFalse || code == kTokTrue || code == kTokNumber || code == kTokString) {
    return FieldToken::kValue;
  }
  if (code == kTokOpenBracket) return FieldToken::kOpenBracket;
  if (code == kTokCloseBrace || code == kTokCloseBracket) return FieldToken::kStop;
  if (code == kStmtUse || IsNodeTypeCode(code)) return FieldToken::kNode;
  return FieldToken::kOther;
}

// What the node pass does with a token of each code, decided once per code rather than per token.
enum TokenAction : uint8_t { kActNone, kActUse, kActNode, kActOpen, kActClose, kActField, kActProto };

constexpr TokenAction ActionOf(uint32_t code) {
  if (code == kStmtUse) return kActUse;
  if (IsNodeTypeCode(code)) return kActNode;
  if (code == kTokOpenBrace) return kActOpen;
  if (code == kTokCloseBrace) return kActClose;
  if (TokenClass(code) == kClassFieldName && code != kFieldChildren) return kActField;
  if (code == kStmtProto) return kActProto;
  return kActNone;
}

// Both decisions for every code, looked up rather than worked out per token.
struct TokenKinds {
  FieldToken field[256];
  TokenAction action[256];
  constexpr TokenKinds() : field(), action() {
    for (uint32_t code = 0; code < 256; ++code) {
      field[code] = FieldTokenKindOf(code);
      action[code] = ActionOf(code);
    }
  }
};

constexpr TokenKinds kTokenKinds;

FieldToken FieldTokenKind(uint32_t code) { return kTokenKinds.field[code]; }

// The line of the token after `last`, the last token a scan looked at; 0 past the list's end.
uint32_t LineAfter(const TokenIterator &last, const TokenIterator &end) {
  if (last == end) return 0;
  const TokenIterator next = Next(last);
  return next != end ? next->Line() : 0;
}

}  // namespace

/// A run of a field's values, from its first value up to the token that ends it. Every first
/// value inside [from, end) ends at the same token with the same last value, since the tokens
/// between hold nothing that ends the run.
struct FieldValueRun {
  bool valid = false;
  uint32_t from = 0;
  TokenIterator end;
  TokenIterator lastValue;
  /// The node pass has nothing to do from `from` up to this index: every token there is a value,
  /// a "[" or, inside brackets, another token that the pass passes over.
  uint32_t quietEnd = 0;
};

/// What the field scans of one pass have found. Field names that share the tokens before a first
/// value, or a run of values, take the earlier result instead of walking those tokens again, so
/// that the pass walks each token a bounded number of times.
struct FieldScan {
  // Every scan that starts in [leadFrom, leadEnd] meets its first value, or what ends it, at
  // leadEnd; it is inside brackets when a "[" at or after its start precedes leadEnd.
  bool leadValid = false;
  uint32_t leadFrom = 0;
  uint32_t lastOpenBracket = 0;
  bool hasOpenBracket = false;
  TokenIterator leadEnd;
  FieldValueRun runs[2];  // outside brackets, inside brackets
};

namespace {

// The first token from `from` on that is a value, ends the field or holds a node: "[" and other
// tokens before it are passed over.
TokenIterator FindFirstValue(FieldScan *scan, const TokenIterator &from, const TokenIterator &end,
                             bool *inBrackets) {
  if (scan->leadValid && from.index >= scan->leadFrom && from.index <= scan->leadEnd.index) {
    *inBrackets = scan->hasOpenBracket && scan->lastOpenBracket >= from.index;
    return scan->leadEnd;
  }
  scan->leadFrom = from.index;
  scan->hasOpenBracket = false;
  TokenIterator it = from;
  for (; it != end; ++it) {
    const FieldToken kind = FieldTokenKind(it->Code());
    if (kind == FieldToken::kOpenBracket) {
      scan->lastOpenBracket = it.index;
      scan->hasOpenBracket = true;
    } else if (kind != FieldToken::kOther) {
      break;
    }
  }
  scan->leadEnd = it;
  scan->leadValid = true;
  *inBrackets = scan->hasOpenBracket;
  return it;
}

// The run that starts at the value `first`: inside brackets it takes every token up to a "}",
// "]" or node; outside brackets only values and "[". Each block is read as a plain run of
// records; the iterators that come out are those a walk with ++ would reach.
const FieldValueRun &FindValueRun(FieldValueRun *run, const TokenIterator &first,
                                  const TokenIterator &end, bool inBrackets,
                                  const uint16_t *blockOtherEnds) {
  if (run->valid && first.index >= run->from && first.index < run->end.index) return *run;
  run->from = first.index;
  uint32_t lastValue = first.index;
  uint32_t quietEnd = UINT32_MAX;
  TokenIterator it = Next(first);
  bool stopped = false;
  while (!stopped && it != end) {
    const TokenRecord *const records = it.element;
    const TokenRecord *const blockEnd = static_cast<const TokenRecord *>(it.blockEnd);
    const uint32_t inBlock = static_cast<uint32_t>(blockEnd - records);
    const uint32_t beforeEnd = end.index - it.index;
    const uint32_t span = inBlock < beforeEnd ? inBlock : beforeEnd;
    // From the block's last token that is not a number on, every token is a value.
    const uint32_t perBlock = it.list->perBlock;
    const uint32_t slot = it.index % perBlock;
    const uint32_t others = blockOtherEnds[it.index / perBlock];
    const uint32_t numbersFrom = others <= slot ? 0 : others - slot < span ? others - slot : span;
    uint32_t k = 0;
    for (; k < numbersFrom; ++k) {
      const uint32_t code = records[k].Code();
      const FieldToken kind = kTokenKinds.field[code];
      if (kind == FieldToken::kValue) {
        lastValue = it.index + k;
      } else if (kind == FieldToken::kOther && inBrackets) {
        if (quietEnd == UINT32_MAX && kTokenKinds.action[code] != kActNone) quietEnd = it.index + k;
      } else if (kind != FieldToken::kOpenBracket) {
        stopped = true;
        break;
      }
    }
    if (!stopped && k < span) {
      lastValue = it.index + span - 1;
      k = span;
    }
    if (k == inBlock) {
      // The block's last record: ++ follows the link word from there.
      it.index += k - 1;
      it.element += k - 1;
      ++it;
    } else {
      it.index += k;
      it.element += k;
    }
  }
  run->end = it;
  run->lastValue = lastValue == first.index ? first : first.AtIndex(lastValue);
  run->quietEnd = quietEnd == UINT32_MAX ? it.index : quietEnd;
  run->valid = true;
  return *run;
}

}  // namespace

bool CSceneConverter::Parse() {
  const uint64_t scaled = static_cast<uint64_t>(tokens.Size()) * 4 / kTokensPerProgressStep;
  const uint32_t total = scaled > 0 ? static_cast<uint32_t>(scaled) : 1;
  progressSink->StartProgress(total);
  nodes.Release();
  fields.Release();
  if (!ReserveParseArrays()) return false;
  uint32_t protoTokens = 0, externProtoTokens = 0;
  if (!CountStatements(&protoTokens, &externProtoTokens)) return false;
  protoCount = 0;
  uint32_t passOneValue = 0;
  if (protoTokens > 0 && !MarkProtoInstances(&passOneValue)) return false;
  if (!BuildDefTable()) return false;
  ReportParseProgress(total / 2);
  if (!AddNodeRecord(nullptr)) return false;
  if (!BuildNodeRecords(passOneValue)) return false;
  if (!GroupFieldsByNode() || !LinkChildren() || !InstantiateUses() || !GroupUsesByDefNode() ||
      !BindDefNames()) {
    return false;
  }
  if (openBraces.Size() != 0) return Fail(kMsgBraceCountMismatch, 0);
  ReportParseProgress(total);
  return true;
}

void CSceneConverter::ReportParseProgress(uint32_t value) {
  progressSink->UpdateProgress(kPhaseParser, value);
}

bool CSceneConverter::ReserveParseArrays() {
  protoNames.Release();
  childList.Release();
  useInstances.Release();
  byDefList.Release();
  nodeFields.Release();
  openBraces.Release();
  defTable.Release();
  parentLinks.Release();
  useLinks.Release();
  fieldLinks.Release();
  const bool reserved = Renew(&protoNames) && Renew(&childList) && Renew(&useInstances) &&
                        Renew(&byDefList) && Renew(&nodeFields) && Renew(&openBraces) &&
                        Renew(&defTable) && Renew(&parentLinks) && Renew(&useLinks) &&
                        Renew(&fieldLinks);
  return reserved || Fail(kMsgNoMemoryForModel, 0);
}

bool CSceneConverter::CountStatements(uint32_t *protoTokens, uint32_t *externProtoTokens) {
  *protoTokens = lexedCounts.protoTokens;
  *externProtoTokens = lexedCounts.externProtoTokens;
  if (*externProtoTokens > 0) {
    return Fail(kMsgExternProtoNotSupported, lexedCounts.firstExternProtoLine);
  }
  return true;
}

// The recorded names are sorted by name and place: the identifier names a PROTO declared before
// it when the entry just below its own place has its name.
bool CSceneConverter::IsProtoName(const TokenRecord *identifier) {
  TokenRecord **first = protoNames.Begin();
  TokenRecord **below =
      LowerBound<TokenRecord *, ProtoNameLess>(first, protoNames.End(), identifier);
  return below != first && SameName(below[-1], identifier);
}

// The declarations are found first, and their names sorted, so that each identifier costs one
// search rather than a comparison with every name. Only identifier names are recorded: the text
// of any other token was not kept by the lexer. Every declaration counts.
bool CSceneConverter::CollectProtoNames() {
  uint32_t declarations = 0;
  const TokenIterator end = tokens.End();
  for (TokenIterator it = tokens.Begin(); it != end; ++it) {
    if (it->Code() != kStmtProto) continue;
    const TokenIterator name = Next(it);
    ++declarations;
    if (name != end && name->Code() == kTokIdentifier &&
        !PushChecked(&protoNames, *name, it->Line())) {
      return false;
    }
    if (!SkipProtoDeclaration(&it, end)) return false;
  }
  Sort<TokenRecord *, ProtoNameLess>(protoNames.Begin(), protoNames.End());
  protoCount = declarations;
  return true;
}

bool CSceneConverter::MarkProtoInstances(uint32_t *passOneValue) {
  if (!CollectProtoNames()) return false;
  const TokenIterator end = tokens.End();
  for (TokenIterator it = tokens.Begin(); it != end; ++it) {
    TokenRecord *token = *it;
    if (token->Code() == kTokIdentifier && IsProtoName(token)) token->SetCode(kNodeProtoInstance);
    if (token->Code() == kStmtProto && !SkipProtoDeclaration(&it, end)) return false;
    if (it.index % kTokensPerProgressStep == 0) {
      *passOneValue = it.index / kTokensPerProgressStep;
      ReportParseProgress(*passOneValue);
    }
  }
  protoNames.Clear();
  return true;
}

// Accepts DEF name type anywhere in the list, PROTO declarations included; a DEF whose node is
// never made (inside a declaration) stays in the table with its type token unbound.
bool CSceneConverter::BuildDefTable() {
  // The lexer noted where the DEF tokens lie, so only that stretch of the list is walked.
  const TokenIterator end = tokens.End();
  const uint32_t lastDef = lexedCounts.lastDefIndex;
  const TokenIterator first =
      lexedCounts.defTokens > 0 ? tokens.AtIndex(lexedCounts.firstDefIndex) : end;
  for (TokenIterator it = first; it != end && it.index <= lastDef; ++it) {
    if (it->Code() != kStmtDef) continue;
    const TokenIterator name = Next(it);
    if (name == end) return Fail(kMsgUnexpectedEndOfFile, it->Line());
    if (name->Code() != kTokIdentifier) return Fail(kMsgNoNameAfterDef, name->Line());
    const TokenIterator type = Next(name);
    if (type == end) return Fail(kMsgNoNodeAfterDef, 0);
    if (!IsNodeTypeCode(type->Code())) return Fail(kMsgNoNodeAfterDef, type->Line());
    if (!PushChecked(&defTable, DefEntry{*name, *type}, it->Line())) return false;
  }
  Sort<DefEntry, DefEntryLess>(defTable.Begin(), defTable.End());
  return true;
}

bool CSceneConverter::AddNodeRecord(TokenRecord *type) {
  const NodeRecord record = type != nullptr ? NodeRecord(type) : NodeRecord();
  if (!nodes.PushBack(record)) {
    return Fail(kMsgNoMemoryForModel, type != nullptr ? type->Line() : 0);
  }
  if (type != nullptr) type->Bind(nodes.Back());
  return true;
}

namespace {

// Moves `*it`, at a token that needs nothing of the node pass and whose progress is reported,
// onto the last of the tokens after it that need nothing either, staying in its block, before
// `endIndex` and before the next index at which the pass reports progress; the pass then steps
// on from there as from `*it`.
void PassQuietRun(TokenIterator *it, uint32_t endIndex, const uint16_t *blockOtherEnds) {
  const TokenRecord *const first = it->element;
  const TokenRecord *const blockEnd = static_cast<const TokenRecord *>(it->blockEnd);
  const uint32_t inBlock = static_cast<uint32_t>(blockEnd - first) - 1;
  const uint32_t beforeReport = kTokensPerProgressStep - 1 - it->index % kTokensPerProgressStep;
  const uint32_t beforeEnd = endIndex - 1 - it->index;
  uint32_t limit = inBlock < beforeReport ? inBlock : beforeReport;
  if (beforeEnd < limit) limit = beforeEnd;
  // From the block's last token that is not a number on, every token needs nothing.
  const uint32_t perBlock = it->list->perBlock;
  const uint32_t slot = it->index % perBlock;
  const uint32_t others = blockOtherEnds[it->index / perBlock];
  uint32_t steps = 0;
  while (steps < limit && slot + steps + 1 < others &&
         kTokenKinds.action[first[steps + 1].Code()] == kActNone) {
    ++steps;
  }
  if (slot + steps + 1 >= others) steps = limit;
  it->index += steps;
  it->element += steps;
}

}  // namespace

bool CSceneConverter::BuildNodeRecords(uint32_t passOneValue) {
  const TokenIterator end = tokens.End();
  FieldScan fieldScan;
  QuietTokens quiet = {UINT32_MAX, 0};
  for (TokenIterator it = tokens.Begin(); it != end; ++it) {
    // The values of the last field record need nothing of this pass but their progress reports,
    // so the walk goes on at the last of them.
    if (it.index >= quiet.from && it.index < quiet.to) {
      it = PassQuietTokens(it, quiet, passOneValue);
    }
    TokenRecord *token = *it;
    bool ok = true;
    switch (kTokenKinds.action[token->Code()]) {
      case kActUse: ok = ResolveUse(it, end); break;
      case kActNode: ok = AddNodeRecord(token); break;
      case kActOpen: ok = OpenNode(token); break;
      case kActClose: ok = CloseNode(token); break;
      case kActField: ok = AddFieldRecord(it, end, &fieldScan, &quiet); break;
      case kActProto: ok = SkipProtoDeclaration(&it, end); break;
      case kActNone: break;
    }
    if (!ok) return false;
    if (it.index % kTokensPerProgressStep == 0) {
      ReportParseProgress(passOneValue + 3 * (it.index / kTokensPerProgressStep));
    }
    if (kTokenKinds.action[token->Code()] == kActNone) PassQuietRun(&it, end.index, blockOtherEnds);
  }
  return true;
}

// Reports what the walk would have reported from `from`, inside `quiet`, up to the last token of
// `quiet`, and returns the position of that last token.
TokenIterator CSceneConverter::PassQuietTokens(const TokenIterator &from, const QuietTokens &quiet,
                                               uint32_t passOneValue) {
  if (quiet.to <= from.index + 1) return from;
  const uint32_t last = quiet.to - 1;
  uint32_t step = (from.index + kTokensPerProgressStep - 1) / kTokensPerProgressStep;
  for (; step * kTokensPerProgressStep < last; ++step) {
    ReportParseProgress(passOneValue + 3 * step);
  }
  return from.AtIndex(last);
}

// Accepts USE name. The name binds to the last DEF of that name before it in the file; the byte
// offsets order the tokens even where several DEFs share the USE's line.
bool CSceneConverter::ResolveUse(const TokenIterator &position, const TokenIterator &end) {
  const TokenIterator next = Next(position);
  if (next == end) return Fail(kMsgNoNameAfterUse, 0);
  TokenRecord *name = *next;
  if (name->Code() != kTokIdentifier) return Fail(kMsgNoNameAfterUse, name->Line());
  // The table holds each name's DEFs in file order: the entry below the USE's own place is the
  // last DEF of its name before it, if it has that name.
  const DefEntry key = {name, nullptr};
  DefEntry *const first = defTable.Begin();
  DefEntry *const tableEnd = defTable.End();
  DefEntry *const after = LowerBound<DefEntry, DefEntryLess>(first, tableEnd, key);
  const DefEntry *chosen =
      after != first && SameName(after[-1].nameToken, name) ? after - 1 : nullptr;
  if (chosen == nullptr) {
    const bool later = after != tableEnd && SameName(after->nameToken, name);
    return Fail(later ? kMsgUseBeforeDef : kMsgUseNameNotFound, name->Line());
  }
  if (!chosen->typeToken->IsBound()) return Fail(kMsgUseBeforeDef, name->Line());
  NodeRecord *defNode = chosen->typeToken->BoundNode();
  // A node still open encloses this USE: an instance of it would be its own descendant.
  if (defNode->openBrace != nullptr && defNode->closeBrace == nullptr) {
    return Fail(kMsgUseBeforeDef, name->Line());
  }
  NodeRecord *container = openBraces.Size() > 0 ? openBraces.Back() : nodes.At(0);
  return PushChecked(&useLinks, NodeLink{container, defNode}, name->Line());
}

bool CSceneConverter::OpenNode(TokenRecord *brace) {
  if (nodes.Size() == 1) return Fail(kMsgOpenBraceBeforeNode, brace->Line());
  NodeRecord *node = nodes.Back();
  // A second brace on one record would make the node its own child.
  if (node->closeBrace != nullptr || node->openBrace != nullptr) {
    return Fail(kMsgNodeDefinedEarlier, brace->Line());
  }
  NodeRecord *parent = nodes.At(0);
  if (openBraces.Size() == 0) {
    node->flags |= kNodeFlagTopLevel;
  } else {
    parent = openBraces.Back();
  }
  if (!PushChecked(&parentLinks, NodeLink{parent, node}, brace->Line())) return false;
  if (!PushChecked(&openBraces, node, brace->Line())) return false;
  node->openBrace = brace;
  return true;
}

bool CSceneConverter::CloseNode(TokenRecord *brace) {
  if (nodes.Size() == 1) return Fail(kMsgCloseBraceBeforeNode, brace->Line());
  if (openBraces.Size() == 0) return Fail(kMsgCloseBraceBeforeOpenBrace, brace->Line());
  openBraces.Back()->closeBrace = brace;
  openBraces.PopBack();
  return true;
}

// Accepts a field name and the run of values after it: a bracketed list up to its "]", or the
// values up to the first other token. A node value (a node type or USE) makes no record. The count
// is the number of tokens from the first value up to the one that ends the run.
bool CSceneConverter::AddFieldRecord(TokenIterator position, const TokenIterator &end,
                                     FieldScan *scan, QuietTokens *quiet) {
  TokenRecord *nameToken = *position;
  if (openBraces.Size() == 0) return Fail(kMsgFieldBeforeNode, nameToken->Line());
  FieldRecord record(nameToken, openBraces.Back());
  bool inBrackets = false;
  const TokenIterator first = FindFirstValue(scan, Next(position), end, &inBrackets);
  TokenIterator last = first;
  if (first != end) {
    const FieldToken kind = FieldTokenKind(first->Code());
    if (kind == FieldToken::kNode) return true;
    if (kind == FieldToken::kValue) {
      const FieldValueRun &run = FindValueRun(&scan->runs[inBrackets ? 1 : 0], first, end,
                                              inBrackets, blockOtherEnds);
      if (run.end != end && FieldTokenKind(run.end->Code()) == FieldToken::kNode) return true;
      record.firstValue = first;
      record.lastValue = run.lastValue;
      record.valueCount = run.end.index - first.index;
      last = run.end;
      // A run found by an earlier field may hold a token of the pass before this first value.
      *quiet = QuietTokens{first.index, run.quietEnd > first.index ? run.quietEnd : first.index};
    }
  }
  if (!fields.PushBack(record)) return Fail(kMsgNoMemoryForModel, LineAfter(last, end));
  return PushChecked(&fieldLinks, FieldLink{record.owner, fields.Back()}, nameToken->Line());
}
