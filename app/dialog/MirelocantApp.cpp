/*
 * Keeps the process arguments until InitInstance runs. InitInstance then names the profile, reads
 * the command line into importFile and runs the main dialog once.
 */
#include "app/dialog/MirelocantApp.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include "app/ShellPaths.h"
#include "app/dialog/MirelocantDlg.h"
#include "foundation/ErrorState.h"

CMirelocantApp::CMirelocantApp()
    : applicationName(nullptr), importFile(), argumentCount(0), arguments(nullptr) {}

CMirelocantApp::~CMirelocantApp() = default;

void CMirelocantApp::SetArguments(int argc, const char *const *argv) {
  argumentCount = argc;
  arguments = argv;
}

bool CMirelocantApp::InitInstance() {
  // This must come before ScanCommandLine, whose profile reads depend on it. On failure the reads
  // simply come back empty.
  SetShellProfileLocation();
  applicationName = GetMessageText(kMsgAppTitle);
  Fl_Window::default_xclass("Vek7qImport");
  IniProfileSource profile;
  bool silent = false;
  ScanCommandLine(argumentCount, arguments, &profile, importFile, sizeof importFile, &silent);
  CMirelocantDlg dialog;
  dialog.InitPaths(importFile, silent);
  dialog.DoModal();
  // The dialog has already run and closed, so no event loop follows.
  return false;
}
