#include "app/dialog/DialogUnits.h"

#include <FL/fl_draw.H>

DialogUnits DialogUnits::Measure() {
  // The average width is that of the 52 Latin letters, rounded, as dialog layouts measure it.
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  fl_font(kDialogFont, kDialogFontSize);
  const int width = static_cast<int>(fl_width(kLetters) + 0.5);
  DialogUnits units{(width + 26) / 52, fl_height()};
  if (units.baseX < 1) units.baseX = 1;
  if (units.baseY < 1) units.baseY = 1;
  return units;
}
