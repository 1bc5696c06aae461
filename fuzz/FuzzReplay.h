// The replay program of a fuzz target built without libFuzzer: every file of the corpus folders
// it is given runs through the target's entry point, whole and cut short.
#pragma once

#include <cstddef>
#include <cstdint>

/// A fuzz target's entry point: one input of `size` bytes.
using FuzzEntry = int (*)(const uint8_t *data, size_t size);

/// How each file of a corpus is replayed.
struct ReplayPlan {
  const char *name;         ///< the target's name, for the summary line
  size_t maxCutsPerFile;    ///< 0: every prefix; otherwise at most this many evenly spread prefixes
  const char *verboseVar;   ///< when this environment variable is set, `afterFile` runs; may be null
  void (*afterFile)(const char *fileName);  ///< called after each whole file; may be null
};

/// Replays every file of the folders argv[1..argc-1] through `entry`: its prefixes as `plan` says,
/// then the whole file. Prints "NAME: N inputs replayed" and returns the program's exit status:
/// 0 when at least one input ran, 1 when none did (an empty or missing corpus).
int ReplayCorpora(int argc, char **argv, FuzzEntry entry, const ReplayPlan &plan);
