// Reading the open-ended value fields of face sets and line sets (indices, points, colours)
// token by token: the number tokens among a field's value tokens, in file order.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/BlockList.h"
#include "foundation/ErrorState.h"
#include "scene/BuilderRecords.h"
#include "scene/FieldReaders.h"
#include "scene/SceneModel.h"
#include "vrml/SceneConverter.h"
#include "vrml/ParseRecords.h"
#include "vrml/Tokens.h"

/// True when `field` exists and holds at least one value token; an empty field counts as absent.
inline bool HasValues(const FieldRecord *field) { return field != nullptr && field->valueCount > 0; }

/// Steps through the number tokens among the value tokens of one field; other tokens (brackets,
/// comments, identifiers, booleans, strings) are passed over. A walk over a field without values
/// gives nothing.
class NumberWalk {
public:
  explicit NumberWalk(const FieldRecord *field) : tokens(HasValues(field) ? field : &kNoValues) {}

  /// Moves to the next number token. Returns false when the field's tokens are used up.
  bool Next() {
    for (const TokenRecord *t = tokens.Next(); t != nullptr; t = tokens.Next()) {
      if (t->Code() == kTokNumber) {
        token = t;
        return true;
      }
    }
    return false;
  }

  float Value() const { return token->Number(); }
  /// The number truncated toward zero to a signed 32-bit index.
  int32_t Index() const { return TruncateToInt32(static_cast<double>(token->Number())); }
  uint32_t Line() const { return token->Line(); }

private:
  static inline const FieldRecord kNoValues{nullptr, nullptr};
  FieldTokenWalk tokens;
  const TokenRecord *token = nullptr;
};

/// The line of the token that follows the field's last value token; 0 when the token list ends
/// there (or the field has no values).
inline uint32_t LineAfterLastValue(const FieldRecord *field) {
  if (!HasValues(field) || field->lastValue.list == nullptr) return 0;
  const TokenIterator &last = field->lastValue;
  if (last.index + 1 >= last.list->Size()) return 0;
  return (*(+last))->Line();
}

/// One colour channel as a byte: v x 255 in single precision, widened, plus 0.5 minus 1e-12,
/// truncated toward zero; the low 8 bits, so values outside 0 to 1 wrap rather than clamp.
inline uint8_t ColorChannelByte(float v) {
  const float scaled = v * 255.0f;
  return static_cast<uint8_t>(TruncateToInt64(static_cast<double>(scaled) + 0.5 - 1e-12) & 0xFF);
}

/// The PackedColor of three channel values, byte 3 zero.
inline PackedColor PackColor(float red, float green, float blue) {
  return PackedColor{ColorChannelByte(red), ColorChannelByte(green), ColorChannelByte(blue), 0};
}

/// The 32-bit word that holds a PackedColor's four bytes in their order.
inline uint32_t ColorWord(const PackedColor &c) {
  uint32_t word;
  memcpy(&word, &c, sizeof word);
  return word;
}

// ---- What the geometry builder keeps of the nodes it has read ----------------------------------

/// The importer's kept entries, found by the field's address through an open-addressing table
/// that doubles at half load: a look-up costs a constant, whatever the file holds.
class KeptTable {
public:
  explicit KeptTable(CSceneConverter *importer)
      : entries(importer->keptEntries), slots(importer->keptSlots), slotCount(importer->keptSlotCount) {}

  /// The entry of `key`, or null.
  KeptEntry *Find(const void *key) {
    if (slotCount == 0) return nullptr;
    for (uint32_t s = Hash(key);; s = (s + 1) & (slotCount - 1)) {
      const uint32_t e = *slots.At(s);
      if (e == 0) return nullptr;
      KeptEntry *entry = entries.At(e - 1);
      if (entry->key == key) return entry;
    }
  }

  /// A new entry of `key` (which has none), state kKeptSeen; null when the table cannot grow.
  KeptEntry *Insert(const void *key, const void *partner) {
    if ((entries.Size() + 1) * 2 > slotCount && !Grow()) return nullptr;
    if (!entries.PushBack(KeptEntry{key, partner, kKeptSeen, 0, 0, 0})) return nullptr;
    Place(entries.Size() - 1);
    return entries.Back();
  }

  void Release() {
    entries.Release();
    slots.Release();
    slotCount = 0;
  }

private:
  uint32_t Hash(const void *key) const {
    const uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(h >> 32) & (slotCount - 1);
  }

  void Place(uint32_t index) {
    uint32_t s = Hash(entries.At(index)->key);
    while (*slots.At(s) != 0) s = (s + 1) & (slotCount - 1);
    *slots.At(s) = index + 1;
  }

  bool Grow() {
    const uint32_t count = slotCount == 0 ? 1024 : slotCount * 2;
    if (count == 0 || count > (1u << 27)) return false;
    slots.Release();
    slotCount = 0;
    for (uint32_t i = 0; i < count; ++i) {
      if (!slots.PushBack(0)) {
        slots.Release();
        // Without its slots no entry can be found again: the table starts empty.
        entries.Release();
        return false;
      }
    }
    slotCount = count;
    for (uint32_t i = 0; i < entries.Size(); ++i) Place(i);
    return true;
  }

  BlockList<KeptEntry, 45> &entries;
  BlockList<uint32_t, 45> &slots;  ///< entry index + 1; 0 for a free slot
  uint32_t &slotCount;             ///< a power of two, or 0 before the first entry
};

/// A run of a list's elements: a store's part for one field, or a whole work list.
template <class T, uint32_t S>
struct ValueSpan {
  BlockList<T, S> *list = nullptr;
  uint32_t first = 0;
  uint32_t count = 0;

  uint32_t Size() const { return count; }
  T *At(uint32_t i) const { return list->At(first + i); }
};

/// Appends the field's numbers to `list` in groups of `width` (a last partial group is dropped),
/// each group turned into an element by `make`. False when the list cannot grow, with the line of
/// the number that completed the group in `failLine`.
template <class T, uint32_t S, class Make>
bool AppendValueGroups(const FieldRecord *field, uint32_t width, BlockList<T, S> *list, Make make,
                       uint32_t *failLine) {
  float group[3] = {0, 0, 0};
  uint32_t filled = 0;
  NumberWalk walk(field);
  while (walk.Next()) {
    group[filled++] = walk.Value();
    if (filled < width) continue;
    filled = 0;
    if (!list->PushBack(make(group))) {
      *failLine = walk.Line();
      return false;
    }
  }
  return true;
}

/// Fills `list` with the field's groups. Returns false with 28 recorded, at the line of the number
/// that completed the group, when the list cannot grow.
template <class T, uint32_t S, class Make>
bool LoadValueList(const FieldRecord *field, uint32_t width, BlockList<T, S> *list, Make make) {
  list->Release();
  uint32_t failLine = 0;
  if (!AppendValueGroups(field, width, list, make, &failLine)) {
    return Fail(kMsgNoMemoryForModel, failLine);
  }
  return true;
}

/// Appends the field's groups to `store` as LoadValueList makes them; false, with nothing
/// recorded, when the store cannot take them all.
template <class T, uint32_t S, class Make>
bool StoreValueList(const FieldRecord *field, uint32_t width, BlockList<T, S> *store, Make make) {
  uint32_t failLine = 0;
  return AppendValueGroups(field, width, store, make, &failLine);
}

/// A work list and the field whose values it holds, with the store for fields met again.
template <class T, uint32_t S>
struct KeptValues {
  BlockList<T, S> *work;       ///< the importer's work list
  const FieldRecord **held;    ///< the field whose values `work` holds; null when none
  BlockList<T, S> *store;
};

/// The values of `field` in `*out`: those `work` holds when it holds this field's; those kept in
/// the store when the field was read before; otherwise read into `work`, as LoadValueList does
/// (the same failure), or, the second time a field is met, into the store. Each field's tokens
/// are read at most twice, and a field that `work` holds costs nothing more.
template <class T, uint32_t S, class Make>
bool TakeValueList(KeptTable table, const FieldRecord *field, uint32_t width, KeptValues<T, S> kept,
                   Make make, ValueSpan<T, S> *out) {
  if (*kept.held == field) {
    *out = ValueSpan<T, S>{kept.work, 0, kept.work->Size()};
    return true;
  }
  KeptEntry *entry = table.Find(field);
  if (entry == nullptr) {
    table.Insert(field, nullptr);
  } else if (entry->state == kKeptSeen) {
    const uint32_t first = kept.store->Size();
    if (StoreValueList(field, width, kept.store, make)) {
      entry->state = kKeptStored;
      entry->first = first;
      entry->count = kept.store->Size() - first;
    } else {
      entry->state = kKeptRefused;
    }
  }
  if (entry != nullptr && entry->state == kKeptStored) {
    *out = ValueSpan<T, S>{kept.store, entry->first, entry->count};
    return true;
  }
  *kept.held = nullptr;
  if (!LoadValueList(field, width, kept.work, make)) return false;
  *kept.held = field;
  *out = ValueSpan<T, S>{kept.work, 0, kept.work->Size()};
  return true;
}

/// The colours of a "color" field, packed, taken as TakeValueList takes them: shared by the face
/// sets and the line sets, which pack them alike.
bool TakeColorList(CSceneConverter *importer, const FieldRecord *field, ValueSpan<PackedColor, 30> *out);
