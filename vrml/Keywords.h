// The spellings of the VRML words that the lexer gives fixed codes.
#pragma once

#include <cstdint>

/// The keyword text of token code `code` (0 to 146, 70 excepted), exactly as the lexer matches
/// it; null for every other code.
const char *KeywordText(uint32_t code);
