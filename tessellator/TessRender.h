// Monotone triangulation and output: every inside face of the swept mesh is cut into triangles by
// diagonals, and the triangles are reported through the callbacks, grouped into fans and strips
// where allowed, otherwise as one primitive of independent triangles. Each triangle's corners
// come counter-clockwise in the (s, t) plane, the sense in which the polygon was given.
#pragma once

#include <cstdint>

#include "tessellator/TessMesh.h"

struct Tessellator;

/// Triangulates every inside face. Returns false when a diagonal cannot be made.
bool TessTessellateInterior(TessMesh *mesh);

/// Cuts one face that is monotone in s into triangles. Returns false when a diagonal cannot be
/// made.
bool TriangulateMonotoneRegion(TessFace *face);

/// Emits the inside faces; nothing at all (not even begin and end) when none is inside.
void TessRenderMesh(Tessellator *tess, TessMesh *mesh);

/// Emits every inside face's boundary as a line loop.
void TessRenderBoundary(Tessellator *tess, TessMesh *mesh);

/// The single-contour fast path over the vertex cache: emits it as one fan when all its corner
/// triangles turn the same way. Returns true when it handled the polygon.
bool TessRenderCache(Tessellator *tess);

/// Over the cached vertices: without `check`, sums into `normal` the corner triangles' normals
/// (each turned towards the sum so far); with `check`, returns the common sign of their turn
/// against `normal` (1, -1, 0 when all are degenerate, 2 when inconsistent).
int32_t CacheFanOrientation(Tessellator *tess, double normal[3], bool check);

/// Removes every face that is not inside.
void MeshDiscardOutside(TessMesh *mesh);

/// Keeps only the edges between inside and outside faces, winding 1 with the inside on their
/// left, -1 otherwise. Returns false when an edge cannot be removed.
bool MeshKeepBoundaryOnly(TessMesh *mesh);
