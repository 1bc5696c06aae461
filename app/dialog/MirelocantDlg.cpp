#include "app/dialog/MirelocantDlg.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Progress.H>
#include <unistd.h>

#include <cstring>

#include "app/dialog/AboutDlg.h"
#include "app/dialog/AppIcon.h"
#include "app/dialog/MessageBox.h"
#include "foundation/ErrorState.h"
#include "foundation/PathBuffers.h"
#include "platform/X11Notify.h"

namespace {

enum class ControlKind { kText, kRightText, kEdit, kButton, kProgress };

struct ControlSpec {
  int id;
  ControlKind kind;
  const char *text;
  int x, y, w, h;  // dialog units
};

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdInputField = 1001;
constexpr int kIdBrowseInput = 1002;
constexpr int kIdOutputField = 1003;
constexpr int kIdBrowseOutput = 1004;
constexpr int kIdProgressBar = 1005;
constexpr int kIdPercentageText = 1006;

// Dialog resource 102, in its tab order.
constexpr ControlSpec kControls[] = {
    {1000, ControlKind::kText, "Select VRML file", 7, 7, 122, 10},
    {kIdInputField, ControlKind::kEdit, "", 7, 18, 116, 14},
    {kIdBrowseInput, ControlKind::kButton, "->", 127, 18, 15, 14},
    {1007, ControlKind::kText, "Select vek7Q output file", 7, 37, 122, 10},
    {kIdOutputField, ControlKind::kEdit, "", 7, 48, 116, 14},
    {kIdBrowseOutput, ControlKind::kButton, "->", 127, 48, 15, 14},
    {kIdOk, ControlKind::kButton, "&Import", 154, 18, 50, 14},
    {kIdCancel, ControlKind::kButton, "&Cancel", 154, 48, 50, 14},
    {1008, ControlKind::kText, "Import progress", 7, 67, 122, 10},
    {kIdProgressBar, ControlKind::kProgress, "", 7, 77, 176, 14},
    // Wider than the resource's 16 units, so that "100%" fits the toolkit's font.
    {kIdPercentageText, ControlKind::kRightText, "%", 184, 79, 20, 8},
};
constexpr int kControlCount = sizeof kControls / sizeof kControls[0];

// The automatic paint draws the controls at once, in this order, before the import blocks.
constexpr int kAutomaticPaintOrder[] = {1001, 1003, 1002, 1004, 1005, 1006, 2, 1, 1000, 1007, 1008};

constexpr int kDialogWidth = 211;
constexpr int kDialogHeight = 98;
constexpr double kFallbackClickSeconds = 3.0;
const char kAboutItemText[] = "&About Vek.7Q VRML Import";

Fl_Widget *MakeControl(const DialogUnits &u, const ControlSpec &spec) {
  const int x = u.X(spec.x), y = u.Y(spec.y), w = u.X(spec.w), h = u.Y(spec.h);
  Fl_Widget *widget = nullptr;
  switch (spec.kind) {
    case ControlKind::kText:
    case ControlKind::kRightText:
      widget = new Fl_Box(FL_FLAT_BOX, x, y, w, h, spec.text);
      widget->align((spec.kind == ControlKind::kText ? FL_ALIGN_LEFT : FL_ALIGN_RIGHT) | FL_ALIGN_INSIDE |
                    FL_ALIGN_CLIP);
      break;
    case ControlKind::kEdit:
      widget = new Fl_Output(x, y, w, h);
      static_cast<Fl_Output *>(widget)->textsize(kDialogFontSize);
      break;
    case ControlKind::kButton:
      widget = new Fl_Button(x, y, w, h, spec.text);
      break;
    case ControlKind::kProgress:
      widget = new Fl_Progress(x, y, w, h);
      widget->selection_color(fl_rgb_color(40, 90, 180));
      break;
  }
  widget->labelfont(kDialogFont);
  widget->labelsize(kDialogFontSize);
  return widget;
}

// Sets a display-only field, leaving it untouched (and undamaged) when it already shows `text`.
void ShowInField(Fl_Output *field, const char *text) {
  if (strcmp(field->value(), text) != 0) field->value(text);
}

// A confirmed file dialog leaves the process in the chosen file's folder, and the next input
// dialog opens there; the Save As dialog, which has no folder of its own, starts there too.
void EnterChosenFolder(const char *chosen) {
  char folder[kPathCapacity];
  CopyFolder(chosen, folder, sizeof folder);
  if (folder[0] != '\0' && chdir(folder) == 0 && getcwd(GetInputDialogFolder(), kPathCapacity) != nullptr) {
    return;
  }
  CopyPath(GetInputDialogFolder(), folder);
}

}  // namespace

CMirelocantDlg::CMirelocantDlg()
    : Fl_Double_Window(0, 0, GetMessageText(kMsgAppTitle)),
      units(DialogUnits::Measure()),
      importButton(nullptr),
      inputField(nullptr),
      outputField(nullptr),
      progressBar(nullptr),
      percentageText(nullptr),
      automaticMode(false),
      silent(false),
      progress(),
      percentageLabel(),
      controls(),
      clickPosted(false),
      endRequested(false),
      modalResult(kIdCancel),
      hasAboutItem(false),
      pendingCommand(0),
      profile() {
  size(units.X(kDialogWidth), units.Y(kDialogHeight));
  BuildControls();
  end();
  callback(OnControl, this);
}

CMirelocantDlg::~CMirelocantDlg() {
  Fl::remove_timeout(OnFallbackTimer, this);
  Fl::remove_timeout(OnPendingCommand, this);
}

void CMirelocantDlg::BuildControls() {
  for (int n = 0; n < kControlCount; ++n) {
    controls[n] = MakeControl(units, kControls[n]);
    controls[n]->callback(OnControl, this);
  }
  importButton = static_cast<Fl_Button *>(Control(kIdOk));
  inputField = static_cast<Fl_Output *>(Control(kIdInputField));
  outputField = static_cast<Fl_Output *>(Control(kIdOutputField));
  progressBar = static_cast<Fl_Progress *>(Control(kIdProgressBar));
  percentageText = static_cast<Fl_Box *>(Control(kIdPercentageText));
}

Fl_Widget *CMirelocantDlg::Control(int id) const {
  for (int n = 0; n < kControlCount; ++n) {
    if (kControls[n].id == id) return controls[n];
  }
  return nullptr;
}

void CMirelocantDlg::InitPaths(const char *importFile, bool silentRun) {
  silent = silentRun;
  automaticMode = InitShellPaths(importFile, &profile);
}

bool CMirelocantDlg::OnInitDialog() {
  hasAboutItem = kAboutItemText[0] != '\0';
  icon(GetAppIcon());
  return true;
}

int CMirelocantDlg::DoModal() {
  OnInitDialog();
  // The automatic click travels through the toolkit's wake-up queue, which needs its lock set up.
  Fl::lock();
  CenterWindowOn(this, nullptr);
  show();
  if (automaticMode) Fl::add_timeout(kFallbackClickSeconds, OnFallbackTimer, this);
  while (shown()) Fl::wait();
  Fl::remove_timeout(OnFallbackTimer, this);
  return modalResult;
}

void CMirelocantDlg::OnControl(Fl_Widget *widget, void *data) {
  CMirelocantDlg *dialog = static_cast<CMirelocantDlg *>(data);
  if (widget == dialog || widget == dialog->Control(kIdCancel)) {
    dialog->Cancel();
  } else if (widget == dialog->importButton) {
    dialog->OnOK();
    if (dialog->endRequested) dialog->hide();
  } else if (widget == dialog->Control(kIdBrowseInput)) {
    dialog->OnBrowseInput();
  } else if (widget == dialog->Control(kIdBrowseOutput)) {
    dialog->OnBrowseOutput();
  }
}

void CMirelocantDlg::Cancel() {
  modalResult = kIdCancel;
  hide();
}

void CMirelocantDlg::OnOK() { RunImportCommand(this, &profile, automaticMode, silent); }

void CMirelocantDlg::OnSysCommand(unsigned id, long) {
  if ((id & ~0xFu) != kIdmAboutBox) return;
  CAboutDlg about(units);
  about.DoModal(this);
}

int CMirelocantDlg::handle(int event) {
  // The window manager owns the window menu on X11; the dialog's own items sit behind the right
  // button instead, ahead of the controls, which would take any button as a press.
  if (event == FL_PUSH && Fl::event_button() == FL_RIGHT_MOUSE && hasAboutItem) {
    Fl_Menu_Item items[] = {
        {kAboutItemText, 0, nullptr, reinterpret_cast<void *>(static_cast<long>(kIdmAboutBox)), 0, 0, 0, 0, 0},
        {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    };
    items[0].labelsize(kDialogFontSize);
    const Fl_Menu_Item *picked = items->popup(Fl::event_x(), Fl::event_y());
    // The command runs once the press is handled, as a window menu's command arrives after the
    // menu has closed; a modal box opened inside the press would not get the pointer.
    if (picked != nullptr) {
      pendingCommand = static_cast<unsigned>(picked->argument());
      Fl::add_timeout(0.0, OnPendingCommand, this);
    }
    return 1;
  }
  // Import is a plain push button; the Enter key reaches the OK command wherever the focus is.
  if (event == FL_SHORTCUT && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
    OnControl(importButton, this);
    return 1;
  }
  return Fl_Double_Window::handle(event);
}

void CMirelocantDlg::draw() {
  if (!automaticMode) {
    Fl_Double_Window::draw();
    return;
  }
  importButton->deactivate();
  ShowInField(inputField, GetInputPath());
  ShowInField(outputField, GetShownOutputPath());
  PaintControlsInOrder();
  PostAutomaticClick();
}

void CMirelocantDlg::PaintControlsInOrder() {
  const bool whole = (damage() & ~FL_DAMAGE_CHILD) != 0;
  // A window draws in its own coordinates: its box starts at 0, 0, not at its screen position.
  if (whole) draw_box(box(), 0, 0, w(), h(), color());
  for (int id : kAutomaticPaintOrder) {
    Fl_Widget *widget = Control(id);
    if (whole) {
      draw_child(*widget);
    } else {
      update_child(*widget);
    }
  }
}

// The click runs after the paint has reached the screen, so that the controls show while the
// import blocks the thread. One click waits in the queue at a time; the import command's guard
// makes every click after the first do nothing.
void CMirelocantDlg::PostAutomaticClick() {
  if (clickPosted) return;
  clickPosted = Fl::awake(OnAutomaticClick, this) == 0;
}

void CMirelocantDlg::OnAutomaticClick(void *data) {
  CMirelocantDlg *dialog = static_cast<CMirelocantDlg *>(data);
  dialog->clickPosted = false;
  if (dialog->shown()) dialog->importButton->do_callback();
}

void CMirelocantDlg::OnPendingCommand(void *data) {
  CMirelocantDlg *dialog = static_cast<CMirelocantDlg *>(data);
  dialog->OnSysCommand(dialog->pendingCommand, 0);
}

// A window manager that starts the dialog iconic sends no paint; the same click still comes.
void CMirelocantDlg::OnFallbackTimer(void *data) {
  static_cast<CMirelocantDlg *>(data)->PostAutomaticClick();
}

void CMirelocantDlg::OnBrowseInput() {
  Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_FILE);
  chooser.title("Select VRML file");
  // The chooser shows a filter as its name followed by "(pattern)": "VRML file (*.wrl)".
  chooser.filter("VRML file \t*.wrl");
  // The dialog starts at the present input path, or in the input dialog folder before any choice.
  char folder[kPathCapacity];
  char name[kPathCapacity];
  if (GetInputPath()[0] != '\0') {
    CopyFolder(GetInputPath(), folder, sizeof folder);
    CopyFileName(GetInputPath(), name, sizeof name);
    chooser.directory(folder);
    chooser.preset_file(name);
  } else if (GetInputDialogFolder()[0] != '\0') {
    chooser.directory(GetInputDialogFolder());
  }
  char chosen[kPathCapacity];
  if (chooser.show() != 0 || chooser.filename() == nullptr || !CopyPath(chosen, chooser.filename())) return;
  if (chosen[0] == '\0') return;
  if (access(chosen, F_OK) != 0) AppendDefaultExtension(chosen, sizeof chosen, "wrl");
  CopyPath(GetInputPath(), chosen);
  inputField->value(chosen);
  char outputText[kPathCapacity];
  MakeChosenOutputText(chosen, outputText, sizeof outputText);
  outputField->value(outputText);
  EnterChosenFolder(chosen);
}

void CMirelocantDlg::OnBrowseOutput() {
  Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_SAVE_FILE);
  chooser.options(Fl_Native_File_Chooser::SAVEAS_CONFIRM);
  chooser.title("Select vek7Q output file");
  chooser.filter("vek7Q file \t*.vek7q");
  // Without a folder of its own the dialog starts in the current folder, where a confirmed input
  // dialog left the process: a chooser given no folder may open on a list of recent files that
  // takes no typed name.
  char folder[kPathCapacity];
  if (GetOutputDialogFolder()[0] != '\0') {
    chooser.directory(GetOutputDialogFolder());
  } else if (getcwd(folder, sizeof folder) != nullptr) {
    chooser.directory(folder);
  }
  if (GetOutputDialogFile()[0] != '\0') chooser.preset_file(GetOutputDialogFile());
  char chosen[kPathCapacity];
  if (chooser.show() != 0 || chooser.filename() == nullptr || !CopyPath(chosen, chooser.filename())) return;
  if (chosen[0] == '\0') return;
  AppendDefaultExtension(chosen, sizeof chosen, "vek7q");
  outputField->value(chosen);
  CopyPath(GetShownOutputPath(), chosen);
  CopyFileTitle(chosen, GetOutputDialogFile(), kPathCapacity);
}

void CMirelocantDlg::StartProgress(uint32_t total) { progress.Start(total); }

void CMirelocantDlg::UpdateProgress(uint32_t phase, uint32_t value) {
  uint32_t percentage = 0;
  if (!progress.Update(phase, value, &percentage, nullptr)) return;
  progressBar->value(static_cast<float>(percentage));
  percentageText->label(FormatPercentage(percentage, percentageLabel));
  percentageText->redraw();
  // The import pumps no events: the bar and the text are drawn now, and no input is handled.
  Fl::flush();
}

void CMirelocantDlg::ShowMessage(const char *text, const char *caption, MessageIcon icon) {
  ShowMessageBox(this, text, caption, icon);
}

void CMirelocantDlg::SetProgressRange() {
  progressBar->minimum(0);
  progressBar->maximum(100);
}

void CMirelocantDlg::ResetLastPercentage() { progress.ResetLastPercentage(); }

void CMirelocantDlg::ResetProgress() {
  progressBar->value(0);
  percentageText->label("%");
  percentageText->redraw();
  // An automatic run waits for the parent next, before the dialog handles events again.
  Fl::flush();
}

void CMirelocantDlg::EndDialog(int result) {
  modalResult = result;
  endRequested = true;
}

void CMirelocantDlg::NotifyParent(const char *windowClass, uint32_t dataWord, const char *data,
                                  uint32_t size) {
  NotifyParentWindow(windowClass, dataWord, data, size);
}
