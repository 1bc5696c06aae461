// Runs the console driver as a script would, for the tests that judge it from outside.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct RunResult {
  int status;  ///< the exit status, or -1 when the driver did not exit by itself
  std::string err;
};

/// Runs the driver with `args` through the shell and collects its standard error; `shellPrefix`
/// runs before it in the same shell (a ulimit, a timeout).
inline RunResult RunConverter(const std::string &args, const std::string &shellPrefix = "") {
  const std::string command =
      shellPrefix + std::string(VEK_BINARY_DIR) + "/app/vek7q-convert " + args + " 2>&1 >/dev/null";
  RunResult result{-1, ""};
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[512];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.err.append(buffer, got);
  const int raw = pclose(pipe);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}
