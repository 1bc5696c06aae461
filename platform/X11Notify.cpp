/*
 * Finds the topmost top-level X11 window of a given WM_CLASS and sends it one ClientMessage
 * holding a data word, up to 12 data bytes and a reply window, then waits for an acknowledgement.
 * NotifyParentWindow opens its own display connection and installs an error handler for the whole
 * call. NotifyOn searches with FindTopLevel (descending window manager frames through FindClient),
 * creates the reply window, sends with SendCopyData and waits in AwaitAnswer. The shared flag
 * gXErrorSeen turns X errors into results; it is cleared after the search, so only errors from the
 * send onward decide the outcome.
 */
#include "platform/X11Notify.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <time.h>

#include <cstring>

namespace {

// FindClient starts at this depth on a top-level window, so the window itself and four levels of
// its descendants are checked.
constexpr int kClientSearchDepth = 4;

// Set by the error handler below while a notification runs; X errors are then results, not aborts.
bool gXErrorSeen = false;

// Replaces Xlib's default handler, which would end the process on errors such as BadWindow for a
// window that vanished.
int RecordXError(Display *, XErrorEvent *) {
  gXErrorSeen = true;
  return 0;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Returns true only when both strings end together: "xterm" and "XTerm" match, but "XTerm" and
// "XTerm2" do not.
bool EqualsIgnoringCase(const char *a, const char *b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (LowerAscii(*a) != LowerAscii(*b)) return false;
  }
  return *a == *b;
}

bool HasClass(Display *display, Window window, const char *windowClass) {
  XClassHint hint{};
  // A zero result means the window has no WM_CLASS, and nothing was allocated that would need
  // freeing.
  if (XGetClassHint(display, window, &hint) == 0) return false;
  const bool match = hint.res_class != nullptr && EqualsIgnoringCase(hint.res_class, windowClass);
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  return match;
}

bool HasWmState(Display *display, Window window, Atom wmState) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  // A zero-length read only asks whether the property exists; `type` stays None when it does not.
  const int status = XGetWindowProperty(display, window, wmState, 0, 0, False, AnyPropertyType, &type,
                                        &format, &count, &after, &data);
  if (data != nullptr) XFree(data);
  return status == Success && type != None;
}

// The client window inside a window manager's frame: the first descendant that carries WM_STATE.
Window FindClient(Display *display, Window window, Atom wmState, int depth) {
  if (HasWmState(display, window, wmState)) return window;
  if (depth == 0) return None;
  Window root = None, parent = None, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return None;
  Window client = None;
  // XQueryTree lists children from bottom to top of the stack, so counting down tries the topmost
  // first and stops at the first client found.
  for (unsigned int i = count; i > 0 && client == None; --i) {
    client = FindClient(display, children[i - 1], wmState, depth - 1);
  }
  if (children != nullptr) XFree(children);
  return client;
}

// Walks the root's children from the top of the stack down; a frame stands for its client.
Window FindTopLevel(Display *display, const char *windowClass) {
  const Atom wmState = XInternAtom(display, "WM_STATE", False);
  Window root = None, parent = None, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return None;
  Window found = None;
  for (unsigned int i = count; i > 0 && found == None; --i) {
    const Window top = children[i - 1];
    if (HasClass(display, top, windowClass)) {
      found = top;
      continue;
    }
    const Window client = FindClient(display, top, wmState, kClientSearchDepth);
    // Skips a client equal to `top`, whose class already failed the check above.
    if (client != None && client != top && HasClass(display, client, windowClass)) found = client;
  }
  if (children != nullptr) XFree(children);
  return found;
}

void PutLittleEndian(char *bytes, uint32_t value) {
  // Byte i takes bits 8i to 8i+7: 0x01020304 becomes 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool SendCopyData(Display *display, Window target, Window reply, uint32_t dataWord, const char *data,
                  uint32_t size) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = XInternAtom(display, "_VEK7Q_COPYDATA", False);
  event.xclient.format = 8;
  PutLittleEndian(event.xclient.data.b, dataWord);
  // Bytes beyond `size` keep the zeros from `event{}`.
  memcpy(event.xclient.data.b + 4, data, size < kNotifyDataCapacity ? size : kNotifyDataCapacity);
  PutLittleEndian(event.xclient.data.b + 16, static_cast<uint32_t>(reply));
  // With an empty event mask, X delivers the event to the client that created `target`.
  XSendEvent(display, target, False, NoEventMask, &event);
  // Waits for the server, so an error caused by the send has reached RecordXError before the flag
  // is read.
  XSync(display, False);
  return !gXErrorSeen;
}

long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

bool IsAnswer(const XEvent &event, Window target, Window reply, Atom ack) {
  // Destruction is reported only because NotifyOn selected StructureNotifyMask on the target
  // before sending.
  if (event.type == DestroyNotify) return event.xdestroywindow.window == target;
  return event.type == ClientMessage && event.xclient.window == reply && event.xclient.message_type == ack;
}

// The parent handles the data on its own time; the sender waits as for a synchronous message, but
// never longer than the timeout, and takes the parent's end as an answer too.
void AwaitAnswer(Display *display, Window target, Window reply) {
  const Atom ack = XInternAtom(display, "_VEK7Q_COPYDATA_ACK", False);
  const long deadline = NowMs() + kNotifyTimeoutMs;
  for (;;) {
    // Already-queued events are drained first, because poll would not wake for data Xlib has
    // already read from the socket.
    while (XPending(display) > 0) {
      XEvent event{};
      XNextEvent(display, &event);
      if (IsAnswer(event, target, reply, ack)) return;
    }
    const long left = deadline - NowMs();
    // An error during the wait ends it, as the timeout does.
    if (left <= 0 || gXErrorSeen) return;
    pollfd wait{ConnectionNumber(display), POLLIN, 0};
    poll(&wait, 1, static_cast<int>(left));
  }
}

bool NotifyOn(Display *display, const char *windowClass, uint32_t dataWord, const char *data,
              uint32_t size) {
  const Window target = FindTopLevel(display, windowClass);
  if (target == None) return false;
  // Other windows may vanish while the search reads them; only errors about the target count.
  gXErrorSeen = false;
  const Window root = DefaultRootWindow(display);
  XSetWindowAttributes attributes{};
  // The unmapped 1x1 InputOnly window only supplies an id the parent can answer to; its events
  // arrive on this connection.
  const Window reply = XCreateWindow(display, root, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0,
                                     &attributes);
  XSelectInput(display, target, StructureNotifyMask);
  const bool sent = SendCopyData(display, target, reply, dataWord, data, size);
  if (sent) AwaitAnswer(display, target, reply);
  XDestroyWindow(display, reply);
  XSync(display, False);
  // A sent message counts as success whether or not an acknowledgement came.
  return sent;
}

}  // namespace

bool NotifyParentWindow(const char *windowClass, uint32_t dataWord, const char *data, uint32_t size) {
  if (windowClass == nullptr || windowClass[0] == '\0') return false;
  Display *display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  gXErrorSeen = false;
  XErrorHandler previous = XSetErrorHandler(RecordXError);
  const bool sent = NotifyOn(display, windowClass, dataWord, data, size);
  // The connection closes before the previous handler returns, so errors raised while closing are
  // still only recorded.
  XCloseDisplay(display);
  XSetErrorHandler(previous);
  return sent;
}
