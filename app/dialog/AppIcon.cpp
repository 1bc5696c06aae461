/*
 * Paints a square RGBA icon of three shaded cube faces, pixel by pixel, the first time it is asked
 * for. The icon is kept as one toolkit image for the rest of the process.
 */
#include "app/dialog/AppIcon.h"

#include <FL/Fl_RGB_Image.H>

namespace {

struct Point {
  float x, y;
};

// True when (x, y) lies inside the convex quadrilateral q, given in either winding.
bool InsideQuad(const Point *q, float x, float y) {
  // Every edge's cross product must share one sign. A point on an edge gives zero and counts for
  // neither sign, so edges count as inside.
  int positive = 0, negative = 0;
  for (int i = 0; i < 4; ++i) {
    const Point &a = q[i];
    const Point &b = q[(i + 1) % 4];
    const float cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    if (cross > 0) ++positive;
    if (cross < 0) ++negative;
  }
  return positive == 0 || negative == 0;
}

void Paint(unsigned char *pixels) {
  // Three faces of a cube seen from above, each with its own shade of blue.
  static const Point kTop[4] = {{16, 3}, {29, 9.5f}, {16, 16}, {3, 9.5f}};
  static const Point kLeft[4] = {{3, 9.5f}, {16, 16}, {16, 29}, {3, 22.5f}};
  static const Point kRight[4] = {{16, 16}, {29, 9.5f}, {29, 22.5f}, {16, 29}};
  static const unsigned char kShades[3][3] = {{120, 170, 235}, {40, 90, 180}, {20, 55, 130}};
  const Point *faces[3] = {kTop, kLeft, kRight};
  for (int y = 0; y < kAppIconSize; ++y) {
    for (int x = 0; x < kAppIconSize; ++x) {
      // Each pixel takes 4 bytes (red, green, blue, alpha), stored row by row.
      unsigned char *p = pixels + 4 * (y * kAppIconSize + x);
      // A pixel outside all three faces stays fully transparent.
      p[0] = p[1] = p[2] = p[3] = 0;
      // Neighbouring faces share edges, so the first face that contains the pixel wins, in the
      // order top, left, right.
      for (int f = 0; f < 3; ++f) {
        if (!InsideQuad(faces[f], x + 0.5f, y + 0.5f)) continue;
        p[0] = kShades[f][0];
        p[1] = kShades[f][1];
        p[2] = kShades[f][2];
        p[3] = 255;
        break;
      }
    }
  }
}

}  // namespace

Fl_RGB_Image *GetAppIcon() {
  // The buffer is static so that its pixels live as long as the image that is made from them.
  static unsigned char pixels[kAppIconSize * kAppIconSize * 4];
  static Fl_RGB_Image *icon = nullptr;
  if (icon == nullptr) {
    Paint(pixels);
    icon = new Fl_RGB_Image(pixels, kAppIconSize, kAppIconSize, 4);
  }
  return icon;
}
