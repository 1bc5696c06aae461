// Token records of the VRML lexer and the codes of the words it recognises.
#pragma once

#include <cstdint>

struct NodeRecord;

/// The code of a token: the VRML words that the later stages read have fixed codes 0 to 146,
/// everything else is a comment, identifier, number, string or bracket. Node types and field names
/// stand in the byte order of their names; field types in pairs, SF before MF.
enum TokenCode : uint32_t {
  // Booleans.
  kTokFalse = 0,
  kTokTrue = 1,
  // Field types.
  kTypeSFBool = 2,
  kTypeSFColor = 3,
  kTypeMFColor = 4,
  kTypeSFFloat = 5,
  kTypeMFFloat = 6,
  kTypeSFImage = 7,
  kTypeSFInt32 = 8,
  kTypeMFInt32 = 9,
  kTypeSFNode = 10,
  kTypeMFNode = 11,
  kTypeSFRotation = 12,
  kTypeMFRotation = 13,
  kTypeSFString = 14,
  kTypeMFString = 15,
  kTypeSFTime = 16,
  kTypeMFTime = 17,
  kTypeSFVec2f = 18,
  kTypeMFVec2f = 19,
  kTypeSFVec3f = 20,
  kTypeMFVec3f = 21,
  // Statements and interface words.
  kStmtDef = 22,
  kStmtExternProto = 23,
  kStmtIs = 24,
  kStmtNull = 25,
  kStmtProto = 26,
  kStmtRoute = 27,
  kStmtTo = 28,
  kStmtUse = 29,
  kStmtEventIn = 30,
  kStmtEventOut = 31,
  kStmtExposedField = 32,
  kStmtField = 33,
  // Node types.
  kNodeAnchor = 34,
  kNodeAppearance = 35,
  kNodeAudioClip = 36,
  kNodeBackground = 37,
  kNodeBillboard = 38,
  kNodeBox = 39,
  kNodeCollision = 40,
  kNodeColor = 41,
  kNodeColorInterpolator = 42,
  kNodeCone = 43,
  kNodeCoordinate = 44,
  kNodeCoordinateInterpolator = 45,
  kNodeCylinder = 46,
  kNodeCylinderSensor = 47,
  kNodeDirectionalLight = 48,
  kNodeElevationGrid = 49,
  kNodeExtrusion = 50,
  kNodeFog = 51,
  kNodeFontStyle = 52,
  kNodeGroup = 53,
  kNodeImageTexture = 54,
  kNodeIndexedFaceSet = 55,
  kNodeIndexedLineSet = 56,
  kNodeInline = 57,
  kNodeLOD = 58,
  kNodeMaterial = 59,
  kNodeMovieTexture = 60,
  kNodeNavigationInfo = 61,
  kNodeNormal = 62,
  kNodeNormalInterpolator = 63,
  kNodeOrientationInterpolator = 64,
  kNodePixelTexture = 65,
  kNodePlaneSensor = 66,
  kNodePointLight = 67,
  kNodePointSet = 68,
  kNodePositionInterpolator = 69,
  kNodeProtoInstance = 70,  ///< an identifier naming a PROTO declared before it; set by the parser
  kNodeProximitySensor = 71,
  kNodeScalarInterpolator = 72,
  kNodeScript = 73,
  kNodeShape = 74,
  kNodeSound = 75,
  kNodeSphere = 76,
  kNodeSphereSensor = 77,
  kNodeSpotLight = 78,
  kNodeSwitch = 79,
  kNodeText = 80,
  kNodeTextureCoordinate = 81,
  kNodeTextureTransform = 82,
  kNodeTimeSensor = 83,
  kNodeTouchSensor = 84,
  kNodeTransform = 85,
  kNodeViewpoint = 86,
  kNodeVisibilitySensor = 87,
  kNodeWorldInfo = 88,
  // Field names.
  kFieldAmbientIntensity = 89,
  kFieldAppearance = 90,
  kFieldBboxCenter = 91,
  kFieldBboxSize = 92,
  kFieldBeginCap = 93,
  kFieldBottom = 94,
  kFieldBottomRadius = 95,
  kFieldCcw = 96,
  kFieldCenter = 97,
  kFieldChildren = 98,
  kFieldChoice = 99,
  kFieldColor = 100,
  kFieldColorIndex = 101,
  kFieldColorPerVertex = 102,
  kFieldConvex = 103,
  kFieldCoord = 104,
  kFieldCoordIndex = 105,
  kFieldCreaseAngle = 106,
  kFieldCrossSection = 107,
  kFieldDiffuseColor = 108,
  kFieldEmissiveColor = 109,
  kFieldEndCap = 110,
  kFieldGeometry = 111,
  kFieldHeight = 112,
  kFieldImage = 113,
  kFieldLevel = 114,
  kFieldMaterial = 115,
  kFieldNormal = 116,
  kFieldNormalIndex = 117,
  kFieldNormalPerVertex = 118,
  kFieldOrientation = 119,
  kFieldPoint = 120,
  kFieldRadius = 121,
  kFieldRange = 122,
  kFieldRepeatS = 123,
  kFieldRepeatT = 124,
  kFieldRotation = 125,
  kFieldScale = 126,
  kFieldScaleOrientation = 127,
  kFieldShininess = 128,
  kFieldSide = 129,
  kFieldSize = 130,
  kFieldSolid = 131,
  kFieldSpecularColor = 132,
  kFieldSpine = 133,
  kFieldTexCoord = 134,
  kFieldTexCoordIndex = 135,
  kFieldTexture = 136,
  kFieldTop = 137,
  kFieldTranslation = 138,
  kFieldTransparency = 139,
  kFieldUrl = 140,
  kFieldVector = 141,
  kFieldWhichChoice = 142,
  kFieldXDimension = 143,
  kFieldXSpacing = 144,
  kFieldZDimension = 145,
  kFieldZSpacing = 146,
  // Other tokens.
  kTokComment = 147,
  kTokIdentifier = 148,
  kTokNumber = 149,
  kTokString = 150,
  kTokNeverMade = 151,
  kTokOpenBrace = 152,
  kTokOpenBracket = 153,
  kTokCloseBrace = 154,
  kTokCloseBracket = 155,
};

/// The classes of token codes that the parser and the builders branch on.
enum TokenClassId : uint32_t {
  kClassBoolean = 0,    ///< codes 0-1
  kClassFieldType = 1,  ///< codes 2-21
  kClassStatement = 2,  ///< codes 22-33
  kClassNodeType = 3,   ///< codes 34-88, the PROTO instance 70 included
  kClassFieldName = 4,  ///< codes 89-146
  kClassValue = 5,      ///< codes 147-150: comment, identifier, number, string
  kClassBracket = 6,    ///< codes 151-255
};

/// The class of `code` (any value 0 to 255).
constexpr TokenClassId TokenClass(uint32_t code) {
  if (code <= kTokTrue) return kClassBoolean;
  if (code <= kTypeMFVec3f) return kClassFieldType;
  if (code <= kStmtField) return kClassStatement;
  if (code <= kNodeWorldInfo) return kClassNodeType;
  if (code <= kFieldZSpacing) return kClassFieldName;
  if (code <= kTokString) return kClassValue;
  return kClassBracket;
}

/// True for node type tokens, PROTO instances included.
constexpr bool IsNodeTypeCode(uint32_t code) { return TokenClass(code) == kClassNodeType; }

/// How many entries the lexer's two side tables hold: the full lengths of texts of 64 bytes or
/// more, and the steps of 131072 lines. While both are 0 the token words alone hold every length
/// and line, and no table is looked at.
struct TokenSideCounts {
  uint32_t longTexts;
  uint32_t lineSteps;
};

/// The process-wide counts of the side tables; the lexer fills them.
inline TokenSideCounts &GetTokenSideCounts() {
  static TokenSideCounts counts = {0, 0};
  return counts;
}

/// The full length of the token made at byte `offset`, whose word holds `cutLength`: its entry
/// in the long-text table, `cutLength` when it has none.
uint32_t LongTextLength(uint32_t offset, uint32_t cutLength);

/// The full line of the token made at byte `offset`, whose word holds `cutLine`: `cutLine` plus
/// 131072 for each line step at or before the offset.
uint32_t FullLine(uint32_t offset, uint32_t cutLine);

/// Empties both side tables; the lexer does before each pass.
void ClearTokenSideTables();

/// Records what the word of a token made at byte `offset` cannot hold: a length of 64 or more,
/// and the line steps up to `line`. Tokens must come in the order of their offsets. Returns false,
/// recording no code, when the long-text table cannot grow.
bool NoteTokenSideValues(uint32_t offset, uint32_t length, uint32_t line);

/// One token of the input, 16 bytes: 4095 fill one list block. The packed word keeps the code
/// in bits 0-7, the low 6 bits of the text length in bits 8-13, the low 17 bits of the line in
/// bits 14-30 and the bound mark in bit 31, followed by the token's byte offset in the input text
/// and the value. Longer texts and later lines are completed from the lexer's side tables, so
/// readers take them from `Length()` and `Line()`.
struct TokenRecord {
  static constexpr uint32_t kCodeMask = 0xFFu;
  static constexpr uint32_t kLengthShift = 8;
  static constexpr uint32_t kLengthMask = 0x3Fu;
  static constexpr uint32_t kLineShift = 14;
  static constexpr uint32_t kLineMask = 0x1FFFFu;
  static constexpr uint32_t kBoundBit = 0x80000000u;

  uint32_t word;
  uint32_t offset;  ///< byte offset of the token's first byte in the input text
  /// The token's text (in the packed buffer after the lexer, for the kept codes), the value of a
  /// number, or, once bound, the node record made for it.
  union {
    const char *text;
    float number;
    NodeRecord *node;
  } value;

  TokenRecord() : word(0), offset(0) { value.text = nullptr; }

  /// A token of `code` whose text of `textLength` bytes starts at `textStart`, made on `lineNumber`
  /// at byte `textOffset` of the input; the word holds the cut length and line, the mark clear.
  /// Values that the word cannot hold are the lexer's to note (NoteTokenSideValues).
  TokenRecord(uint32_t code, const char *textStart, uint32_t textLength, uint32_t lineNumber,
              uint32_t textOffset)
      : word((code & kCodeMask) | ((textLength & kLengthMask) << kLengthShift) |
             ((lineNumber & kLineMask) << kLineShift)),
        offset(textOffset) {
    value.text = textStart;
  }

  uint32_t Code() const { return word & kCodeMask; }
  /// Changes the code and keeps everything else (the parser marks PROTO instances so).
  void SetCode(uint32_t code) { word = (word & ~kCodeMask) | (code & kCodeMask); }
  /// The text's length in bytes, uncut.
  uint32_t Length() const {
    const uint32_t cut = (word >> kLengthShift) & kLengthMask;
    return GetTokenSideCounts().longTexts == 0 ? cut : LongTextLength(offset, cut);
  }
  /// The line on which the token ends (1 = first line), uncut.
  uint32_t Line() const {
    const uint32_t cut = (word >> kLineShift) & kLineMask;
    return GetTokenSideCounts().lineSteps == 0 ? cut : FullLine(offset, cut);
  }
  uint32_t Offset() const { return offset; }
  /// The token's text; readable only for the kept codes (identifiers, PROTO instances, strings,
  /// "url", braces) and only while the token is not bound.
  const char *Text() const { return value.text; }
  float Number() const { return value.number; }
  bool IsBound() const { return (word & kBoundBit) != 0; }
  /// The node record bound to this token; null unless `IsBound()`.
  NodeRecord *BoundNode() const { return IsBound() ? value.node : nullptr; }
  /// Sets the bound mark and stores `record` as the value.
  void Bind(NodeRecord *record) {
    word |= kBoundBit;
    value.node = record;
  }
};

static_assert(sizeof(TokenRecord) == 16, "token records are 16 bytes");

/// True when the lexer keeps the text of tokens of `code` in the packed text buffer.
constexpr bool IsKeptTextCode(uint32_t code) {
  return code == kFieldUrl || code == kTokIdentifier || code == kTokString ||
         code == kTokOpenBrace || code == kTokCloseBrace;
}
