// Reading the open-ended value fields of face sets and line sets (indices, points, colours)
// token by token: the number tokens among a field's value tokens, in file order.
#pragma once

#include <cstdint>
#include <cstring>

#include "scene/FieldReaders.h"
#include "scene/SceneModel.h"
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
