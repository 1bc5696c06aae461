/*
 * Lays out the about box in dialog units through DialogUnits, with the drawn application icon and
 * fixed texts. DoModal then runs a local event loop until OK or the close box hides the window.
 */
#include "app/dialog/AboutDlg.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Return_Button.H>

#include "app/dialog/AppIcon.h"
#include "app/dialog/DialogUnits.h"
#include "app/dialog/MessageBox.h"

namespace {

const char kAboutCaption[] = "About Vek.7Q VRML Import";
const char kAboutName[] = "Vek.7Q VRML Import Version 20.04";
const char kAboutLine[] = "VRML 2.0 to vek7Q mesh converter";

// Hiding the window is what ends the loop in DoModal.
void CloseAbout(Fl_Widget *widget, void *) { widget->window()->hide(); }

Fl_Box *AddText(const DialogUnits &u, int x, int y, int w, int h, const char *text) {
  Fl_Box *box = new Fl_Box(u.X(x), u.Y(y), u.X(w), u.Y(h), text);
  box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
  box->labelfont(kDialogFont);
  box->labelsize(kDialogFontSize);
  return box;
}

}  // namespace

CAboutDlg::CAboutDlg(const DialogUnits &u) : Fl_Double_Window(u.X(235), u.Y(55), kAboutCaption) {
  // The icon's size is given in pixels, not dialog units, because the image has a fixed size.
  Fl_Box *icon = new Fl_Box(u.X(11), u.Y(17), kAppIconSize, kAppIconSize);
  icon->image(GetAppIcon());
  AddText(u, 40, 10, 119, 8, kAboutName);
  AddText(u, 40, 25, 129, 8, kAboutLine);
  Fl_Return_Button *ok = new Fl_Return_Button(u.X(178), u.Y(7), u.X(50), u.Y(14), "OK");
  ok->labelsize(kDialogFontSize);
  ok->callback(CloseAbout);
  end();
  // The box is modal, so the main dialog takes no input while it is open.
  set_modal();
}

void CAboutDlg::DoModal(Fl_Window *owner) {
  CenterWindowOn(this, owner);
  // Fl::wait handles events until the window is hidden, which is when DoModal returns.
  show();
  while (shown()) Fl::wait();
}
