// Byte-stream files that are opened only when they are regular files.
#pragma once

#include <cstdio>

/// Opens `path` as a stream in `mode` ("rb", "wb" or "ab", as fopen takes them) when it names a
/// regular file, or for "wb" and "ab" when it names nothing yet and can be created; a symbolic
/// link counts as the file it leads to. Returns null for anything else (a directory, a FIFO, a
/// device) and when the system refuses. The open never waits: a FIFO without a peer is refused
/// at once instead of blocking the caller.
FILE *OpenRegularFile(const char *path, const char *mode);
