/*
 * Feeds each corpus file to a fuzz entry point as evenly spread prefixes and then the whole file.
 * Every call is counted for the summary line and the exit status.
 */
#include "fuzz/FuzzReplay.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

size_t ReplayFile(const std::string &bytes, FuzzEntry entry, size_t maxCuts) {
  const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
  // Evenly spread cuts keep a large corpus from growing the replay with the square of its size.
  const size_t step = maxCuts == 0 ? 1 : bytes.size() / maxCuts + 1;
  size_t runs = 0;
  for (size_t n = 0; n < bytes.size(); n += step, ++runs) entry(data, n);
  // The whole file always runs, so an empty file still counts as one input of size 0.
  entry(data, bytes.size());
  return runs + 1;
}

}  // namespace

int ReplayCorpora(int argc, char **argv, FuzzEntry entry, const ReplayPlan &plan) {
  const bool verbose = plan.verboseVar != nullptr && getenv(plan.verboseVar) != nullptr;
  size_t runs = 0;
  for (int i = 1; i < argc; ++i) {
    std::error_code error;
    for (const auto &file : std::filesystem::directory_iterator(argv[i], error)) {
      std::ifstream in(file.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      runs += ReplayFile(bytes, entry, plan.maxCutsPerFile);
      if (verbose && plan.afterFile != nullptr) plan.afterFile(file.path().filename().c_str());
    }
    // A missing folder sets the error and yields no files.
    if (error) fprintf(stderr, "%s: cannot read %s: %s\n", plan.name, argv[i], error.message().c_str());
  }
  printf("%s: %zu inputs replayed\n", plan.name, runs);
  return runs > 0 ? 0 : 1;
}
