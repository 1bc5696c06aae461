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

/// The end of the line that holds the closing brace: its first line feed after the brace, or
/// just after the brace when none follows.
static const char *LineEndAfter(CSceneConverter *c, const TokenRecord *closeBrace) {
  const char *brace = c->InputPlace(closeBrace);
  if (brace == nullptr || brace >= c->inputText + c->inputLength) return nullptr;
  const char *textEnd = c->inputText + c->inputLength;
  const void *lineFeed = memchr(brace + 1, '\n', static_cast<size_t>(textEnd - (brace + 1)));
  return lineFeed != nullptr ? static_cast<const char *>(lineFeed) : brace + 1;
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

static bool ContainsCfx(const char *from, const char *to) {
  for (const char *p = from; p + 3 <= to; ++p) {
    if (p[0] == 'C' && p[1] == 'F' && p[2] == 'X') return true;
  }
  return false;
}

bool CSceneConverter::ConvertWorldInfo(NodeRecord *node) {
  if (node->openBrace == nullptr || node->closeBrace == nullptr) return true;
  if (!ContainsCfx(node->openBrace->Text(), node->closeBrace->Text())) return true;
  ErrorState *errors = GetErrorState();
  const bool wasOn = (errors->optionBits & kOptionCfxMode) != 0;
  errors->optionBits |= kOptionCfxMode;
  if (wasOn) return true;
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

static bool ReadAppearanceChild(CSceneConverter *c, MaterialExtRecord *ext, NodeRecord *child) {
  switch (TypeOf(child)) {
    case kNodeMaterial: return c->ReadMaterial(ext, child);
    case kNodeImageTexture: return c->ReadImageTexture(ext, child);
    case kNodeTextureTransform: return c->ReadTextureTransform(ext, child);
    default: return true;
  }
}

bool CSceneConverter::ConvertAppearance(NodeRecord *node) {
  if (!materialExts.PushBack(DefaultMaterialExt(node))) return Fail(kMsgNoMemoryForModel, LineOf(node));
  MaterialExtRecord *ext = materialExts.Back();
  node->extRecord = ext;
  for (uint32_t i = 0; i < node->childCount; ++i) {
    if (!ReadAppearanceChild(this, ext, childList.At(node->firstChild + i))) return false;
  }
  for (uint32_t i = 0; i < node->useCount; ++i) {
    if (!ReadAppearanceChild(this, ext, useInstances.At(node->firstUse + i))) return false;
  }
  return true;
}

bool CSceneConverter::ReadMaterial(MaterialExtRecord *ext, NodeRecord *material) {
  for (uint32_t i = 0; i < material->fieldCount; ++i) {
    const FieldRecord *field = nodeFields.At(material->firstField + i);
    bool ok = true;
    switch (field->nameToken->Code()) {
      case kFieldAmbientIntensity: ok = ReadSingleNumber(field, &ext->ambientIntensity); break;
      case kFieldDiffuseColor: ok = ReadFloat3(field, ext->diffuseColor); break;
      case kFieldEmissiveColor: ok = ReadFloat3(field, ext->emissiveColor); break;
      case kFieldShininess: ok = ReadSingleNumber(field, &ext->shininess); break;
      case kFieldSpecularColor: ok = ReadFloat3(field, ext->specularColor); break;
      case kFieldTransparency: ok = ReadSingleNumber(field, &ext->transparency); break;
      default: break;
    }
    if (!ok) return false;
  }
  return true;
}

bool CSceneConverter::ReadImageTexture(MaterialExtRecord *ext, NodeRecord *texture) {
  for (uint32_t i = 0; i < texture->fieldCount; ++i) {
    const FieldRecord *field = nodeFields.At(texture->firstField + i);
    bool ok = true;
    switch (field->nameToken->Code()) {
      case kFieldRepeatS: ok = ReadFlag(field, &ext->flags, kMaterialRepeatS); break;
      case kFieldRepeatT: ok = ReadFlag(field, &ext->flags, kMaterialRepeatT); break;
      case kFieldUrl: ok = ReadStringValue(field, &ext->url, &ext->urlLength); break;
      default: break;
    }
    if (!ok) return false;
  }
  return true;
}

bool CSceneConverter::ReadTextureTransform(MaterialExtRecord *ext, NodeRecord *transform) {
  for (uint32_t i = 0; i < transform->fieldCount; ++i) {
    const FieldRecord *field = nodeFields.At(transform->firstField + i);
    bool ok = true;
    switch (field->nameToken->Code()) {
      case kFieldCenter: ok = ReadFloat2(field, ext->center); break;
      case kFieldRotation: ok = ReadSingleNumber(field, &ext->rotation); break;
      case kFieldScale: ok = ReadFloat2(field, ext->scale); break;
      case kFieldTranslation: ok = ReadFloat2(field, ext->translation); break;
      default: break;
    }
    if (!ok) return false;
  }
  return true;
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
  FaceSetExtRecord record;
  memset(&record, 0, sizeof(record));
  record.node = node;
  record.flags = kFaceSetDefaultFlags;
  record.creaseAngle = 0.5f;
  if (!faceSetExts.PushBack(record)) return Fail(kMsgNoMemoryForModel, LineOf(node));
  FaceSetExtRecord *ext = faceSetExts.Back();
  node->extRecord = ext;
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
  LineSetExtRecord record;
  memset(&record, 0, sizeof(record));
  record.node = node;
  record.flags = kLineSetColorPerVertex;
  if (!lineSetExts.PushBack(record)) return Fail(kMsgNoMemoryForModel, LineOf(node));
  LineSetExtRecord *ext = lineSetExts.Back();
  node->extRecord = ext;
  for (uint32_t i = 0; i < node->fieldCount; ++i) {
    if (!ReadLineSetField(ext, nodeFields.At(node->firstField + i))) return false;
  }
  for (uint32_t i = 0; i < node->childCount; ++i) {
    if (!LinkLineSetValueNode(ext, childList.At(node->firstChild + i))) return false;
  }
  for (uint32_t i = 0; i < node->useCount; ++i) {
    if (!LinkLineSetValueNode(ext, useInstances.At(node->firstUse + i))) return false;
  }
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

bool CSceneConverter::LinkShapeChildren(ShapeExtRecord *ext) {
  NodeRecord *node = ext->node;
  if (node == nullptr) return Fail(kMsgShapeExtHasNoNode, 0);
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
      if (child->extRecord == nullptr) return Fail(kMsgLineSetHasNoShapeExt, line);
      ext->lineSet = static_cast<LineSetExtRecord *>(child->extRecord);
      return true;
    default:
      return true;
  }
}
