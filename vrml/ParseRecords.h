// The parser's records: nodes, fields, DEF entries and the links that group them, with the
// comparators that order them.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/BlockList.h"
#include "vrml/Tokens.h"

/// Iterator over the token list; field records keep two of them.
using TokenIterator = BlockList<TokenRecord, 0>::Iterator;

/// Node record flags.
constexpr uint32_t kNodeFlagTopLevel = 0x1;     ///< opened while no other node was open
constexpr uint32_t kNodeFlagUseInstance = 0x2;  ///< made for a USE; stands for its DEF node
constexpr uint32_t kNodeFlagCfxMark = 0x4;      ///< set by node conversion
constexpr uint32_t kNodeNameLengthShift = 3;    ///< bits 3-8: low 6 bits of the name length
constexpr uint32_t kNodeNameLengthMask = 0x3F;

/// One node of the file, one more per USE, and the root record. 104 bytes: 630 fill a block.
/// The name is the type token's text when made, and the DEF name's text once the DEF names are
/// bound; it can be read for DEF nodes and PROTO instances only. A USE instance carries its DEF
/// node's ranges, so walking it walks the DEF node's subtree.
struct NodeRecord {
  uint32_t flags = 0;
  uint32_t nameLength = 0;  ///< the name's length, uncut; flags bits 3-8 hold its low 6 bits
  const char *name = nullptr;
  NodeRecord *parent = nullptr;         ///< null for the root record and for a node never opened
  NodeRecord *defNode = nullptr;        ///< for a USE instance, the node it stands for
  TokenRecord *defNameToken = nullptr;  ///< for a DEF node, its name token
  TokenRecord *typeToken = nullptr;     ///< null for the root record
  TokenRecord *openBrace = nullptr;
  TokenRecord *closeBrace = nullptr;
  uint32_t childCount = 0, firstChild = 0;        ///< range in the children list
  uint32_t useCount = 0, firstUse = 0;            ///< range in the USE-instance list
  uint32_t instanceCount = 0, firstInstance = 0;  ///< range in the by-DEF list
  uint32_t fieldCount = 0, firstField = 0;        ///< range in the field list of nodes
  void *extRecord = nullptr;  ///< node conversion's record; null from the parser

  /// The root record: every field zero.
  NodeRecord() = default;

  /// The record of `type`: named by the token's text, all else zero.
  explicit NodeRecord(TokenRecord *type) : typeToken(type) {
    SetName(type->Text(), type->Length());
  }

  /// Stores `text` and `length` as the name, its low 6 bits also in the flags.
  void SetName(const char *text, uint32_t length) {
    name = text;
    nameLength = length;
    flags = (flags & ~(kNodeNameLengthMask << kNodeNameLengthShift)) |
            ((length & kNodeNameLengthMask) << kNodeNameLengthShift);
  }

  bool IsTopLevel() const { return (flags & kNodeFlagTopLevel) != 0; }
  bool IsUseInstance() const { return (flags & kNodeFlagUseInstance) != 0; }
};

static_assert(sizeof(NodeRecord) == 104, "node records are 104 bytes");

/// One field statement whose value is not a node. The values are the booleans, numbers and
/// strings among the `valueCount` tokens from `firstValue` on; the last stands at `lastValue`.
/// Without a value the count is 0 and both iterators have index -1.
struct FieldRecord {
  TokenRecord *nameToken;
  NodeRecord *owner;  ///< the innermost node open at the field name
  uint32_t valueCount;
  TokenIterator firstValue;
  TokenIterator lastValue;

  FieldRecord(TokenRecord *name, NodeRecord *ownerNode)
      : nameToken(name), owner(ownerNode), valueCount(0), firstValue(), lastValue() {}
};

/// One DEF statement: its name token and the node type token after it. Once that type token is
/// bound, its value is the DEF node.
struct DefEntry {
  TokenRecord *nameToken;
  TokenRecord *typeToken;
};

/// A pair of nodes: parent and child in the parent links, container and DEF node in the USE links.
struct NodeLink {
  NodeRecord *first;
  NodeRecord *second;
};

/// An owner node and one of its field records.
struct FieldLink {
  NodeRecord *owner;
  FieldRecord *field;
};

/// The order of two names, by length first, then by their bytes as unsigned numbers: negative
/// when `a` comes first, 0 for the same text, positive when `b` comes first. Each length is read
/// once, as a long text's length is looked up in the lexer's side table.
inline int CompareNames(const TokenRecord *a, const TokenRecord *b) {
  const uint32_t aLength = a->Length();
  const uint32_t bLength = b->Length();
  if (aLength != bLength) return aLength < bLength ? -1 : 1;
  return memcmp(a->Text(), b->Text(), aLength);
}

/// True when the two tokens have the same text, by length and bytes.
inline bool SameName(const TokenRecord *a, const TokenRecord *b) { return CompareNames(a, b) == 0; }

/// Orders tokens by name, then by their place in the file, so that the tokens of one name stand
/// together in file order.
inline bool NameThenPlaceLess(const TokenRecord *a, const TokenRecord *b) {
  const int order = CompareNames(a, b);
  return order != 0 ? order < 0 : a->Offset() < b->Offset();
}

/// Order of the DEF table: by name, shorter names first; DEFs of one name in file order, so that
/// a lower bound finds the last DEF before a USE.
struct DefEntryLess {
  bool operator()(const DefEntry &a, const DefEntry &b) const {
    return NameThenPlaceLess(a.nameToken, b.nameToken);
  }
};

/// Order of the PROTO names while the instances are marked: by name, then file order.
struct ProtoNameLess {
  bool operator()(const TokenRecord *a, const TokenRecord *b) const {
    return NameThenPlaceLess(a, b);
  }
};

/// Order of the field links: by owner address, then by field record address.
struct FieldLinkLess {
  bool operator()(const FieldLink &a, const FieldLink &b) const {
    const uintptr_t ao = reinterpret_cast<uintptr_t>(a.owner),
                    bo = reinterpret_cast<uintptr_t>(b.owner);
    if (ao != bo) return ao < bo;
    return reinterpret_cast<uintptr_t>(a.field) < reinterpret_cast<uintptr_t>(b.field);
  }
};

/// Order of the parent and USE links: by first address, then by second address.
struct NodeLinkLess {
  bool operator()(const NodeLink &a, const NodeLink &b) const {
    const uintptr_t af = reinterpret_cast<uintptr_t>(a.first),
                    bf = reinterpret_cast<uintptr_t>(b.first);
    if (af != bf) return af < bf;
    return reinterpret_cast<uintptr_t>(a.second) < reinterpret_cast<uintptr_t>(b.second);
  }
};

/// Order of the by-DEF list: by the address of the DEF node each USE instance stands for.
struct UseSourceLess {
  bool operator()(const NodeRecord *a, const NodeRecord *b) const {
    return reinterpret_cast<uintptr_t>(a->defNode) < reinterpret_cast<uintptr_t>(b->defNode);
  }
};
