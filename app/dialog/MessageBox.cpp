#include "app/dialog/MessageBox.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/dialog/DialogUnits.h"

namespace {

constexpr int kMargin = 14;
constexpr int kIconSize = 32;
constexpr int kMaxTextWidth = 420;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

// The icon of the box, drawn rather than loaded, so that no image files are needed.
class IconWidget final : public Fl_Widget {
public:
  IconWidget(int x, int y, MessageIcon icon) : Fl_Widget(x, y, kIconSize, kIconSize), icon_(icon) {}

  void draw() override {
    if (icon_ == MessageIcon::kError) {
      DrawError();
    } else {
      DrawExclamation();
    }
  }

private:
  void DrawError() {
    fl_color(fl_rgb_color(200, 30, 30));
    fl_pie(x(), y(), w(), h(), 0, 360);
    fl_color(FL_WHITE);
    fl_line_style(FL_SOLID | FL_CAP_ROUND, 4);
    fl_line(x() + 10, y() + 10, x() + 22, y() + 22);
    fl_line(x() + 22, y() + 10, x() + 10, y() + 22);
    fl_line_style(0);
  }

  void DrawExclamation() {
    fl_color(fl_rgb_color(250, 210, 40));
    fl_polygon(x() + 16, y() + 1, x() + 31, y() + 30, x() + 1, y() + 30);
    fl_color(FL_BLACK);
    fl_loop(x() + 16, y() + 1, x() + 31, y() + 30, x() + 1, y() + 30);
    fl_rectf(x() + 14, y() + 9, 4, 13);
    fl_rectf(x() + 14, y() + 24, 4, 4);
  }

  MessageIcon icon_;
};

// The message text, drawn without the label symbols that '@' would start.
class TextWidget final : public Fl_Widget {
public:
  TextWidget(int x, int y, int w, int h, const char *text) : Fl_Widget(x, y, w, h), text_(text) {}

  void draw() override {
    fl_font(kDialogFont, kDialogFontSize);
    fl_color(FL_FOREGROUND_COLOR);
    fl_draw(text_, x(), y(), w(), h(), FL_ALIGN_LEFT | FL_ALIGN_WRAP | FL_ALIGN_INSIDE, nullptr, 0);
  }

private:
  const char *text_;
};

void CloseBox(Fl_Widget *widget, void *) { widget->window()->hide(); }

// Breaks `text` into lines no wider than `maxWidth` pixels in the current font: at the line's last
// blank, or inside a word that alone is wider, since a path is one long word that would otherwise
// run off the screen. Returns a heap copy that the caller frees, or null when there is no memory.
char *WrapLines(const char *text, int maxWidth) {
  const size_t length = strlen(text);
  // Every character gains at most one line break in front of it.
  char *out = static_cast<char *>(malloc(2 * length + 1));
  if (out == nullptr) return nullptr;
  size_t used = 0, lineStart = 0, blank = SIZE_MAX;
  auto tooWide = [&] { return fl_width(out + lineStart, static_cast<int>(used - lineStart)) > maxWidth; };
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    out[used++] = c;
    if (c == '\n' || (c == ' ' && tooWide())) {
      out[used - 1] = '\n';
      lineStart = used;
      blank = SIZE_MAX;
      continue;
    }
    if (tooWide() && blank != SIZE_MAX) {
      out[blank] = '\n';
      lineStart = blank + 1;
      blank = SIZE_MAX;
    }
    // A line breaks only in front of a character's first byte, never inside its UTF-8 sequence.
    const bool startsCharacter = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (startsCharacter && used - lineStart >= 2 && tooWide()) {
      out[used - 1] = '\n';
      out[used++] = c;
      lineStart = used - 1;
    }
    if (c == ' ') blank = used - 1;
  }
  out[used] = '\0';
  return out;
}

}  // namespace

void CenterWindowOn(Fl_Window *window, Fl_Window *owner) {
  int x = (Fl::w() - window->w()) / 2;
  int y = (Fl::h() - window->h()) / 2;
  if (owner != nullptr && owner->shown()) {
    x = owner->x() + (owner->w() - window->w()) / 2;
    y = owner->y() + (owner->h() - window->h()) / 2;
  }
  if (x > Fl::w() - window->w()) x = Fl::w() - window->w();
  if (y > Fl::h() - window->h()) y = Fl::h() - window->h();
  window->position(x < 0 ? 0 : x, y < 0 ? 0 : y);
}

void ShowMessageBox(Fl_Window *owner, const char *text, const char *caption, MessageIcon icon) {
  fl_font(kDialogFont, kDialogFontSize);
  char *wrapped = WrapLines(text, kMaxTextWidth);
  if (wrapped != nullptr) text = wrapped;
  int textWidth = kMaxTextWidth;
  int textHeight = 0;
  fl_measure(text, textWidth, textHeight, 0);
  if (textHeight < kIconSize) textHeight = kIconSize;
  const int width = kMargin * 3 + kIconSize + (textWidth > kButtonWidth ? textWidth : kButtonWidth);
  const int height = kMargin * 3 + textHeight + kButtonHeight;

  Fl_Double_Window box(width, height);
  box.copy_label(caption);
  new IconWidget(kMargin, kMargin, icon);
  new TextWidget(kMargin * 2 + kIconSize, kMargin, textWidth, textHeight, text);
  Fl_Return_Button *ok = new Fl_Return_Button((width - kButtonWidth) / 2, height - kMargin - kButtonHeight,
                                              kButtonWidth, kButtonHeight, "OK");
  ok->labelsize(kDialogFontSize);
  ok->callback(CloseBox);
  box.end();
  box.set_modal();
  CenterWindowOn(&box, owner);
  box.show();
  while (box.shown()) Fl::wait();
  free(wrapped);
}
