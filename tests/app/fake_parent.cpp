// A stand-in for the parent application: a top-level window of a given class that waits for the
// converter's copy-data message, writes what it received to a file and acknowledges it.
//
//   fake_parent CLASS RESULT_FILE [SECONDS] [--no-ack]
//
// RESULT_FILE.ready appears once the window is mapped. RESULT_FILE then holds
// "word=<data word> data=<12 bytes> format=<format>". Exit status 0 on a message, 3 on timeout.
// With --no-ack the window stays, unanswering, until SECONDS have passed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

uint32_t LittleEndian(const char *bytes) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

void Acknowledge(Display *display, Window reply) {
  XEvent ack{};
  ack.xclient.type = ClientMessage;
  ack.xclient.window = reply;
  ack.xclient.message_type = XInternAtom(display, "_VEK7Q_COPYDATA_ACK", False);
  ack.xclient.format = 32;
  XSendEvent(display, reply, False, NoEventMask, &ack);
  XSync(display, False);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: fake_parent CLASS RESULT_FILE [SECONDS] [--no-ack]\n");
    return 2;
  }
  const std::string resultPath = argv[2];
  const int seconds = argc > 3 ? atoi(argv[3]) : 60;
  const bool acknowledge = !(argc > 4 && strcmp(argv[4], "--no-ack") == 0);
  Display *display = XOpenDisplay(nullptr);
  if (display == nullptr) return 2;
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 700, 10, 120, 40, 1, 0,
                                            0xC0C0C0);
  XClassHint hint{const_cast<char *>("fakeparent"), argv[1]};
  XSetClassHint(display, window, &hint);
  XStoreName(display, window, "fake parent");
  XMapWindow(display, window);
  XSync(display, False);
  fclose(fopen((resultPath + ".ready").c_str(), "w"));

  const Atom copyData = XInternAtom(display, "_VEK7Q_COPYDATA", False);
  const time_t deadline = time(nullptr) + seconds;
  while (time(nullptr) < deadline) {
    if (XPending(display) == 0) {
      pollfd wait{ConnectionNumber(display), POLLIN, 0};
      poll(&wait, 1, 200);
      continue;
    }
    XEvent event{};
    XNextEvent(display, &event);
    if (event.type != ClientMessage || event.xclient.message_type != copyData) continue;
    const char *bytes = event.xclient.data.b;
    FILE *result = fopen(resultPath.c_str(), "w");
    fprintf(result, "word=%u data=%.12s format=%d\n", LittleEndian(bytes), bytes + 4, event.xclient.format);
    fclose(result);
    if (!acknowledge) break;
    Acknowledge(display, static_cast<Window>(LittleEndian(bytes + 16)));
    XCloseDisplay(display);
    return 0;
  }
  // A parent that never answers stays, so that the sender's wait ends only by its own bound.
  if (!acknowledge && time(nullptr) < deadline) {
    while (time(nullptr) < deadline) {
      pollfd wait{ConnectionNumber(display), POLLIN, 0};
      poll(&wait, 1, 200);
      while (XPending(display) > 0) {
        XEvent ignored{};
        XNextEvent(display, &ignored);
      }
    }
    XCloseDisplay(display);
    return 0;
  }
  XCloseDisplay(display);
  return 3;
}
