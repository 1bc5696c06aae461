// The process-wide error record, the message codes and the message table.
#pragma once

#include <cstdint>

#include "foundation/MessageTable.h"

/// The rows of the message table; each code is its row number. Rows that nothing in the system
/// reads are named kMsgUnusedN.
enum MessageCode : int32_t {
  kMsgNoError = 0,
  kMsgProductName = 1,
  kMsgAppTitle = 2,
  kMsgUnused3 = 3,
  kMsgUnused4 = 4,
  kMsgUnused5 = 5,
  kMsgRegistryKey = 6,
  kMsgProfileName = 7,
  kMsgVersion = 8,
  kMsgUnused9 = 9,
  kMsgMakerAddress = 10,
  kMsgUnused11 = 11,
  kMsgUnused12 = 12,
  kMsgUnused13 = 13,
  kMsgUnused14 = 14,
  kMsgUnused15 = 15,
  kMsgUnused16 = 16,
  kMsgUnused17 = 17,
  kMsgVectorReserve = 18,
  kMsgVectorPushBack = 19,
  kMsgVectorEmpty = 20,
  kMsgStopReducing = 21,
  kMsgCannotImportAtLine = 22,
  kMsgCannotImport = 23,
  kMsgNoTrianglesOutsideProto = 24,
  kMsgNoTriangles = 25,
  kMsgFileNotFound = 26,
  kMsgNoMemoryForFile = 27,
  kMsgNoMemoryForModel = 28,
  kMsgReleaseMemory = 29,
  kMsgVek7qHeadNotFound = 30,
  kMsgVrmlHeadNotFound = 31,
  kMsgVrml1NotSupported = 32,
  kMsgIdentifierParsing = 33,
  kMsgCommentsParsing = 34,
  kMsgStringParsing = 35,
  kMsgExternProtoNotSupported = 36,
  kMsgWrongProtoInterface = 37,
  kMsgWrongProtoBody = 38,
  kMsgUnexpectedEndOfFile = 39,
  kMsgNoNameAfterDef = 40,
  kMsgNoNodeAfterDef = 41,
  kMsgNoNameAfterUse = 42,
  kMsgUseNameNotFound = 43,
  kMsgUseBeforeDef = 44,
  kMsgOpenBraceBeforeNode = 45,
  kMsgNodeDefinedEarlier = 46,
  kMsgCloseBraceBeforeNode = 47,
  kMsgCloseBraceBeforeOpenBrace = 48,
  kMsgFieldBeforeNode = 49,
  kMsgFieldValueNotFound = 50,
  kMsgBraceCountMismatch = 51,
  kMsgSecondRootNode = 52,
  kMsgExpectedOneValue = 53,
  kMsgExpectedTwoValues = 54,
  kMsgExpectedThreeValues = 55,
  kMsgExpectedFourValues = 56,
  kMsgExpectedNValues = 57,
  kMsgNotNumberValue = 58,
  kMsgNotBoolValue = 59,
  kMsgNotStringValue = 60,
  kMsgExpectedOneField = 61,
  kMsgExpectedColorField = 62,
  kMsgExpectedPointField = 63,
  kMsgExpectedVectorField = 64,
  kMsgShapeExtHasNoNode = 65,
  kMsgGroupingNodeHasNoShapeExt = 66,
  kMsgFaceSetHasNoShapeExt = 67,
  kMsgLineSetHasNoShapeExt = 68,
  kMsgPrimitiveHasNoShapeExt = 69,
  kMsgMaterialHasNoMaterialExt = 70,
  kMsgNoShapesInModel = 71,
  kMsgDuplicateIndexTooLarge = 72,
  kMsgDuplicatePointNull = 73,
  kMsgNegativeCoordIndex = 74,
  kMsgFewerThanThreeCoordIndices = 75,
  kMsgCoordIndexTooLarge = 76,
  kMsgTexCoordIndexTooLarge = 77,
  kMsgNormalIndexTooLarge = 78,
  kMsgColorIndexTooLarge = 79,
  kMsgTessMissingBeginPolygon = 80,
  kMsgTessMissingBeginContour = 81,
  kMsgTessMissingEndPolygon = 82,
  kMsgTessMissingEndContour = 83,
  kMsgTessCoordinateTooLarge = 84,
  kMsgTessEdgesIntersect = 85,
  kMsgExportNegativeBlockSize = 86,
  kMsgExportBlockSizeExceeded = 87,
  kMsgUnknownFaceSetFieldType = 88,
  kMsgTexCoordTableCorrupted = 89,
  kMsgNormalTableCorrupted = 90,
  kMsgObjectOptions = 91,
  kMsgGroupOptions = 92,
  kMsgSelectedPartOptions = 93,
  kMsgReplaceOptionsForAll = 94,
  kMsgCannotReadVek7qHead = 95,
  kMsgVek7qHeadMissing = 96,
  kMsgBlockNeedsThreeValues = 97,
  kMsgBoundBoxNeedsThreeValues = 98,
  kMsgGroupShapeIndexTooLarge = 99,
  kMsgBlockOriginNotFound = 100,
  kMsgNoMemoryForBlock = 101,
  kMsgCannotReadBlock = 102,
  kMsgBuildPointsWrongTriangle = 103,
  kMsgGroupsBlockCorrupted = 104,
  kMsgCalculateNormalsWrongTriangle = 105,
  kMsgCalcFanEnergyMissingPoint = 106,
};

/// Number of rows of the message table; valid codes are 0 to kMessageCount - 1.
constexpr int32_t kMessageCount = 107;

/// Option bit: CFX mode, switched on by a WorldInfo node that mentions "CFX"; never cleared.
constexpr uint32_t kOptionCfxMode = 0x10;
/// Option bit: set or cleared by a NavigationInfo node in CFX mode; fixed material values.
constexpr uint32_t kOptionFixedMaterials = 0x20;

/// Size of the formatted error text, zero byte included.
constexpr uint32_t kErrorTextSize = 520;
/// Size of the argument text for rows that hold "%s", zero byte included.
constexpr uint32_t kErrorArgumentSize = 260;

/// The current error of the process: code 0 means none. Written by whichever stage fails.
struct ErrorState {
  char text[kErrorTextSize];          ///< formatted by GetErrorText
  char argument[kErrorArgumentSize];  ///< the "%s" argument of a row; empty unless a caller sets it
  int32_t code;                       ///< a row of the message table; 0 = no error
  uint32_t optionBits;                ///< kOptionCfxMode, kOptionFixedMaterials
  uint32_t line;                      ///< the input line that goes with the code, or 0

  /// Stores `code` and `line`, overwriting any earlier error; touches nothing else.
  void SetError(int32_t newCode, uint32_t newLine);

  /// True when a code other than 0 is recorded.
  bool HasError() const;

  /// Formats the current code's row into `text` (with `argument` as its one "%s" when the
  /// argument is not empty), truncated to the field's size; a code outside the table gives an
  /// empty text. Hands back the text's address and the line; always returns true.
  bool GetErrorText(const char **outText, uint32_t *outLine);
};

/// The process-wide error state, zeroed on first use.
ErrorState *GetErrorState();

/// Zeroes every field of the process-wide error state: code 0, line 0, empty texts, no options.
void InitErrorState();

/// Records `code` and `line` and returns false, so that a failure site reads
/// `return Fail(kMsgStringParsing, line);`.
[[nodiscard]] inline bool Fail(MessageCode code, uint32_t line) {
  GetErrorState()->SetError(code, line);
  return false;
}
