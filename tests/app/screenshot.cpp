// Saves the X screen, or one window of it, as a PNG file (uncompressed deflate blocks), so that
// the dialog's states can be looked at without further tools.
//
//   screenshot OUT.png [WINDOW_ID]
//   screenshot --count RRGGBB [WINDOW_ID]   prints the number of pixels of that colour
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// CRC-32 as PNG uses it, with the reflected polynomial 0xEDB88320 and the register inverted before
// and after, so passing an earlier result as crc continues a running checksum.
uint32_t Crc(const unsigned char *data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // xored in only for a set bit, without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void PutBigEndian(std::vector<unsigned char> *out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out->push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void Chunk(FILE *file, const char *type, const std::vector<unsigned char> &data) {
  std::vector<unsigned char> bytes;
  PutBigEndian(&bytes, static_cast<uint32_t>(data.size()));
  bytes.insert(bytes.end(), type, type + 4);
  bytes.insert(bytes.end(), data.begin(), data.end());
  // A PNG chunk's CRC covers its type and data but not the length word, hence the skip of the
  // first four bytes.
  PutBigEndian(&bytes, Crc(bytes.data() + 4, bytes.size() - 4));
  fwrite(bytes.data(), 1, bytes.size(), file);
}

// Wraps the bytes as a zlib stream of stored deflate blocks: header 0x78 0x01, then blocks of at
// most 65535 bytes, each with LEN and its complement NLEN in little-endian order, then the
// Adler-32 of the raw bytes in big-endian order.
std::vector<unsigned char> StoredZlib(const std::vector<unsigned char> &raw) {
  std::vector<unsigned char> out = {0x78, 0x01};
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  size_t pos = 0;
  // The do-while writes one final empty block even for empty input; 70000 bytes become a
  // 65535-byte block marked 0 and a final 4465-byte block marked 1.
  do {
    const size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
    out.push_back(pos + n == raw.size() ? 1 : 0);
    out.push_back(n & 0xFF);
    out.push_back(n >> 8);
    out.push_back(~n & 0xFF);
    out.push_back((~n >> 8) & 0xFF);
    out.insert(out.end(), raw.begin() + pos, raw.begin() + pos + n);
    pos += n;
  } while (pos < raw.size());
  PutBigEndian(&out, (b << 16) | a);
  return out;
}

// The window's pixels as rows of RGB bytes, each row behind a zero filter byte (PNG's layout).
bool Capture(const char *windowId, std::vector<unsigned char> *raw, int *w, int *h) {
  Display *display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  // Base 0 takes the window id in decimal or with a 0x prefix; without an id the root window is
  // captured.
  const Window window = windowId != nullptr ? static_cast<Window>(strtoul(windowId, nullptr, 0))
                                            : DefaultRootWindow(display);
  XWindowAttributes attributes{};
  XImage *image = nullptr;
  if (XGetWindowAttributes(display, window, &attributes) != 0) {
    image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  }
  if (image == nullptr) {
    XCloseDisplay(display);
    return false;
  }
  *w = attributes.width;
  *h = attributes.height;
  // Each row is one filter byte plus three bytes a pixel, so a 120 by 40 window takes 40 × 361 =
  // 14440 bytes.
  raw->reserve(static_cast<size_t>(*h) * (3 * *w + 1));
  for (int y = 0; y < *h; ++y) {
    raw->push_back(0);
    for (int x = 0; x < *w; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      raw->push_back((p & image->red_mask) >> 16);
      raw->push_back((p & image->green_mask) >> 8);
      raw->push_back(p & image->blue_mask);
    }
  }
  XDestroyImage(image);
  XCloseDisplay(display);
  return true;
}

// Prints how many pixels have the colour RRGGBB (hex), so that a script can tell what is drawn.
int CountColour(const std::vector<unsigned char> &raw, int w, int h, const char *hex) {
  const unsigned long rgb = strtoul(hex, nullptr, 16);
  size_t count = 0;
  for (int y = 0; y < h; ++y) {
    // The + 1 steps over the row's filter byte. The colour is read as hex, so C0C0C0 matches
    // pixels of 192, 192, 192.
    const unsigned char *row = raw.data() + static_cast<size_t>(y) * (3 * w + 1) + 1;
    for (int x = 0; x < w; ++x) {
      const unsigned long p = (row[3 * x] << 16) | (row[3 * x + 1] << 8) | row[3 * x + 2];
      if (p == rgb) ++count;
    }
  }
  printf("%zu\n", count);
  return 0;
}

}  // namespace

// With --count the colour is argv[2] and the optional window id argv[3]; otherwise argv[1] is the
// output file and argv[2] the id. Status 2 means bad arguments, 1 a failed capture or file.
int main(int argc, char **argv) {
  if (argc < 2) return 2;
  const bool count = strcmp(argv[1], "--count") == 0;
  if (count && argc < 3) return 2;
  const int windowArg = count ? 3 : 2;
  std::vector<unsigned char> raw;
  int w = 0, h = 0;
  // Capturing first means a failed capture leaves no file behind.
  if (!Capture(argc > windowArg ? argv[windowArg] : nullptr, &raw, &w, &h)) return 1;
  if (count) return CountColour(raw, w, h, argv[2]);
  FILE *file = fopen(argv[1], "wb");
  if (file == nullptr) return 1;
  fwrite("\x89PNG\r\n\x1a\n", 1, 8, file);
  std::vector<unsigned char> header;
  PutBigEndian(&header, w);
  PutBigEndian(&header, h);
  // Bit depth 8 and colour type 2 (RGB), then the default compression, filter and interlace
  // methods, matching the rows Capture builds.
  header.insert(header.end(), {8, 2, 0, 0, 0});
  Chunk(file, "IHDR", header);
  Chunk(file, "IDAT", StoredZlib(raw));
  Chunk(file, "IEND", {});
  fclose(file);
  return 0;
}
