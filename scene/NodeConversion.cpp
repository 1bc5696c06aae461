// Node conversion: the parsed node records become shape, material, face-set and line-set ext
// records, linked so that the shape tree can be walked from the root.
#include <cstring>

#include "foundation/ErrorState.h"
#include "foundation/MemoryPool.h"
#include "scene/BuilderRecords.h"
#include "scene/FieldReaders.h"
#include "scene/SceneModel.h"
#include "vrml/ParseRecords.h"
#include "vrml/SceneConverter.h"
#include "vrml/Tokens.h"

/// The walk's own state for the CFX rules: whether new records get the CFX mark, and where the
/// next span starts in the input text (null while unset).
struct CfxWalkState {
  bool markOn;
  const char *spanStart;
};

namespace {

constexpr char kButtonPrefix[] = "myButtonTransform";
constexpr uint32_t kButtonPrefixLength = sizeof(kButtonPrefix) - 1;
constexpr char kOverlayPrefix[] = "myStaticOverlay0";
constexpr uint32_t kOverlayPrefixLength = sizeof(kOverlayPrefix) - 1;
constexpr uint32_t kNoType = 0xFFFFFFFFu;

bool CfxModeOn() { return (GetErrorState()->optionBits & kOptionCfxMode) != 0; }

uint32_t TypeOf(const NodeRecord *node) {
  return node->typeToken == nullptr ? kNoType : node->typeToken->Code();
}

uint32_t LineOf(const NodeRecord *node) {
  return node->typeToken == nullptr ? 0 : node->typeToken->Line();
}

bool IsGroupingType(uint32_t code) {
  switch (code) {
    case kNodeAnchor: case kNodeBillboard: case kNodeCollision: case kNodeGroup:
    case kNodeLOD: case kNodeShape: case kNodeSwitch: case kNodeTransform:
      return true;
    default:
      return false;
  }
}

bool IsPrimitiveType(uint32_t code) {
  switch (code) {
    case kNodeBox: case kNodeCone: case kNodeCylinder: case kNodeElevationGrid:
    case kNodeExtrusion: case kNodePointSet: case kNodeSphere: case kNodeText:
      return true;
    default:
      return false;
  }
}

bool HasPrefix(const NodeRecord *node, const char *prefix, uint32_t prefixLength) {
  return node->name != nullptr && node->nameLength >= prefixLength &&
         memcmp(node->name, prefix, prefixLength) == 0;
}

/// The node whose fields and children `node` carries: its DEF node for a USE instance.
NodeRecord *SourceOf(NodeRecord *node) {
  return node->IsUseInstance() && node->defNode != nullptr ? node->defNode : node;
}

bool SameFields(const NodeRecord *a, const NodeRecord *b) {
  return a->fieldCount == b->fieldCount && a->firstField == b->firstField;
}

/// True when the two records carry the same fields, children and USE instances, so that their
/// conversions find the same.
bool SameRanges(const NodeRecord *a, const NodeRecord *b) {
  return SameFields(a, b) && a->childCount == b->childCount && a->firstChild == b->firstChild &&
         a->useCount == b->useCount && a->firstUse == b->firstUse;
}

/// For a USE instance, the record that the conversion of its DEF node's fields and children made
/// (for a line set met before CFX mode, the record of its first converted instance); null when
/// there is none or the instance carries other ranges. Converting them again would find the same:
/// the readers depend on the tokens alone, and a conversion that failed ended the walk.
const void *DefConversionOf(const NodeRecord *node) {
  if (!node->IsUseInstance() || node->defNode == nullptr) return nullptr;
  const NodeRecord *def = node->defNode;
  return def->extRecord != nullptr && SameRanges(def, node) ? def->extRecord : nullptr;
}

/// Reads a TRUE/FALSE field into `bit` of `*flags`: cleared, then set for TRUE.
bool ReadFlag(const FieldRecord *field, uint32_t *flags, uint32_t bit) {
  uint32_t value = 0;
  if (!ReadBoolValue(field, &value)) return false;
  *flags &= ~bit;
  if (value != 0) *flags |= bit;
  return true;
}

/// Takes the single field of a value node into `*slot` when its name is `expected`. A node
/// without fields is ignored.
bool TakeValueField(CSceneConverter *c, NodeRecord *valueNode, uint32_t expected,
                    MessageCode wrongField, FieldRecord **slot) {
  if (valueNode->fieldCount == 0) return true;
  if (valueNode->fieldCount > 1) return Fail(kMsgExpectedOneField, LineOf(valueNode));
  FieldRecord *field = c->nodeFields.At(valueNode->firstField);
  if (field->nameToken->Code() != expected) return Fail(wrongField, LineOf(valueNode));
  *slot = field;
  return true;
}

MaterialExtRecord DefaultMaterialExt(NodeRecord *node) {
  MaterialExtRecord ext;
  memset(&ext, 0, sizeof(ext));
  ext.node = node;
  ext.ambientIntensity = 0.2f;
  ext.shininess = 0.2f;
  ext.diffuseColor[0] = ext.diffuseColor[1] = ext.diffuseColor[2] = 0.8f;
  ext.flags = kMaterialRepeatS | kMaterialRepeatT;
  ext.scale[0] = ext.scale[1] = 1.0f;
  return ext;
}

/// Stores the Appearance's material ext record in the shape ext record.
bool LinkAppearance(ShapeExtRecord *ext, NodeRecord *appearance) {
  if (appearance->extRecord == nullptr) return Fail(kMsgMaterialHasNoMaterialExt, LineOf(appearance));
  ext->appearance = static_cast<MaterialExtRecord *>(appearance->extRecord);
  return true;
}

/// Stores the span from `begin` to `end` unless either is missing. False with 28 at `node`'s line
/// when the span array cannot hold it: a lost span would leave the BUFFER block short.
bool AppendSpan(const char *begin, const char *end, const NodeRecord *node) {
  if (begin == nullptr || end == nullptr) return true;
  PoolArray<BufferSpan, 43> &spans = GetSceneModel()->bufferSpans;
  const uint64_t before = spans.Size();
  spans.PushBack(BufferSpan{begin, end});
  if (spans.Size() == before) return Fail(kMsgNoMemoryForModel, LineOf(node));
  return true;
}

}  // namespace

// ---- The stage -----------------------------------------------------------------------------------

bool CSceneConverter::BuildShapes() {
  materialExts.Release();
  primitives.Release();
  faceSetExts.Release();
  lineSetExts.Release();
  shapeExts.Release();
  shapeChildren.Release();
  valueNodeMemos.Release();
  cfxSearch = CfxSearchMemo{nullptr, nullptr, false};
  lineFeedSearch = LineFeedMemo{nullptr, nullptr};
  if (!shapeExts.Reserve() || !shapeChildren.Reserve()) return Fail(kMsgNoMemoryForModel, 0);
  if (!ConvertNodes()) return false;
  const uint64_t count = shapeExts.Size();
  const uint32_t total = count == 0 ? 1 : static_cast<uint32_t>(count);
  progressSink->StartProgress(total);
  for (uint64_t k = 0; k < count; ++k) {
    if (!LinkShapeChildren(&shapeExts.At(k))) return false;
    progressSink->UpdateProgress(3, static_cast<uint32_t>(k + 1));
  }
  progressSink->UpdateProgress(3, total);
  return true;
}

bool CSceneConverter::ConvertNodes() {
  bool rootSeen = false;
  CfxWalkState state = {false, nullptr};
  const uint32_t count = nodes.Size();
  for (uint32_t i = 0; i < count; ++i) {
    NodeRecord *node = nodes.At(i);
    // CFX mode can only come on at a WorldInfo, so the rules apply to the records after it.
    if (CfxModeOn()) {
      bool skip = false;
      if (!ApplyCfxRules(node, &state, &skip)) return false;
      if (skip) continue;
    }
    if (!ConvertNode(node, &rootSeen)) return false;
  }
  return true;
}

bool CSceneConverter::ConvertNode(NodeRecord *node, bool *rootSeen) {
  if (node->typeToken == nullptr) {
    if (*rootSeen) return Fail(kMsgSecondRootNode, 0);
    if (!AddShapeExt(node)) return false;
    *rootSeen = true;
    return true;
  }
  const uint32_t code = TypeOf(node);
  if (IsGroupingType(code)) return AddShapeExt(node);
  if (IsPrimitiveType(code)) return AddPrimitive(node);
  switch (code) {
    case kNodeAppearance: return ConvertAppearance(node);
    case kNodeIndexedFaceSet: return ConvertIndexedFaceSet(node);
    case kNodeIndexedLineSet: return CfxModeOn() ? ConvertIndexedLineSet(node) : true;
    case kNodeWorldInfo: return ConvertWorldInfo(node);
    default: return true;
  }
}

// ---- CFX mode ------------------------------------------------------------------------------------

const char *CSceneConverter::InputPlace(const TokenRecord *token) const {
  if (inputText == nullptr || token->Offset() > inputLength) return nullptr;
  return inputText + token->Offset();
}

bool CSceneConverter::FindTokenIndex(const TokenRecord *token, uint32_t *index) {
  // Tokens start at rising offsets of the input, so the offset finds the record by halving.
  uint32_t low = 0;
  uint32_t high = tokens.Size();
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (tokens.At(middle)->Offset() < token->Offset()) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low >= tokens.Size() || tokens.At(low) != token) return false;
  *index = low;
  return true;
}

static void ApplyNavigationInfo(CSceneConverter *c, NodeRecord *node, CfxWalkState *state) {
  uint32_t index = 0;
  bool fifthIsFalse = false;
  if (c->FindTokenIndex(node->typeToken, &index)) {
    const uint64_t fifth = static_cast<uint64_t>(index) + 5;
    fifthIsFalse = fifth < c->tokens.Size() && c->tokens.At(static_cast<uint32_t>(fifth))->Code() == kTokFalse;
  }
  ErrorState *errors = GetErrorState();
  errors->optionBits &= ~kOptionFixedMaterials;
  if (!fifthIsFalse) errors->optionBits |= kOptionFixedMaterials;
  state->spanStart = c->InputPlace(node->typeToken);
}

/// The place of the DEF keyword, the token just before the node's DEF name; null when not found.
static const char *DefKeywordPlace(CSceneConverter *c, const NodeRecord *node) {
  uint32_t index = 0;
  if (!c->FindTokenIndex(node->defNameToken, &index) || index == 0) return nullptr;
  return c->InputPlace(c->tokens.At(index - 1));
}

/// The first line feed from `from` up to `end`, null when none. Braces on one line, and nested
/// ones before the brace of the node around them, share what the last search found.
static const char *FirstLineFeed(CSceneConverter *c, const char *from, const char *end) {
  CSceneConverter::LineFeedMemo &memo = c->lineFeedSearch;
  const bool known = memo.from != nullptr;
  if (known && from >= memo.from && (memo.lineFeed == nullptr || from <= memo.lineFeed)) {
    return memo.lineFeed;
  }
  // Before the stretch searched last, the search stops where that one began.
  const char *stop = known && from < memo.from ? memo.from : end;
  const void *found = memchr(from, '\n', static_cast<size_t>(stop - from));
  const char *lineFeed = static_cast<const char *>(found);
  if (lineFeed == nullptr && stop != end) lineFeed = memo.lineFeed;
  memo = {from, lineFeed};
  return lineFeed;
}

/// The end of the line that holds the closing brace: its first line feed after the brace, or
/// just after the brace when none follows.
static const char *LineEndAfter(CSceneConverter *c, const TokenRecord *closeBrace) {
  const char *brace = c->InputPlace(closeBrace);
  if (brace == nullptr || brace >= c->inputText + c->inputLength) return nullptr;
  const char *lineFeed = FirstLineFeed(c, brace + 1, c->inputText + c->inputLength);
  return lineFeed != nullptr ? lineFeed : brace + 1;
}

static bool ApplyDefNameRules(CSceneConverter *c, NodeRecord *node, CfxWalkState *state) {
  if (HasPrefix(node, kButtonPrefix, kButtonPrefixLength)) {
    if (state->spanStart == nullptr) return true;
    return AppendSpan(state->spanStart, DefKeywordPlace(c, node), node);
  }
  if (!HasPrefix(node, kOverlayPrefix, kOverlayPrefixLength)) return true;
  state->spanStart = DefKeywordPlace(c, node);
  state->markOn = true;
  // A node never opened has no closing brace and so no span; the mark still comes on.
  if (node->closeBrace == nullptr) return true;
  return AppendSpan(state->spanStart, LineEndAfter(c, node->closeBrace), node);
}

bool CSceneConverter::ApplyCfxRules(NodeRecord *node, CfxWalkState *state, bool *skip) {
  if (node->IsTopLevel()) {
    *skip = true;
    return true;
  }
  if (TypeOf(node) == kNodeNavigationInfo) ApplyNavigationInfo(this, node, state);
  if (node->defNameToken != nullptr && !node->IsUseInstance() && !ApplyDefNameRules(this, node, state)) {
    return false;
  }
  if (state->markOn) node->flags |= kNodeFlagCfxMark;
  return true;
}

/// True when "CFX" lies whole in the kept texts from `from` up to `to`. The walk meets WorldInfo
/// braces in file order, nested ones inside the ones before them, so the search goes on where the
/// last one stopped, and no byte is looked at again; a start before the searched stretch (never
/// met from the walk) searches afresh.
static bool KeptTextsHoldCfx(CSceneConverter *c, const char *from, const char *to) {
  CSceneConverter::CfxSearchMemo &memo = c->cfxSearch;
  if (memo.from == nullptr || from < memo.from || from > memo.to) memo = {from, from, false};
  if (!memo.found) {
    const char *p = memo.to;
    while (p < to && to - p >= 3 && !(p[0] == 'C' && p[1] == 'F' && p[2] == 'X')) ++p;
    memo.found = p < to && to - p >= 3;
    memo.to = p;
  }
  return memo.found && memo.to < to && to - memo.to >= 3;
}

bool CSceneConverter::ConvertWorldInfo(NodeRecord *node) {
  if (node->openBrace == nullptr || node->closeBrace == nullptr) return true;
  // Once on, the mode stays on, so another finding changes nothing. A USE instance has its DEF
  // node's braces, searched when that node was converted, with CFX mode off as it is now.
  if (CfxModeOn() || node->IsUseInstance()) return true;
  if (!KeptTextsHoldCfx(this, node->openBrace->Text(), node->closeBrace->Text())) return true;
  ErrorState *errors = GetErrorState();
  errors->optionBits |= kOptionCfxMode;
  SceneModel *model = GetSceneModel();
  const PoolLimits &limits = GetMemoryPool()->limits;
  model->lineSegments.Release();
  if (!model->lineSegments.Reserve(limits.lineSegmentLimit)) return Fail(kMsgNoMemoryForModel, 0);
  model->bufferSpans.Release();
  if (!model->bufferSpans.Reserve(limits.bufferSpanLimit)) return Fail(kMsgNoMemoryForModel, 0);
  return true;
}

// ---- Converting nodes ----------------------------------------------------------------------------

bool CSceneConverter::AddShapeExt(NodeRecord *node) {
  ShapeExtRecord record;
  memset(&record, 0, sizeof(record));
  record.node = node;
  const uint64_t before = shapeExts.Size();
  shapeExts.PushBack(record);
  if (shapeExts.Size() == before) return Fail(kMsgNoMemoryForModel, LineOf(node));
  node->extRecord = &shapeExts.Back();
  return true;
}

bool CSceneConverter::AddPrimitive(NodeRecord *node) {
  if (!primitives.PushBack(node)) return Fail(kMsgNoMemoryForModel, LineOf(node));
  node->extRecord = primitives.Back();
  return true;
}

// Value nodes of more fields than this keep a memo of their last fields; fewer are read again at
// every Appearance that holds them, which costs no more than the memo would.
constexpr uint32_t kReadAgainFields = 8;

/// Reads one field of a Material, ImageTexture or TextureTransform (`type`) into `ext`. Returns
/// the memo slot of the member it fills, or -1 when the node type ignores the field; `*ok` turns
/// false when the field reader fails.
static int ReadValueField(MaterialExtRecord *ext, uint32_t type, const FieldRecord *field,
                          bool *ok) {
  const uint32_t name = field->nameToken->Code();
  if (type == kNodeMaterial) {
    switch (name) {
      case kFieldAmbientIntensity: *ok = ReadSingleNumber(field, &ext->ambientIntensity); return 0;
      case kFieldDiffuseColor: *ok = ReadFloat3(field, ext->diffuseColor); return 1;
      case kFieldEmissiveColor: *ok = ReadFloat3(field, ext->emissiveColor); return 2;
      case kFieldShininess: *ok = ReadSingleNumber(field, &ext->shininess); return 3;
      case kFieldSpecularColor: *ok = ReadFloat3(field, ext->specularColor); return 4;
      case kFieldTransparency: *ok = ReadSingleNumber(field, &ext->transparency); return 5;
      default: return -1;
    }
  }
  if (type == kNodeImageTexture) {
    switch (name) {
      case kFieldRepeatS: *ok = ReadFlag(field, &ext->flags, kMaterialRepeatS); return 0;
      case kFieldRepeatT: *ok = ReadFlag(field, &ext->flags, kMaterialRepeatT); return 1;
      case kFieldUrl: *ok = ReadStringValue(field, &ext->url, &ext->urlLength); return 2;
      default: return -1;
    }
  }
  switch (name) {
    case kFieldCenter: *ok = ReadFloat2(field, ext->center); return 0;
    case kFieldRotation: *ok = ReadSingleNumber(field, &ext->rotation); return 1;
    case kFieldScale: *ok = ReadFloat2(field, ext->scale); return 2;
    case kFieldTranslation: *ok = ReadFloat2(field, ext->translation); return 3;
    default: return -1;
  }
}

/// Reads a Material, ImageTexture or TextureTransform (`type`) into `ext`: every field in file
/// order, so that a later one wins, stopping at the first reader that fails. A node of many fields
/// is read once; each member then takes its last field again, which gives the same values, since a
/// field is read whole or the walk ends.
static bool ReadValueNode(CSceneConverter *c, MaterialExtRecord *ext, NodeRecord *node,
                          uint32_t type) {
  NodeRecord *source = SourceOf(node);
  const bool manyFields = node->fieldCount > kReadAgainFields;
  bool ok = true;
  const auto *memo = static_cast<const CSceneConverter::ValueNodeMemo *>(source->extRecord);
  if (manyFields && memo != nullptr && SameFields(memo->node, node)) {
    for (const FieldRecord *field : memo->lastField) {
      if (field == nullptr) continue;
      ReadValueField(ext, type, field, &ok);
      if (!ok) return false;
    }
    return true;
  }
  CSceneConverter::ValueNodeMemo found = {node, {}};
  for (uint32_t i = 0; i < node->fieldCount; ++i) {
    const FieldRecord *field = c->nodeFields.At(node->firstField + i);
    const int slot = ReadValueField(ext, type, field, &ok);
    if (!ok) return false;
    if (slot >= 0) found.lastField[slot] = field;
  }
  // Without room for the memo the node is read whole again next time, to the same values.
  if (manyFields && source->extRecord == nullptr && c->valueNodeMemos.PushBack(found)) {
    source->extRecord = c->valueNodeMemos.Back();
  }
  return true;
}

static bool ReadAppearanceChild(CSceneConverter *c, MaterialExtRecord *ext, NodeRecord *child) {
  switch (TypeOf(child)) {
    case kNodeMaterial: return c->ReadMaterial(ext, child);
    case kNodeImageTexture: return c->ReadImageTexture(ext, child);
    case kNodeTextureTransform: return c->ReadTextureTransform(ext, child);
    default: return true;
  }
}

bool CSceneConverter::ConvertAppearance(NodeRecord *node) {
  const auto *converted = static_cast<const MaterialExtRecord *>(DefConversionOf(node));
  MaterialExtRecord record = converted != nullptr ? *converted : DefaultMaterialExt(node);
  record.node = node;
  if (!materialExts.PushBack(record)) return Fail(kMsgNoMemoryForModel, LineOf(node));
  MaterialExtRecord *ext = materialExts.Back();
  node->extRecord = ext;
  if (converted != nullptr) return true;
  for (uint32_t i = 0; i < node->childCount; ++i) {
    if (!ReadAppearanceChild(this, ext, childList.At(node->firstChild + i))) return false;
  }
  for (uint32_t i = 0; i < node->useCount; ++i) {
    if (!ReadAppearanceChild(this, ext, useInstances.At(node->firstUse + i))) return false;
  }
  return true;
}

bool CSceneConverter::ReadMaterial(MaterialExtRecord *ext, NodeRecord *material) {
  return ReadValueNode(this, ext, material, kNodeMaterial);
}

bool CSceneConverter::ReadImageTexture(MaterialExtRecord *ext, NodeRecord *texture) {
  return ReadValueNode(this, ext, texture, kNodeImageTexture);
}

bool CSceneConverter::ReadTextureTransform(MaterialExtRecord *ext, NodeRecord *transform) {
  return ReadValueNode(this, ext, transform, kNodeTextureTransform);
}

static bool ReadFaceSetField(FaceSetExtRecord *ext, FieldRecord *field) {
  switch (field->nameToken->Code()) {
    case kFieldCcw: return ReadFlag(field, &ext->flags, kFaceSetCcw);
    case kFieldConvex: return ReadFlag(field, &ext->flags, kFaceSetConvex);
    case kFieldSolid: return ReadFlag(field, &ext->flags, kFaceSetSolid);
    case kFieldColorPerVertex: return ReadFlag(field, &ext->flags, kFaceSetColorPerVertex);
    case kFieldNormalPerVertex: return ReadFlag(field, &ext->flags, kFaceSetNormalPerVertex);
    case kFieldCreaseAngle: return ReadSingleNumber(field, &ext->creaseAngle);
    case kFieldColorIndex: ext->colorIndex = field; return true;
    case kFieldCoordIndex: ext->coordIndex = field; return true;
    case kFieldNormalIndex: ext->normalIndex = field; return true;
    case kFieldTexCoordIndex: ext->texCoordIndex = field; return true;
    default: return true;
  }
}

bool CSceneConverter::ConvertIndexedFaceSet(NodeRecord *node) {
  const auto *converted = static_cast<const FaceSetExtRecord *>(DefConversionOf(node));
  FaceSetExtRecord record;
  if (converted != nullptr) {
    record = *converted;
  } else {
    memset(&record, 0, sizeof(record));
    record.flags = kFaceSetDefaultFlags;
    record.creaseAngle = 0.5f;
  }
  record.node = node;
  if (!faceSetExts.PushBack(record)) return Fail(kMsgNoMemoryForModel, LineOf(node));
  FaceSetExtRecord *ext = faceSetExts.Back();
  node->extRecord = ext;
  if (converted != nullptr) return true;
  for (uint32_t i = 0; i < node->fieldCount; ++i) {
    if (!ReadFaceSetField(ext, nodeFields.At(node->firstField + i))) return false;
  }
  for (uint32_t i = 0; i < node->childCount; ++i) {
    if (!LinkFaceSetValueNode(ext, childList.At(node->firstChild + i))) return false;
  }
  for (uint32_t i = 0; i < node->useCount; ++i) {
    if (!LinkFaceSetValueNode(ext, useInstances.At(node->firstUse + i))) return false;
  }
  return true;
}

bool CSceneConverter::LinkFaceSetValueNode(FaceSetExtRecord *ext, NodeRecord *child) {
  // Value nodes are matched by their own type, whichever field they stand in.
  switch (TypeOf(child)) {
    case kNodeColor: return TakeValueField(this, child, kFieldColor, kMsgExpectedColorField, &ext->color);
    case kNodeCoordinate: return TakeValueField(this, child, kFieldPoint, kMsgExpectedPointField, &ext->coord);
    case kNodeNormal: return TakeValueField(this, child, kFieldVector, kMsgExpectedVectorField, &ext->normal);
    case kNodeTextureCoordinate:
      return TakeValueField(this, child, kFieldPoint, kMsgExpectedPointField, &ext->texCoord);
    default: return true;
  }
}

static bool ReadLineSetField(LineSetExtRecord *ext, FieldRecord *field) {
  switch (field->nameToken->Code()) {
    case kFieldColorPerVertex: return ReadFlag(field, &ext->flags, kLineSetColorPerVertex);
    case kFieldColorIndex: ext->colorIndex = field; return true;
    case kFieldCoordIndex: ext->coordIndex = field; return true;
    default: return true;
  }
}

bool CSceneConverter::ConvertIndexedLineSet(NodeRecord *node) {
  const auto *converted = static_cast<const LineSetExtRecord *>(DefConversionOf(node));
  LineSetExtRecord record;
  if (converted != nullptr) {
    record = *converted;
  } else {
    memset(&record, 0, sizeof(record));
    record.flags = kLineSetColorPerVertex;
  }
  record.node = node;
  if (!lineSetExts.PushBack(record)) return Fail(kMsgNoMemoryForModel, LineOf(node));
  LineSetExtRecord *ext = lineSetExts.Back();
  node->extRecord = ext;
  if (converted != nullptr) return true;
  for (uint32_t i = 0; i < node->fieldCount; ++i) {
    if (!ReadLineSetField(ext, nodeFields.At(node->firstField + i))) return false;
  }
  for (uint32_t i = 0; i < node->childCount; ++i) {
    if (!LinkLineSetValueNode(ext, childList.At(node->firstChild + i))) return false;
  }
  for (uint32_t i = 0; i < node->useCount; ++i) {
    if (!LinkLineSetValueNode(ext, useInstances.At(node->firstUse + i))) return false;
  }
  // A DEF'd line set met before CFX mode came on has no record of its own: its first converted
  // instance's record stands in for it, for the instances after. Linking tells the two apart.
  NodeRecord *def = SourceOf(node);
  if (def != node && def->extRecord == nullptr && SameRanges(def, node)) def->extRecord = ext;
  return true;
}

bool CSceneConverter::LinkLineSetValueNode(LineSetExtRecord *ext, NodeRecord *child) {
  switch (TypeOf(child)) {
    case kNodeColor: return TakeValueField(this, child, kFieldColor, kMsgExpectedColorField, &ext->color);
    case kNodeCoordinate: return TakeValueField(this, child, kFieldPoint, kMsgExpectedPointField, &ext->coord);
    default: return true;
  }
}

// ---- Linking the shape tree ----------------------------------------------------------------------

/// Links a USE instance's record as its DEF node's record was linked, when that was linked
/// before (records are linked in array order) with the same children: the same grouping children
/// are appended, and the same last Appearance, face set, line set and primitive taken. Only an
/// append can fail then, with 28 at the line of the child it was for.
static bool CopyShapeLinks(CSceneConverter *c, ShapeExtRecord *ext, const ShapeExtRecord *def) {
  for (uint32_t i = 0; i < def->childCount; ++i) {
    ShapeExtRecord *child = c->shapeChildren.At(def->firstChild + i);
    const uint64_t before = c->shapeChildren.Size();
    if (ext->childCount == 0) ext->firstChild = static_cast<uint32_t>(before);
    c->shapeChildren.PushBack(child);
    if (c->shapeChildren.Size() == before) return Fail(kMsgNoMemoryForModel, LineOf(child->node));
    ext->childCount += 1;
  }
  ext->appearance = def->appearance;
  ext->faceSet = def->faceSet;
  ext->lineSet = def->lineSet;
  ext->primitive = def->primitive;
  return true;
}

bool CSceneConverter::LinkShapeChildren(ShapeExtRecord *ext) {
  NodeRecord *node = ext->node;
  if (node == nullptr) return Fail(kMsgShapeExtHasNoNode, 0);
  const auto *def = static_cast<const ShapeExtRecord *>(DefConversionOf(node));
  if (def != nullptr && def < ext) return CopyShapeLinks(this, ext, def);
  for (uint32_t i = 0; i < node->childCount; ++i) {
    if (!LinkShapeChild(ext, childList.At(node->firstChild + i))) return false;
  }
  if (CfxModeOn()) return true;
  for (uint32_t i = 0; i < node->useCount; ++i) {
    if (!LinkShapeChild(ext, useInstances.At(node->firstUse + i))) return false;
  }
  return true;
}

bool CSceneConverter::LinkShapeChild(ShapeExtRecord *ext, NodeRecord *child) {
  const uint32_t code = TypeOf(child);
  const uint32_t line = LineOf(child);
  if (IsGroupingType(code)) {
    if (child->extRecord == nullptr) return Fail(kMsgGroupingNodeHasNoShapeExt, line);
    // Children of one record are linked together, so they follow one another in the list.
    const uint64_t before = shapeChildren.Size();
    if (ext->childCount == 0) ext->firstChild = static_cast<uint32_t>(before);
    shapeChildren.PushBack(static_cast<ShapeExtRecord *>(child->extRecord));
    if (shapeChildren.Size() == before) return Fail(kMsgNoMemoryForModel, line);
    ext->childCount += 1;
    return true;
  }
  if (IsPrimitiveType(code)) {
    if (child->extRecord == nullptr) return Fail(kMsgPrimitiveHasNoShapeExt, line);
    ext->primitive = static_cast<NodeRecord **>(child->extRecord);
    return true;
  }
  switch (code) {
    case kNodeAppearance:
      return LinkAppearance(ext, child);
    case kNodeIndexedFaceSet:
      if (child->extRecord == nullptr) return Fail(kMsgFaceSetHasNoShapeExt, line);
      ext->faceSet = static_cast<FaceSetExtRecord *>(child->extRecord);
      return true;
    case kNodeIndexedLineSet:
      if (!CfxModeOn()) return true;
      // A record made for one of its USE instances is not the line set's own.
      if (child->extRecord == nullptr ||
          static_cast<LineSetExtRecord *>(child->extRecord)->node != child) {
        return Fail(kMsgLineSetHasNoShapeExt, line);
      }
      ext->lineSet = static_cast<LineSetExtRecord *>(child->extRecord);
      return true;
    default:
      return true;
  }
}
