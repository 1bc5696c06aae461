// Shape assembly: one material and one shape record per face-set shape, then the face set's
// points, triangles and corner attributes in their fixed order.

#include "scene/ShapeAssembly.h"

#include "foundation/ErrorState.h"
#include "scene/BuilderRecords.h"
#include "scene/FaceSetValues.h"
#include "scene/SceneModel.h"
#include "vrml/SceneConverter.h"

// Only when both option bits are set does this take fixed values; those set only shininess,
// ambient, diffuse and specular, so transparency, emissive and the texture fields keep the values
// the material already held.
bool FillMaterialRecord(const ShapeExtRecord *ext, MaterialRecord *material) {
  const uint32_t options = GetErrorState()->optionBits;
  if ((options & kOptionCfxMode) != 0 && (options & kOptionFixedMaterials) != 0) {
    material->shininess = 0.78125f;
    material->ambient = Vec3f{0.3f, 0.3f, 0.3f};
    material->diffuse = Vec3f{1.0f, 1.0f, 1.0f};
    material->specular = Vec3f{1.0f, 1.0f, 1.0f};
    return true;
  }
  const MaterialExtRecord *a = ext->appearance;
  // Without an Appearance record the material is left exactly as passed in.
  if (a == nullptr) return true;
  material->shininess = a->shininess;
  material->transparency = a->transparency;
  CopyVec3(a->diffuseColor, &material->diffuse);
  CopyVec3(a->specularColor, &material->specular);
  CopyVec3(a->emissiveColor, &material->emissive);
  // Ambient is the diffuse colour scaled by ambientIntensity: diffuse (0.8, 0.4, 0.2) with
  // intensity 0.5 gives ambient (0.4, 0.2, 0.1).
  material->ambient = Vec3f{material->diffuse.x * a->ambientIntensity,
                            material->diffuse.y * a->ambientIntensity,
                            material->diffuse.z * a->ambientIntensity};
  // The larger of the two; a NaN on either side keeps the Material's shininess.
  if (a->ambientIntensity > a->shininess) material->shininess = a->ambientIntensity;
  material->texture = a->url;
  material->textureLength = a->urlLength;
  // Only the two repeat bits are replaced from the Appearance's flags; every other bit of
  // textureFlags keeps its value.
  material->textureFlags = (material->textureFlags & ~(kTextureRepeatS | kTextureRepeatT)) |
                           (a->flags & (kMaterialRepeatS | kMaterialRepeatT));
  CopyVec2(a->center, &material->center);
  material->rotation = a->rotation;
  CopyVec2(a->scale, &material->scale);
  CopyVec2(a->translation, &material->translation);
  return true;
}

bool CSceneConverter::AddFaceSetShape(ShapeExtRecord *ext, ShapeRecord **outShape) {
  SceneModel *model = GetSceneModel();
  FaceSetExtRecord *faceSet = ext->faceSet;
  // Errors from this shape report the line of the face set's type token, or 0 when it has none.
  const uint32_t line = faceSet->node->typeToken == nullptr ? 0 : faceSet->node->typeToken->Line();
  MaterialRecord material;
  // The result is not checked because FillMaterialRecord always returns true.
  FillMaterialRecord(ext, &material);
  if (!model->materials.PushBack(material)) return Fail(kMsgNoMemoryForModel, line);
  ShapeRecord record;
  record.ext = ext;
  // Back() is the material pushed just above, so the push must come before this line.
  record.material = model->materials.Back();
  if ((faceSet->flags & kFaceSetSolid) != 0) record.flags |= kShapeSolid;
  ShapeRecord *shape = AddShape(model, record);
  if (shape == nullptr) return Fail(kMsgNoMemoryForModel, line);
  ext->shape = shape;
  // rotationMatrix is the one the walk composed for the enclosing Shape just before this call, so
  // normals are rotated by the same Transform stack.
  shape->normalMatrix = rotationMatrix;
  shape->creaseAngle = faceSet->creaseAngle;
  *outShape = shape;
  return true;
}

bool CSceneConverter::ApplyFaceSetAttributes(FaceSetExtRecord *faceSet, ShapeRecord *shape) {
  const bool texCoordsOk = HasValues(faceSet->texCoordIndex) ? ApplyCornerTexCoords(faceSet, shape)
                                                             : ApplyVertexTexCoords(faceSet, shape);
  if (!texCoordsOk) return false;
  // Without normals of its own, normalPerVertex TRUE, the shape has none: none are computed.
  if (faceSet->normal != nullptr && (faceSet->flags & kFaceSetNormalPerVertex) != 0 &&
      !ApplyCornerNormals(faceSet, shape)) {
    return false;
  }
  // Colours are loaded even when the face set has no colour node; only after that does a missing
  // colour node end the step with success.
  if (!LoadColors(faceSet)) return false;
  if (faceSet->color == nullptr) return true;
  return (faceSet->flags & kFaceSetColorPerVertex) != 0 ? ApplyCornerColors(faceSet, shape)
                                                        : ApplyFaceColors(faceSet, shape);
}

bool CSceneConverter::BuildFaceSetShape(ShapeExtRecord *ext, NodeRecord * /*shapeNode*/) {
  FaceSetExtRecord *faceSet = ext->faceSet;
  ShapeRecord *shape = nullptr;
  if (!AddFaceSetShape(ext, &shape)) return false;
  if (!CollectPoints(faceSet, shape)) return false;
  // A negative count means BuildPolygons failed.
  const int triangleCount = BuildPolygons(faceSet, shape);
  if (triangleCount < 0) return false;
  // A face set without triangles keeps its shape and material, without attributes.
  if (triangleCount == 0) return true;
  if (!ApplyFaceSetAttributes(faceSet, shape)) return false;

  BlockList<TriangleRecord, 32> &triangles = GetSceneModel()->triangles;
  const uint32_t end = triangles.Size();
  const bool cfxMode = (GetErrorState()->optionBits & kOptionCfxMode) != 0;
  // The triangles just built are the last triangleCount entries of the list: with 100 triangles
  // and a count of 12, indices 88 to 99 are linked.
  for (auto it = triangles.AtIndex(end - shape->triangleCount); it.index != end; ++it) {
    LinkTriangleCorners(*it);
    // In CFX mode each triangle also copies its vertices' colours once its corners are linked.
    if (cfxMode) (*it)->CopyVertexColors();
  }
  return true;
}
