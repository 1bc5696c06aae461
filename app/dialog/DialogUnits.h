// Dialog units: the layout measure of the dialog resources, a quarter of the font's average
// character width across and an eighth of its height down.
#pragma once

#include <FL/Enumerations.H>

/// Font of every dialog text: the toolkit's sans-serif face at the size of an 8-point text.
constexpr Fl_Font kDialogFont = FL_HELVETICA;
constexpr Fl_Fontsize kDialogFontSize = 11;

/// The font's base units in pixels, measured once the display is open.
struct DialogUnits {
  int baseX;  ///< average character width
  int baseY;  ///< character height

  /// Measures the dialog font; needs an open display.
  static DialogUnits Measure();

  /// Horizontal dialog units to pixels, rounded to the nearest pixel.
  int X(int units) const { return (units * baseX + 2) / 4; }
  /// Vertical dialog units to pixels, rounded to the nearest pixel.
  int Y(int units) const { return (units * baseY + 4) / 8; }
};
