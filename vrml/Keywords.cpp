// Keyword matching: a switch on the first byte, then direct comparisons, no hashing.
#include "vrml/Keywords.h"

#include <cstring>

#include "foundation/NumberParser.h"
#include "vrml/SceneConverter.h"
#include "vrml/Tokens.h"

namespace {

// One past the highest code, so the table has a slot for every code from 0 through kFieldZSpacing.
constexpr uint32_t kKeywordCount = kFieldZSpacing + 1;

// Indexed by code; the PROTO instance code has no spelling of its own.
constexpr const char *kKeywordTexts[kKeywordCount] = {
    "FALSE", "TRUE", "SFBool", "SFColor", "MFColor", "SFFloat", "MFFloat", "SFImage", "SFInt32",
    "MFInt32", "SFNode", "MFNode", "SFRotation", "MFRotation", "SFString", "MFString", "SFTime",
    "MFTime", "SFVec2f", "MFVec2f", "SFVec3f", "MFVec3f", "DEF", "EXTERNPROTO", "IS", "NULL",
    "PROTO", "ROUTE", "TO", "USE", "eventIn", "eventOut", "exposedField", "field", "Anchor",
    "Appearance", "AudioClip", "Background", "Billboard", "Box", "Collision", "Color",
    "ColorInterpolator", "Cone", "Coordinate", "CoordinateInterpolator", "Cylinder",
    "CylinderSensor", "DirectionalLight", "ElevationGrid", "Extrusion", "Fog", "FontStyle", "Group",
    "ImageTexture", "IndexedFaceSet", "IndexedLineSet", "Inline", "LOD", "Material", "MovieTexture",
    "NavigationInfo", "Normal", "NormalInterpolator", "OrientationInterpolator", "PixelTexture",
    "PlaneSensor", "PointLight", "PointSet", "PositionInterpolator", nullptr, "ProximitySensor",
    "ScalarInterpolator", "Script", "Shape", "Sound", "Sphere", "SphereSensor", "SpotLight",
    "Switch", "Text", "TextureCoordinate", "TextureTransform", "TimeSensor", "TouchSensor",
    "Transform", "Viewpoint", "VisibilitySensor", "WorldInfo", "ambientIntensity", "appearance",
    "bboxCenter", "bboxSize", "beginCap", "bottom", "bottomRadius", "ccw", "center", "children",
    "choice", "color", "colorIndex", "colorPerVertex", "convex", "coord", "coordIndex",
    "creaseAngle", "crossSection", "diffuseColor", "emissiveColor", "endCap", "geometry", "height",
    "image", "level", "material", "normal", "normalIndex", "normalPerVertex", "orientation",
    "point", "radius", "range", "repeatS", "repeatT", "rotation", "scale", "scaleOrientation",
    "shininess", "side", "size", "solid", "specularColor", "spine", "texCoord", "texCoordIndex",
    "texture", "top", "translation", "transparency", "url", "vector", "whichChoice", "xDimension",
    "xSpacing", "zDimension", "zSpacing",
};

}  // namespace

// A code past the table gives null, as does the one slot that holds null.
const char *KeywordText(uint32_t code) {
  return code < kKeywordCount ? kKeywordTexts[code] : nullptr;
}

namespace {

// The length of the run of identifier characters at `at`. It is measured only at a byte with
// which a keyword begins, a letter: there the run becomes one token, a keyword or a name, so its
// bytes are measured here and by the name's scan, and never again. A byte that begins nothing is
// passed one at a time, and measuring the rest of its run from each would make a long run's cost
// quadratic.
inline uint32_t RunLength(const char *at) { return static_cast<uint32_t>(SkipIdentifier(at) - at); }

// A keyword matches only where the run of identifier characters at the cursor is exactly as long
// as the keyword, since all its bytes are such characters. The switches pick the keywords of the
// run's first byte and length, so a try compares the bytes after the first, and only a match
// goes on to MatchKeyword. Once a token is made, nothing more is compared.
template <uint32_t N>
inline bool TryKeyword(CSceneConverter *importer, const char (&keyword)[N], uint32_t code,
                       ScanState *state, const char **cursor) {
  // A nonzero length means a token was already made at this position, so the try passes at once
  // with true. N counts the literal's terminating zero, so N - 2 bytes are compared, from the
  // second byte to the last: for "Box", N is 4 and the two bytes "ox" are compared. A mismatch
  // returns true with no token and no error.
  if (state->length != 0 || memcmp(*cursor + 1, keyword + 1, N - 2) != 0) return true;
  // MatchKeyword compares the whole keyword again and checks that no identifier character follows
  // it; it returns false only on a failure, such as a full token list.
  return importer->MatchKeyword(keyword, code, state, cursor);
}

}  // namespace

// At most one keyword can match at a position, so the order of the tries does not matter.
// Keywords are chosen by their first byte and their length, then compared directly.
bool CSceneConverter::MatchKeywords(ScanState *state, const char **cursor) {
  // A byte for which no case is listed, and a length no keyword of that letter has, both return
  // true with no token made, so the lexer goes on to its identifier scan at the same byte.
  switch (**cursor) {
    case 'A':
      // The run is measured once per call and every try in the inner switch is chosen by that
      // length.
      switch (RunLength(*cursor)) {
        // "Anchor" is 6 bytes, so N is 7 and the 5 bytes after 'A' are compared.
        case 6: return TryKeyword(this, "Anchor", kNodeAnchor, state, cursor);
        case 9: return TryKeyword(this, "AudioClip", kNodeAudioClip, state, cursor);
        case 10: return TryKeyword(this, "Appearance", kNodeAppearance, state, cursor);
        default: return true;
      }
    case 'B':
      switch (RunLength(*cursor)) {
        // A run "Box" of length 3 reaches here; a run "Boxes" of length 5 takes the default and
        // becomes an identifier.
        case 3: return TryKeyword(this, "Box", kNodeBox, state, cursor);
        case 9: return TryKeyword(this, "Billboard", kNodeBillboard, state, cursor);
        case 10: return TryKeyword(this, "Background", kNodeBackground, state, cursor);
        default: return true;
      }
    case 'C':
      switch (RunLength(*cursor)) {
        case 4: return TryKeyword(this, "Cone", kNodeCone, state, cursor);
        case 5: return TryKeyword(this, "Color", kNodeColor, state, cursor);
        case 8: return TryKeyword(this, "Cylinder", kNodeCylinder, state, cursor);
        case 9: return TryKeyword(this, "Collision", kNodeCollision, state, cursor);
        case 10: return TryKeyword(this, "Coordinate", kNodeCoordinate, state, cursor);
        case 14: return TryKeyword(this, "CylinderSensor", kNodeCylinderSensor, state, cursor);
        case 17:
          // Lengths above 9 need a case line of their own, since the whole inner switch is keyed
          // by length.
          return TryKeyword(this, "ColorInterpolator", kNodeColorInterpolator, state, cursor);
        case 22:
          return TryKeyword(this, "CoordinateInterpolator", kNodeCoordinateInterpolator, state,
                            cursor);
        default: return true;
      }
    case 'D':
      switch (RunLength(*cursor)) {
        // After a DEF token, MatchKeyword turns the next keyword it matches into an identifier, so
        // "DEF Box Box" yields DEF, an identifier and then the node keyword.
        case 3: return TryKeyword(this, "DEF", kStmtDef, state, cursor);
        case 16: return TryKeyword(this, "DirectionalLight", kNodeDirectionalLight, state, cursor);
        default: return true;
      }
    case 'E':
      switch (RunLength(*cursor)) {
        case 9: return TryKeyword(this, "Extrusion", kNodeExtrusion, state, cursor);
        // AppendToken counts EXTERNPROTO tokens and notes the line of the first one.
        case 11: return TryKeyword(this, "EXTERNPROTO", kStmtExternProto, state, cursor);
        case 13: return TryKeyword(this, "ElevationGrid", kNodeElevationGrid, state, cursor);
        default: return true;
      }
    case 'F':
      switch (RunLength(*cursor)) {
        case 3: return TryKeyword(this, "Fog", kNodeFog, state, cursor);
        // Matching is case for case: "false" has length 5 but starts with 'f', whose only length-5
        // try is "field", so it fails there and becomes an identifier.
        case 5: return TryKeyword(this, "FALSE", kTokFalse, state, cursor);
        case 9: return TryKeyword(this, "FontStyle", kNodeFontStyle, state, cursor);
        default: return true;
      }
    case 'G':
      switch (RunLength(*cursor)) {
        case 5: return TryKeyword(this, "Group", kNodeGroup, state, cursor);
        default: return true;
      }
    case 'I':
      switch (RunLength(*cursor)) {
        // "IS" is the shortest keyword here besides "TO"; with N of 3, one byte after 'I' is
        // compared.
        case 2: return TryKeyword(this, "IS", kStmtIs, state, cursor);
        case 6: return TryKeyword(this, "Inline", kNodeInline, state, cursor);
        case 12: return TryKeyword(this, "ImageTexture", kNodeImageTexture, state, cursor);
        case 14:
          // Both words are 14 bytes long and agree on their first 7 bytes, so the comparison tells
          // them apart at byte 7, 'F' against 'L'. When the first try fails it returns true and
          // the second is tried; when it matches, the second returns true at once.
          return TryKeyword(this, "IndexedFaceSet", kNodeIndexedFaceSet, state, cursor) &&
                 TryKeyword(this, "IndexedLineSet", kNodeIndexedLineSet, state, cursor);
        default: return true;
      }
    case 'L':
      switch (RunLength(*cursor)) {
        // "LOD" is the only keyword under 'L', so any other run starting with 'L' becomes an
        // identifier.
        case 3: return TryKeyword(this, "LOD", kNodeLOD, state, cursor);
        default: return true;
      }
    case 'M':
      switch (RunLength(*cursor)) {
        case 6:
          // A try that does not match returns true, so the chain goes on; once one matches, the
          // length is set and each later try returns true unread; a failing append returns false
          // and stops the chain.
          return TryKeyword(this, "MFNode", kTypeMFNode, state, cursor) &&
                 TryKeyword(this, "MFTime", kTypeMFTime, state, cursor);
        case 7:
          // Five keywords share this letter and length, and they differ only after "MF", so each
          // try compares the remaining bytes.
          return TryKeyword(this, "MFColor", kTypeMFColor, state, cursor) &&
                 TryKeyword(this, "MFFloat", kTypeMFFloat, state, cursor) &&
                 TryKeyword(this, "MFInt32", kTypeMFInt32, state, cursor) &&
                 TryKeyword(this, "MFVec2f", kTypeMFVec2f, state, cursor) &&
                 TryKeyword(this, "MFVec3f", kTypeMFVec3f, state, cursor);
        case 8:
          // A field type and a node name share this length, which is why both sit under one case.
          return TryKeyword(this, "MFString", kTypeMFString, state, cursor) &&
                 TryKeyword(this, "Material", kNodeMaterial, state, cursor);
        case 10: return TryKeyword(this, "MFRotation", kTypeMFRotation, state, cursor);
        case 12: return TryKeyword(this, "MovieTexture", kNodeMovieTexture, state, cursor);
        default: return true;
      }
    case 'N':
      switch (RunLength(*cursor)) {
        // "NULL" is matched in upper case only; "null" starts with 'n', which has no keyword of
        // length 4.
        case 4: return TryKeyword(this, "NULL", kStmtNull, state, cursor);
        case 6: return TryKeyword(this, "Normal", kNodeNormal, state, cursor);
        case 14: return TryKeyword(this, "NavigationInfo", kNodeNavigationInfo, state, cursor);
        case 18:
          return TryKeyword(this, "NormalInterpolator", kNodeNormalInterpolator, state, cursor);
        default: return true;
      }
    case 'O':
      switch (RunLength(*cursor)) {
        // At 23 bytes this is the longest keyword, so no run longer than 23 can match anywhere in
        // this switch.
        case 23:
          return TryKeyword(this, "OrientationInterpolator", kNodeOrientationInterpolator, state,
                            cursor);
        default: return true;
      }
    case 'P':
      switch (RunLength(*cursor)) {
        // AppendToken counts PROTO tokens as they are made.
        case 5: return TryKeyword(this, "PROTO", kStmtProto, state, cursor);
        case 8: return TryKeyword(this, "PointSet", kNodePointSet, state, cursor);
        case 10: return TryKeyword(this, "PointLight", kNodePointLight, state, cursor);
        case 11: return TryKeyword(this, "PlaneSensor", kNodePlaneSensor, state, cursor);
        case 12: return TryKeyword(this, "PixelTexture", kNodePixelTexture, state, cursor);
        case 15: return TryKeyword(this, "ProximitySensor", kNodeProximitySensor, state, cursor);
        case 20:
          // The 20-byte name compares 19 bytes after 'P' once the length has already ruled out the
          // other six 'P' keywords.
          return TryKeyword(this, "PositionInterpolator", kNodePositionInterpolator, state, cursor);
        default: return true;
      }
    case 'R':
      switch (RunLength(*cursor)) {
        // "ROUTE" is the only keyword under 'R'.
        case 5: return TryKeyword(this, "ROUTE", kStmtRoute, state, cursor);
        default: return true;
      }
    case 'S':
      switch (RunLength(*cursor)) {
        case 5:
          return TryKeyword(this, "Shape", kNodeShape, state, cursor) &&
                 TryKeyword(this, "Sound", kNodeSound, state, cursor);
        case 6:
          // Six keywords share length 6 here, field types and node names mixed. A 6-byte run such
          // as "Shapes" is compared against each, matches none, and the chain's true result sends
          // it to the identifier scan.
          return TryKeyword(this, "SFBool", kTypeSFBool, state, cursor) &&
                 TryKeyword(this, "SFNode", kTypeSFNode, state, cursor) &&
                 TryKeyword(this, "SFTime", kTypeSFTime, state, cursor) &&
                 TryKeyword(this, "Script", kNodeScript, state, cursor) &&
                 TryKeyword(this, "Sphere", kNodeSphere, state, cursor) &&
                 TryKeyword(this, "Switch", kNodeSwitch, state, cursor);
        case 7:
          // All six differ after "SF", so at most one of them gets past the comparison.
          return TryKeyword(this, "SFColor", kTypeSFColor, state, cursor) &&
                 TryKeyword(this, "SFFloat", kTypeSFFloat, state, cursor) &&
                 TryKeyword(this, "SFImage", kTypeSFImage, state, cursor) &&
                 TryKeyword(this, "SFInt32", kTypeSFInt32, state, cursor) &&
                 TryKeyword(this, "SFVec2f", kTypeSFVec2f, state, cursor) &&
                 TryKeyword(this, "SFVec3f", kTypeSFVec3f, state, cursor);
        // "SFString" has no other keyword of length 8 under 'S', so it is tried alone.
        case 8: return TryKeyword(this, "SFString", kTypeSFString, state, cursor);
        case 9: return TryKeyword(this, "SpotLight", kNodeSpotLight, state, cursor);
        case 10: return TryKeyword(this, "SFRotation", kTypeSFRotation, state, cursor);
        case 12: return TryKeyword(this, "SphereSensor", kNodeSphereSensor, state, cursor);
        case 18:
          return TryKeyword(this, "ScalarInterpolator", kNodeScalarInterpolator, state, cursor);
        default: return true;
      }
    case 'T':
      switch (RunLength(*cursor)) {
        case 2: return TryKeyword(this, "TO", kStmtTo, state, cursor);
        case 4:
          // "TRUE" and "Text" share length 4 but differ at byte 1, 'R' against 'e'.
          return TryKeyword(this, "TRUE", kTokTrue, state, cursor) &&
                 TryKeyword(this, "Text", kNodeText, state, cursor);
        case 9: return TryKeyword(this, "Transform", kNodeTransform, state, cursor);
        case 10: return TryKeyword(this, "TimeSensor", kNodeTimeSensor, state, cursor);
        case 11: return TryKeyword(this, "TouchSensor", kNodeTouchSensor, state, cursor);
        case 16: return TryKeyword(this, "TextureTransform", kNodeTextureTransform, state, cursor);
        case 17:
          // "TextureCoordinate" and "ColorInterpolator" are both 17 bytes, but the first byte
          // keeps them in separate switches.
          return TryKeyword(this, "TextureCoordinate", kNodeTextureCoordinate, state, cursor);
        default: return true;
      }
    case 'U':
      switch (RunLength(*cursor)) {
        // "USE" is the only keyword under 'U'.
        case 3: return TryKeyword(this, "USE", kStmtUse, state, cursor);
        default: return true;
      }
    case 'V':
      switch (RunLength(*cursor)) {
        case 9: return TryKeyword(this, "Viewpoint", kNodeViewpoint, state, cursor);
        // "VisibilitySensor" and "DirectionalLight" are both 16 bytes, each under its own first
        // letter.
        case 16: return TryKeyword(this, "VisibilitySensor", kNodeVisibilitySensor, state, cursor);
        default: return true;
      }
    case 'W':
      switch (RunLength(*cursor)) {
        // "WorldInfo" is the only keyword under 'W'.
        case 9: return TryKeyword(this, "WorldInfo", kNodeWorldInfo, state, cursor);
        default: return true;
      }
    case 'a':
      switch (RunLength(*cursor)) {
        // Lower-case first bytes hold field names and the interface statements; upper-case ones
        // hold node names, field types and the other statements.
        case 10: return TryKeyword(this, "appearance", kFieldAppearance, state, cursor);
        case 16: return TryKeyword(this, "ambientIntensity", kFieldAmbientIntensity, state, cursor);
        default: return true;
      }
    case 'b':
      switch (RunLength(*cursor)) {
        case 6: return TryKeyword(this, "bottom", kFieldBottom, state, cursor);
        case 8:
          // Both are 8 bytes and differ at byte 1, 'b' against 'e'.
          return TryKeyword(this, "bboxSize", kFieldBboxSize, state, cursor) &&
                 TryKeyword(this, "beginCap", kFieldBeginCap, state, cursor);
        case 10: return TryKeyword(this, "bboxCenter", kFieldBboxCenter, state, cursor);
        case 12: return TryKeyword(this, "bottomRadius", kFieldBottomRadius, state, cursor);
        default: return true;
      }
    case 'c':
      switch (RunLength(*cursor)) {
        case 3: return TryKeyword(this, "ccw", kFieldCcw, state, cursor);
        case 5:
          return TryKeyword(this, "color", kFieldColor, state, cursor) &&
                 TryKeyword(this, "coord", kFieldCoord, state, cursor);
        case 6:
          // Three 6-byte names differ at byte 1 or 2, so a single pass over the chain settles the
          // run.
          return TryKeyword(this, "center", kFieldCenter, state, cursor) &&
                 TryKeyword(this, "choice", kFieldChoice, state, cursor) &&
                 TryKeyword(this, "convex", kFieldConvex, state, cursor);
        case 8: return TryKeyword(this, "children", kFieldChildren, state, cursor);
        case 10:
          // Both are 10 bytes and differ at byte 2, 'l' against 'o'.
          return TryKeyword(this, "colorIndex", kFieldColorIndex, state, cursor) &&
                 TryKeyword(this, "coordIndex", kFieldCoordIndex, state, cursor);
        case 11: return TryKeyword(this, "creaseAngle", kFieldCreaseAngle, state, cursor);
        case 12: return TryKeyword(this, "crossSection", kFieldCrossSection, state, cursor);
        case 14: return TryKeyword(this, "colorPerVertex", kFieldColorPerVertex, state, cursor);
        default: return true;
      }
    case 'd':
      switch (RunLength(*cursor)) {
        case 12: return TryKeyword(this, "diffuseColor", kFieldDiffuseColor, state, cursor);
        default: return true;
      }
    case 'e':
      switch (RunLength(*cursor)) {
        case 6: return TryKeyword(this, "endCap", kFieldEndCap, state, cursor);
        // "eventIn", "eventOut" and "exposedField" have distinct lengths, 7, 8 and 12, so each is
        // tried alone.
        case 7: return TryKeyword(this, "eventIn", kStmtEventIn, state, cursor);
        case 8: return TryKeyword(this, "eventOut", kStmtEventOut, state, cursor);
        case 12: return TryKeyword(this, "exposedField", kStmtExposedField, state, cursor);
        case 13: return TryKeyword(this, "emissiveColor", kFieldEmissiveColor, state, cursor);
        default: return true;
      }
    case 'f':
      switch (RunLength(*cursor)) {
        // "field" is the only keyword under 'f'.
        case 5: return TryKeyword(this, "field", kStmtField, state, cursor);
        default: return true;
      }
    case 'g':
      switch (RunLength(*cursor)) {
        case 8: return TryKeyword(this, "geometry", kFieldGeometry, state, cursor);
        default: return true;
      }
    case 'h':
      switch (RunLength(*cursor)) {
        case 6: return TryKeyword(this, "height", kFieldHeight, state, cursor);
        default: return true;
      }
    case 'i':
      switch (RunLength(*cursor)) {
        // "image" is the only keyword under 'i'; "IS", "Inline" and the others start with the
        // upper-case letter.
        case 5: return TryKeyword(this, "image", kFieldImage, state, cursor);
        default: return true;
      }
    case 'l':
      switch (RunLength(*cursor)) {
        case 5: return TryKeyword(this, "level", kFieldLevel, state, cursor);
        default: return true;
      }
    case 'm':
      switch (RunLength(*cursor)) {
        case 8: return TryKeyword(this, "material", kFieldMaterial, state, cursor);
        default: return true;
      }
    case 'n':
      switch (RunLength(*cursor)) {
        case 6: return TryKeyword(this, "normal", kFieldNormal, state, cursor);
        case 11: return TryKeyword(this, "normalIndex", kFieldNormalIndex, state, cursor);
        // "normal", "normalIndex" and "normalPerVertex" share a prefix but differ in length, so
        // the length alone picks the single try.
        case 15: return TryKeyword(this, "normalPerVertex", kFieldNormalPerVertex, state, cursor);
        default: return true;
      }
    case 'o':
      switch (RunLength(*cursor)) {
        case 11: return TryKeyword(this, "orientation", kFieldOrientation, state, cursor);
        default: return true;
      }
    case 'p':
      switch (RunLength(*cursor)) {
        case 5: return TryKeyword(this, "point", kFieldPoint, state, cursor);
        default: return true;
      }
    case 'r':
      switch (RunLength(*cursor)) {
        case 5: return TryKeyword(this, "range", kFieldRange, state, cursor);
        case 6: return TryKeyword(this, "radius", kFieldRadius, state, cursor);
        case 7:
          // The two names differ only in their last byte, 'S' against 'T'.
          return TryKeyword(this, "repeatS", kFieldRepeatS, state, cursor) &&
                 TryKeyword(this, "repeatT", kFieldRepeatT, state, cursor);
        case 8: return TryKeyword(this, "rotation", kFieldRotation, state, cursor);
        default: return true;
      }
    case 's':
      switch (RunLength(*cursor)) {
        case 4:
          // The two names differ at byte 2, 'd' against 'z'.
          return TryKeyword(this, "side", kFieldSide, state, cursor) &&
                 TryKeyword(this, "size", kFieldSize, state, cursor);
        case 5:
          return TryKeyword(this, "scale", kFieldScale, state, cursor) &&
                 TryKeyword(this, "solid", kFieldSolid, state, cursor) &&
                 TryKeyword(this, "spine", kFieldSpine, state, cursor);
        case 9: return TryKeyword(this, "shininess", kFieldShininess, state, cursor);
        case 13: return TryKeyword(this, "specularColor", kFieldSpecularColor, state, cursor);
        // "scaleOrientation" is 16 bytes, so a run "scale" takes the length-5 case instead and
        // never reaches this try.
        case 16: return TryKeyword(this, "scaleOrientation", kFieldScaleOrientation, state, cursor);
        default: return true;
      }
    case 't':
      switch (RunLength(*cursor)) {
        case 3: return TryKeyword(this, "top", kFieldTop, state, cursor);
        case 7: return TryKeyword(this, "texture", kFieldTexture, state, cursor);
        case 8: return TryKeyword(this, "texCoord", kFieldTexCoord, state, cursor);
        case 11: return TryKeyword(this, "translation", kFieldTranslation, state, cursor);
        case 12: return TryKeyword(this, "transparency", kFieldTransparency, state, cursor);
        // "texCoord" and "texCoordIndex" differ in length, so each is tried alone under its own
        // case.
        case 13: return TryKeyword(this, "texCoordIndex", kFieldTexCoordIndex, state, cursor);
        default: return true;
      }
    case 'u':
      switch (RunLength(*cursor)) {
        // "url" is the only keyword under 'u'.
        case 3: return TryKeyword(this, "url", kFieldUrl, state, cursor);
        default: return true;
      }
    case 'v':
      switch (RunLength(*cursor)) {
        case 6: return TryKeyword(this, "vector", kFieldVector, state, cursor);
        default: return true;
      }
    case 'w':
      switch (RunLength(*cursor)) {
        // "whichChoice" is the only keyword under 'w'.
        case 11: return TryKeyword(this, "whichChoice", kFieldWhichChoice, state, cursor);
        default: return true;
      }
    case 'x':
      switch (RunLength(*cursor)) {
        case 8: return TryKeyword(this, "xSpacing", kFieldXSpacing, state, cursor);
        // "xSpacing" and "xDimension" differ in length, 8 against 10, so each has its own case.
        case 10: return TryKeyword(this, "xDimension", kFieldXDimension, state, cursor);
        default: return true;
      }
    case 'z':
      switch (RunLength(*cursor)) {
        // kFieldZSpacing is the highest code, the one kKeywordCount is counted from.
        case 8: return TryKeyword(this, "zSpacing", kFieldZSpacing, state, cursor);
        case 10: return TryKeyword(this, "zDimension", kFieldZDimension, state, cursor);
        default: return true;
      }
    // Bytes with no keywords at all, such as '$', '%', '_' or an upper-case 'H', come here without
    // the run being measured.
    default: return true;
  }
}
