// The about box (dialog resource 100).
#pragma once

#include <FL/Fl_Double_Window.H>

struct DialogUnits;

/// "About Vek.7Q VRML Import": the icon, the name and version, one line on what the program does
/// and an OK button that is the default.
class CAboutDlg final : public Fl_Double_Window {
public:
  /// Lays the box out in the dialog units of `units`.
  explicit CAboutDlg(const DialogUnits &units);

  /// Shows the box modally, centred on `owner` when it is shown, and returns when it is closed.
  void DoModal(Fl_Window *owner);
};
