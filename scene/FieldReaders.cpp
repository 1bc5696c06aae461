/*
 * Turns one parsed field's value tokens into a number, n floats, a string or a flag. Each reader
 * checks the value count before the token kinds, so it reads only tokens that exist. On a mismatch
 * it records a message code and line through Fail and returns false.
 */
#include "scene/FieldReaders.h"

#include "foundation/ErrorState.h"

const TokenRecord *FirstValueToken(const FieldRecord *field) {
  return field->valueCount == 0 ? nullptr : field->firstValue.element;
}

bool ReadSingleNumber(const FieldRecord *field, float *out) {
  if (field->valueCount != 1) return Fail(kMsgExpectedOneValue, field->nameToken->Line());
  const TokenRecord *value = FirstValueToken(field);
  if (value->Code() != kTokNumber) return Fail(kMsgNotNumberValue, value->Line());
  out[0] = value->Number();
  return true;
}

// Picks the count message for the wanted count; n = 5, for example, falls to kMsgExpectedNValues.
static MessageCode CountCodeFor(uint32_t n) {
  switch (n) {
    case 2: return kMsgExpectedTwoValues;
    case 3: return kMsgExpectedThreeValues;
    case 4: return kMsgExpectedFourValues;
    default: return kMsgExpectedNValues;
  }
}

bool ReadFloatN(const FieldRecord *field, float *out, uint32_t n) {
  if (field->valueCount != n) return Fail(CountCodeFor(n), field->nameToken->Line());
  FieldTokenWalk walk(field);
  // The count check above guarantees the walk yields n tokens, so Next never returns null here.
  for (uint32_t i = 0; i < n; ++i) {
    const TokenRecord *value = walk.Next();
    if (value->Code() != kTokNumber) return Fail(kMsgNotNumberValue, value->Line());
    out[i] = value->Number();
  }
  return true;
}

// The token text includes its quotes: "brick" has length 7 and gives text brick with length 5.
bool ReadStringValue(const FieldRecord *field, const char **text, uint32_t *length) {
  const TokenRecord *value = FirstValueToken(field);
  // An empty list names no texture; a text shorter than its two quotes would wrap the length.
  if (value == nullptr || (value->Code() == kTokString && value->Length() < 2)) {
    *text = nullptr;
    *length = 0;
    return true;
  }
  if (value->Code() != kTokString) return Fail(kMsgNotStringValue, value->Line());
  *text = value->Text() + 1;
  *length = value->Length() - 2;
  return true;
}

bool ReadBoolValue(const FieldRecord *field, uint32_t *out) {
  if (field->valueCount != 1) return Fail(kMsgExpectedOneValue, field->nameToken->Line());
  const uint32_t code = FirstValueToken(field)->Code();
  // Unlike ReadSingleNumber, a wrong kind is reported at the field name's line, not the value's.
  if (code != kTokTrue && code != kTokFalse) return Fail(kMsgNotBoolValue, field->nameToken->Line());
  *out = code == kTokTrue ? 1 : 0;
  return true;
}
