// Readers that turn the value tokens of one parsed field into a fixed number of floats, one
// string or one flag, checking how many values the field holds and of what kind.
#pragma once

#include <cstdint>
#include <cstring>

#include "vrml/ParseRecords.h"

/// Steps through a field's value-count tokens from its first value on: the values and the other
/// tokens (brackets, comments, identifiers) that the parser counted among them.
class FieldTokenWalk {
public:
  explicit FieldTokenWalk(const FieldRecord *field)
      : element(field->firstValue.element), blockEnd(field->firstValue.blockEnd),
        blockBytes(field->firstValue.list == nullptr
                       ? 0
                       : static_cast<uint64_t>(field->firstValue.list->perBlock) * sizeof(TokenRecord)),
        remaining(field->valueCount) {}

  /// The next token, or null after the last one.
  const TokenRecord *Next() {
    if (remaining == 0) return nullptr;
    const TokenRecord *token = element;
    // Steps as the list's iterator does, without counting an index: a block's link word follows
    // its last token and names the next block.
    if (--remaining > 0 && static_cast<const void *>(++element) == blockEnd) {
      uint64_t next = 0;
      memcpy(&next, blockEnd, sizeof next);
      if (next != 0) {
        element = reinterpret_cast<const TokenRecord *>(next);
        blockEnd = reinterpret_cast<const unsigned char *>(next) + blockBytes;
      } else {
        --element;
      }
    }
    return token;
  }

private:
  const TokenRecord *element;
  const void *blockEnd;  ///< the link word of the element's block
  uint64_t blockBytes;   ///< bytes of tokens in one block
  uint32_t remaining;
};

/// The field's first value token, or null when it has none.
const TokenRecord *FirstValueToken(const FieldRecord *field);

/// out[0] = the field's one number. Fails with 53 (line of the field name) when the field does
/// not hold exactly one value, 58 (line of the value) when it is no number; stores nothing then.
bool ReadSingleNumber(const FieldRecord *field, float *out);

/// out[0..n-1] = the field's n numbers in file order. Fails, at the field name's line, with 54,
/// 55, 56 for n = 2, 3, 4 and 57 for any other n when the field does not hold n values; with 58 at
/// the first token that is no number (the numbers before it are stored).
bool ReadFloatN(const FieldRecord *field, float *out, uint32_t n);
inline bool ReadFloat2(const FieldRecord *field, float *out) { return ReadFloatN(field, out, 2); }
inline bool ReadFloat3(const FieldRecord *field, float *out) { return ReadFloatN(field, out, 3); }
inline bool ReadFloat4(const FieldRecord *field, float *out) { return ReadFloatN(field, out, 4); }

/// The text of the field's first string after its opening quote, not terminated, and its length
/// without the two quotes; further values are ignored. A field without values, or a string too
/// short to hold both quotes, gives null and 0 and succeeds. Fails with 60 (line of the value)
/// when the first value is no string.
bool ReadStringValue(const FieldRecord *field, const char **text, uint32_t *length);

/// *out = 1 for TRUE, 0 for FALSE. Fails with 53 when the field does not hold exactly one value and
/// with 59 when it is neither TRUE nor FALSE, both at the field name's line.
bool ReadBoolValue(const FieldRecord *field, uint32_t *out);
