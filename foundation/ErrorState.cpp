#include "foundation/ErrorState.h"

#include <cstdio>
#include <cstring>

ErrorState *GetErrorState() {
  // Static storage is zeroed before any code runs, so no construction order is involved.
  static ErrorState state;
  return &state;
}

void InitErrorState() { memset(GetErrorState(), 0, sizeof(ErrorState)); }

void ErrorState::SetError(int32_t newCode, uint32_t newLine) {
  code = newCode;
  line = newLine;
}

bool ErrorState::HasError() const { return code != 0; }

bool ErrorState::GetErrorText(const char **outText, uint32_t *outLine) {
  const char *row = GetMessageText(code);
  const char *slot = strstr(row, "%s");
  // The argument fills the row's one "%s"; it is spliced in with a literal format, so that no
  // row's other '%' signs are read as conversions and nothing writes past the text field.
  if (argument[0] != 0 && slot != nullptr) {
    const int argumentLength = static_cast<int>(strnlen(argument, sizeof(argument)));
    snprintf(text, sizeof(text), "%.*s%.*s%s", static_cast<int>(slot - row), row, argumentLength,
             argument, slot + 2);
  } else {
    snprintf(text, sizeof(text), "%s", row);
  }
  *outText = text;
  *outLine = line;
  return true;
}
