// The application's icon (resource 128 of the dialog resources): a small shaded cube.
#pragma once

class Fl_RGB_Image;

/// Size of the icon in pixels, both ways.
constexpr int kAppIconSize = 32;

/// The icon image, built on first use and kept for the life of the process.
Fl_RGB_Image *GetAppIcon();
