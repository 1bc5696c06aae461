// Passes over the finished scene model: the per-shape tables, the texture coordinates of
// repeated corners, and the outlier marks.
#pragma once

struct SceneModel;

/// Builds `vertexTable` and `triangleTable` (the in-use records grouped by shape, in shape order)
/// and each shape's range of triangles in the table. Returns false with code 28 (line 0)
/// recorded when a table or a work array cannot be reserved or committed.
bool BuildShapeTables(SceneModel *model);

/// Within each triangle of the process-wide model, copies texture coordinates between corners
/// that hold the same vertex, so that a repeated corner is not left unset. Always true.
bool FillRepeatedCornerTexCoords();

/// When at most 2 % of all vertices lie farther from their centroid than a tenth of the largest
/// such distance, marks as outliers (flag 0x2) the shapes none of whose vertices lies within it;
/// afterwards a vertex's flag 0x2 says that its shape is an outlier. Always true; run once.
bool MarkOutlierShapes();
