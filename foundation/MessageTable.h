// The message table: every message text of the system and a few fixed texts, one row per code.
#pragma once

#include <cstdint>

/// One row of the message table; the code of row n is n.
struct MessageRow {
  int32_t code;
  const char *text;  ///< never null; rows that nothing reads hold ""
};

/// The web address that row 10 holds; the writer puts it into the first line of its output.
constexpr const char *kMakerAddress = "www.vek7q.example";

/// The 107 rows, indexed by code.
extern const MessageRow kMessageTable[107];

/// The text of row `code` of the message table, never null; a code outside 0 to 106, or a row
/// that holds no text, gives an empty string.
const char *GetMessageText(int32_t code);
