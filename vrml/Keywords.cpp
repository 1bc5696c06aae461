// Keyword matching: a switch on the first byte, then direct comparisons, no hashing.
#include "vrml/Keywords.h"

#include "vrml/SceneConverter.h"
#include "vrml/Tokens.h"

namespace {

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

const char *KeywordText(uint32_t code) {
  return code < kKeywordCount ? kKeywordTexts[code] : nullptr;
}

// At most one keyword can match at a position, so the order of the tries does not matter.
bool CSceneConverter::MatchKeywords(ScanState *state, const char **cursor) {
  switch (**cursor) {
    case 'A':
      return MatchKeyword("Anchor", kNodeAnchor, state, cursor) &&
             MatchKeyword("Appearance", kNodeAppearance, state, cursor) &&
             MatchKeyword("AudioClip", kNodeAudioClip, state, cursor);
    case 'B':
      return MatchKeyword("Background", kNodeBackground, state, cursor) &&
             MatchKeyword("Billboard", kNodeBillboard, state, cursor) &&
             MatchKeyword("Box", kNodeBox, state, cursor);
    case 'C':
      return MatchKeyword("Collision", kNodeCollision, state, cursor) &&
             MatchKeyword("Color", kNodeColor, state, cursor) &&
             MatchKeyword("ColorInterpolator", kNodeColorInterpolator, state, cursor) &&
             MatchKeyword("Cone", kNodeCone, state, cursor) &&
             MatchKeyword("Coordinate", kNodeCoordinate, state, cursor) &&
             MatchKeyword("CoordinateInterpolator", kNodeCoordinateInterpolator, state, cursor) &&
             MatchKeyword("Cylinder", kNodeCylinder, state, cursor) &&
             MatchKeyword("CylinderSensor", kNodeCylinderSensor, state, cursor);
    case 'D':
      return MatchKeyword("DEF", kStmtDef, state, cursor) &&
             MatchKeyword("DirectionalLight", kNodeDirectionalLight, state, cursor);
    case 'E':
      return MatchKeyword("EXTERNPROTO", kStmtExternProto, state, cursor) &&
             MatchKeyword("ElevationGrid", kNodeElevationGrid, state, cursor) &&
             MatchKeyword("Extrusion", kNodeExtrusion, state, cursor);
    case 'F':
      return MatchKeyword("FALSE", kTokFalse, state, cursor) &&
             MatchKeyword("Fog", kNodeFog, state, cursor) &&
             MatchKeyword("FontStyle", kNodeFontStyle, state, cursor);
    case 'G':
      return MatchKeyword("Group", kNodeGroup, state, cursor);
    case 'I':
      return MatchKeyword("IS", kStmtIs, state, cursor) &&
             MatchKeyword("ImageTexture", kNodeImageTexture, state, cursor) &&
             MatchKeyword("IndexedFaceSet", kNodeIndexedFaceSet, state, cursor) &&
             MatchKeyword("IndexedLineSet", kNodeIndexedLineSet, state, cursor) &&
             MatchKeyword("Inline", kNodeInline, state, cursor);
    case 'L':
      return MatchKeyword("LOD", kNodeLOD, state, cursor);
    case 'M':
      return MatchKeyword("MFColor", kTypeMFColor, state, cursor) &&
             MatchKeyword("MFFloat", kTypeMFFloat, state, cursor) &&
             MatchKeyword("MFInt32", kTypeMFInt32, state, cursor) &&
             MatchKeyword("MFNode", kTypeMFNode, state, cursor) &&
             MatchKeyword("MFRotation", kTypeMFRotation, state, cursor) &&
             MatchKeyword("MFString", kTypeMFString, state, cursor) &&
             MatchKeyword("MFTime", kTypeMFTime, state, cursor) &&
             MatchKeyword("MFVec2f", kTypeMFVec2f, state, cursor) &&
             MatchKeyword("MFVec3f", kTypeMFVec3f, state, cursor) &&
             MatchKeyword("Material", kNodeMaterial, state, cursor) &&
             MatchKeyword("MovieTexture", kNodeMovieTexture, state, cursor);
    case 'N':
      return MatchKeyword("NULL", kStmtNull, state, cursor) &&
             MatchKeyword("NavigationInfo", kNodeNavigationInfo, state, cursor) &&
             MatchKeyword("Normal", kNodeNormal, state, cursor) &&
             MatchKeyword("NormalInterpolator", kNodeNormalInterpolator, state, cursor);
    case 'O':
      return MatchKeyword("OrientationInterpolator", kNodeOrientationInterpolator, state, cursor);
    case 'P':
      return MatchKeyword("PROTO", kStmtProto, state, cursor) &&
             MatchKeyword("PixelTexture", kNodePixelTexture, state, cursor) &&
             MatchKeyword("PlaneSensor", kNodePlaneSensor, state, cursor) &&
             MatchKeyword("PointLight", kNodePointLight, state, cursor) &&
             MatchKeyword("PointSet", kNodePointSet, state, cursor) &&
             MatchKeyword("PositionInterpolator", kNodePositionInterpolator, state, cursor) &&
             MatchKeyword("ProximitySensor", kNodeProximitySensor, state, cursor);
    case 'R':
      return MatchKeyword("ROUTE", kStmtRoute, state, cursor);
    case 'S':
      return MatchKeyword("SFBool", kTypeSFBool, state, cursor) &&
             MatchKeyword("SFColor", kTypeSFColor, state, cursor) &&
             MatchKeyword("SFFloat", kTypeSFFloat, state, cursor) &&
             MatchKeyword("SFImage", kTypeSFImage, state, cursor) &&
             MatchKeyword("SFInt32", kTypeSFInt32, state, cursor) &&
             MatchKeyword("SFNode", kTypeSFNode, state, cursor) &&
             MatchKeyword("SFRotation", kTypeSFRotation, state, cursor) &&
             MatchKeyword("SFString", kTypeSFString, state, cursor) &&
             MatchKeyword("SFTime", kTypeSFTime, state, cursor) &&
             MatchKeyword("SFVec2f", kTypeSFVec2f, state, cursor) &&
             MatchKeyword("SFVec3f", kTypeSFVec3f, state, cursor) &&
             MatchKeyword("ScalarInterpolator", kNodeScalarInterpolator, state, cursor) &&
             MatchKeyword("Script", kNodeScript, state, cursor) &&
             MatchKeyword("Shape", kNodeShape, state, cursor) &&
             MatchKeyword("Sound", kNodeSound, state, cursor) &&
             MatchKeyword("Sphere", kNodeSphere, state, cursor) &&
             MatchKeyword("SphereSensor", kNodeSphereSensor, state, cursor) &&
             MatchKeyword("SpotLight", kNodeSpotLight, state, cursor) &&
             MatchKeyword("Switch", kNodeSwitch, state, cursor);
    case 'T':
      return MatchKeyword("TRUE", kTokTrue, state, cursor) &&
             MatchKeyword("TO", kStmtTo, state, cursor) &&
             MatchKeyword("Text", kNodeText, state, cursor) &&
             MatchKeyword("TextureCoordinate", kNodeTextureCoordinate, state, cursor) &&
             MatchKeyword("TextureTransform", kNodeTextureTransform, state, cursor) &&
             MatchKeyword("TimeSensor", kNodeTimeSensor, state, cursor) &&
             MatchKeyword("TouchSensor", kNodeTouchSensor, state, cursor) &&
             MatchKeyword("Transform", kNodeTransform, state, cursor);
    case 'U':
      return MatchKeyword("USE", kStmtUse, state, cursor);
    case 'V':
      return MatchKeyword("Viewpoint", kNodeViewpoint, state, cursor) &&
             MatchKeyword("VisibilitySensor", kNodeVisibilitySensor, state, cursor);
    case 'W':
      return MatchKeyword("WorldInfo", kNodeWorldInfo, state, cursor);
    case 'a':
      return MatchKeyword("ambientIntensity", kFieldAmbientIntensity, state, cursor) &&
             MatchKeyword("appearance", kFieldAppearance, state, cursor);
    case 'b':
      return MatchKeyword("bboxCenter", kFieldBboxCenter, state, cursor) &&
             MatchKeyword("bboxSize", kFieldBboxSize, state, cursor) &&
             MatchKeyword("beginCap", kFieldBeginCap, state, cursor) &&
             MatchKeyword("bottom", kFieldBottom, state, cursor) &&
             MatchKeyword("bottomRadius", kFieldBottomRadius, state, cursor);
    case 'c':
      return MatchKeyword("ccw", kFieldCcw, state, cursor) &&
             MatchKeyword("center", kFieldCenter, state, cursor) &&
             MatchKeyword("children", kFieldChildren, state, cursor) &&
             MatchKeyword("choice", kFieldChoice, state, cursor) &&
             MatchKeyword("color", kFieldColor, state, cursor) &&
             MatchKeyword("colorIndex", kFieldColorIndex, state, cursor) &&
             MatchKeyword("colorPerVertex", kFieldColorPerVertex, state, cursor) &&
             MatchKeyword("convex", kFieldConvex, state, cursor) &&
             MatchKeyword("coord", kFieldCoord, state, cursor) &&
             MatchKeyword("coordIndex", kFieldCoordIndex, state, cursor) &&
             MatchKeyword("creaseAngle", kFieldCreaseAngle, state, cursor) &&
             MatchKeyword("crossSection", kFieldCrossSection, state, cursor);
    case 'd':
      return MatchKeyword("diffuseColor", kFieldDiffuseColor, state, cursor);
    case 'e':
      return MatchKeyword("eventIn", kStmtEventIn, state, cursor) &&
             MatchKeyword("eventOut", kStmtEventOut, state, cursor) &&
             MatchKeyword("exposedField", kStmtExposedField, state, cursor) &&
             MatchKeyword("emissiveColor", kFieldEmissiveColor, state, cursor) &&
             MatchKeyword("endCap", kFieldEndCap, state, cursor);
    case 'f':
      return MatchKeyword("field", kStmtField, state, cursor);
    case 'g':
      return MatchKeyword("geometry", kFieldGeometry, state, cursor);
    case 'h':
      return MatchKeyword("height", kFieldHeight, state, cursor);
    case 'i':
      return MatchKeyword("image", kFieldImage, state, cursor);
    case 'l':
      return MatchKeyword("level", kFieldLevel, state, cursor);
    case 'm':
      return MatchKeyword("material", kFieldMaterial, state, cursor);
    case 'n':
      return MatchKeyword("normal", kFieldNormal, state, cursor) &&
             MatchKeyword("normalIndex", kFieldNormalIndex, state, cursor) &&
             MatchKeyword("normalPerVertex", kFieldNormalPerVertex, state, cursor);
    case 'o':
      return MatchKeyword("orientation", kFieldOrientation, state, cursor);
    case 'p':
      return MatchKeyword("point", kFieldPoint, state, cursor);
    case 'r':
      return MatchKeyword("radius", kFieldRadius, state, cursor) &&
             MatchKeyword("range", kFieldRange, state, cursor) &&
             MatchKeyword("repeatS", kFieldRepeatS, state, cursor) &&
             MatchKeyword("repeatT", kFieldRepeatT, state, cursor) &&
             MatchKeyword("rotation", kFieldRotation, state, cursor);
    case 's':
      return MatchKeyword("scale", kFieldScale, state, cursor) &&
             MatchKeyword("scaleOrientation", kFieldScaleOrientation, state, cursor) &&
             MatchKeyword("shininess", kFieldShininess, state, cursor) &&
             MatchKeyword("side", kFieldSide, state, cursor) &&
             MatchKeyword("size", kFieldSize, state, cursor) &&
             MatchKeyword("solid", kFieldSolid, state, cursor) &&
             MatchKeyword("specularColor", kFieldSpecularColor, state, cursor) &&
             MatchKeyword("spine", kFieldSpine, state, cursor);
    case 't':
      return MatchKeyword("texCoord", kFieldTexCoord, state, cursor) &&
             MatchKeyword("texCoordIndex", kFieldTexCoordIndex, state, cursor) &&
             MatchKeyword("texture", kFieldTexture, state, cursor) &&
             MatchKeyword("top", kFieldTop, state, cursor) &&
             MatchKeyword("translation", kFieldTranslation, state, cursor) &&
             MatchKeyword("transparency", kFieldTransparency, state, cursor);
    case 'u':
      return MatchKeyword("url", kFieldUrl, state, cursor);
    case 'v':
      return MatchKeyword("vector", kFieldVector, state, cursor);
    case 'w':
      return MatchKeyword("whichChoice", kFieldWhichChoice, state, cursor);
    case 'x':
      return MatchKeyword("xDimension", kFieldXDimension, state, cursor) &&
             MatchKeyword("xSpacing", kFieldXSpacing, state, cursor);
    case 'z':
      return MatchKeyword("zDimension", kFieldZDimension, state, cursor) &&
             MatchKeyword("zSpacing", kFieldZSpacing, state, cursor);
    default:
      return true;
  }
}
