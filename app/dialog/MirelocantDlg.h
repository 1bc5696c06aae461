// The main dialog (dialog resource 102): the path fields with their file dialogs, the progress
// display, the Import and Cancel buttons, and the about box behind the popup menu.
#pragma once

#include <FL/Fl_Double_Window.H>

#include <cstdint>

#include "app/ShellPaths.h"
#include "app/dialog/DialogUnits.h"
#include "import/ImportCommand.h"
#include "import/ProgressMapping.h"
#include "vrml/ProgressSink.h"

class Fl_Box;
class Fl_Button;
class Fl_Output;
class Fl_Progress;
class Fl_Widget;

/// The system's only window and the progress sink of the import. Its OK command (the Import
/// button, control 1, or the Enter key) is the import command; its Cancel command (control 2,
/// Escape, the close box) closes it.
class CMirelocantDlg final : public Fl_Double_Window, public ProgressSink, public ImportHost {
public:
  /// Identifier of the about item of the popup menu.
  static constexpr unsigned kIdmAboutBox = 16;

  /// Builds the controls at their dialog-unit positions; needs an open display. Not automatic.
  CMirelocantDlg();
  ~CMirelocantDlg() override;

  /// Sets the start-up paths from `importFile` (automatic when it is not empty) and the silent
  /// flag. Called once, before DoModal.
  void InitPaths(const char *importFile, bool silent);

  /// Shows the dialog and handles events until it closes. Returns 1 when an automatic import
  /// ended it, 2 when it was cancelled.
  int DoModal();

  /// Adds the about item when its text is not empty and sets the window's icon. Returns true.
  bool OnInitDialog();
  /// The import command, once per run; later calls do nothing.
  void OnOK();
  /// Shows the about box for kIdmAboutBox (its low four bits ignored); other commands do nothing.
  void OnSysCommand(unsigned id, long param);
  /// The Open dialog for the input file; a choice updates both path fields.
  void OnBrowseInput();
  /// The Save As dialog for the output file; a choice is only shown.
  void OnBrowseOutput();

  // ProgressSink
  void StartProgress(uint32_t total) override;
  void UpdateProgress(uint32_t phase, uint32_t value) override;

  // ImportHost
  ProgressSink *GetProgressSink() override { return this; }
  void ShowMessage(const char *text, const char *caption, MessageIcon icon) override;
  void SetProgressRange() override;
  void ResetLastPercentage() override;
  void ResetProgress() override;
  void EndDialog(int result) override;
  void NotifyParent(const char *windowClass, uint32_t dataWord, const char *data, uint32_t size) override;

protected:
  /// The paint: in automatic mode it fills the fields, disables Import, draws the controls and
  /// then posts the click of Import.
  void draw() override;
  /// Opens the popup menu with the about item on a right-button press; the Enter key gives the OK
  /// command.
  int handle(int event) override;

private:
  static void OnControl(Fl_Widget *widget, void *data);
  static void OnAutomaticClick(void *data);
  static void OnFallbackTimer(void *data);
  static void OnPendingCommand(void *data);

  Fl_Widget *Control(int id) const;
  void BuildControls();
  void PaintControlsInOrder();
  void PostAutomaticClick();
  void Cancel();

  DialogUnits units;
  Fl_Button *importButton;
  Fl_Output *inputField;
  Fl_Output *outputField;
  Fl_Progress *progressBar;
  Fl_Box *percentageText;
  bool automaticMode;
  bool silent;
  ProgressMapping progress;  // progress total, progress value and last percentage
  char percentageLabel[kPercentageTextCapacity];
  Fl_Widget *controls[11];
  bool clickPosted;
  bool endRequested;
  int modalResult;
  bool hasAboutItem;
  unsigned pendingCommand;
  IniProfileSource profile;
};
