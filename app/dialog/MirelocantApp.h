// The application object: reads the profile and the command line, then runs the main dialog once.
#pragma once

#include "foundation/PathBuffers.h"

/// The dialog application. One instance exists, built first of the process-wide objects.
class CMirelocantApp {
public:
  /// No application name yet; the import file is empty.
  CMirelocantApp();
  ~CMirelocantApp();

  /// Hands over the process arguments, as the program received them.
  void SetArguments(int argc, const char *const *argv);

  /// Names the profile, sets the application name, judges the command line, then builds the main
  /// dialog, gives it its paths and runs it until it closes. Returns false: no event loop follows.
  bool InitInstance();

  const char *applicationName;     ///< row 2 of the message table once InitInstance ran
  char importFile[kPathCapacity];  ///< "Processes"/"ImpFile" when a c or C argument asked for it

private:
  int argumentCount;
  const char *const *arguments;
};
