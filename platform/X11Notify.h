// The parent notification on X11: the copy-data message of a parent application's window, sent to
// the top-level window of a given class.
//
// The message is a ClientMessage of type _VEK7Q_COPYDATA, format 8, 20 bytes:
//   bytes 0-3    the data word, little-endian (0: the file was exported, 1: it was not)
//   bytes 4-15   the data, 12 bytes ("Hello Vek.7Q", no terminating zero)
//   bytes 16-19  a reply window, little-endian; the parent may send it a ClientMessage of type
//                _VEK7Q_COPYDATA_ACK once it has handled the data
#pragma once

#include <cstdint>

/// Bytes of data that the message carries.
constexpr uint32_t kNotifyDataCapacity = 12;
/// Longest wait, in milliseconds, for the parent to acknowledge the message.
constexpr int kNotifyTimeoutMs = 5000;

/// Finds the topmost top-level window whose WM_CLASS class equals `windowClass` without regard to
/// ASCII case (under a window manager's frame, the client window that carries WM_STATE), sends it
/// the message with `dataWord` and the first `size` bytes of `data` (at most kNotifyDataCapacity,
/// the rest zero), and waits on a display connection of its own until the parent acknowledges,
/// its window is destroyed, or kNotifyTimeoutMs have passed. X errors on the way are caught.
/// Returns false, sending nothing, when there is no display, `windowClass` is empty or no window
/// of that class exists, or when the window vanished before the message reached it.
bool NotifyParentWindow(const char *windowClass, uint32_t dataWord, const char *data, uint32_t size);
