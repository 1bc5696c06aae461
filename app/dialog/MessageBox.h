// A small modal message box with an OK button and a drawn error or exclamation icon.
#pragma once

#include "import/ImportCommand.h"

class Fl_Window;

/// Shows `text` in a modal box titled `caption`, centred on `owner` (on the screen when null),
/// and returns when the user closes it with OK, Return, Escape or the close box. The text is shown
/// as it stands: no label symbols or shortcut marks are interpreted. Other windows' paints are still
/// handled while it is open.
void ShowMessageBox(Fl_Window *owner, const char *text, const char *caption, MessageIcon icon);

/// Places `window` centred on `owner` when it is shown, else on the screen, kept on the screen.
void CenterWindowOn(Fl_Window *window, Fl_Window *owner);
