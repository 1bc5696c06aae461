/*
 * Checks start-up and file-dialog path helpers against an in-memory profile. ScanCommandLine looks
 * at the second character of each argument: c or C has Processes/ImpFile read into the import
 * file, and C also makes the run silent. InitShellPaths returns whether that file is non-empty,
 * sets the input and shown output paths from it and takes the dialog folder from
 * Settings/ModelsPath. The name helpers derive a file name, title, folder, output text and default
 * extension from a path.
 */
#include "app/ShellPaths.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/PathBuffers.h"

namespace {

// A profile held in memory; counts the reads so that a test sees whether the profile was asked.
class FakeProfile final : public ProfileSource {
public:
  std::map<std::string, std::string> values;  // "Section/Name" -> value
  int reads = 0;
  void ReadProfileString(const char *section, const char *name, char *out, size_t capacity) override {
    ++reads;
    const auto it = values.find(std::string(section) + "/" + name);
    const std::string value = it == values.end() ? "" : it->second;
    // A missing key and a value that would not fit both read as an empty string, never a truncated
    // one.
    snprintf(out, capacity, "%s", value.size() < capacity ? value.c_str() : "");
  }
};

struct StartCase {
  const char *label;
  std::vector<const char *> arguments;  // after the program name
  const char *impFile;
  bool automatic;
  bool silent;
  const char *input;
  const char *shownOutput;
};

// Arguments shorter than two characters are ignored, and characters after the second do not
// matter. The expected shown output cuts the whole path at its last dot, so /m/a.b/file gives
// /m/a.vek7q.
const StartCase kStartCases[] = {
    {"no arguments", {}, "/m/model.wrl", false, false, "", ""},
    {"-c, empty ImpFile", {"-c"}, "", false, false, "", ""},
    {"-c", {"-c"}, "/m/model.wrl", true, false, "/m/model.wrl", "/m/model.vek7q"},
    {"-C, empty ImpFile", {"-C"}, "", false, true, "", ""},
    {"-C", {"-C"}, "/m/model.wrl", true, true, "/m/model.wrl", "/m/model.vek7q"},
    {"first character ignored", {"xc"}, "/m/model.wrl", true, false, "/m/model.wrl", "/m/model.vek7q"},
    {"slash form", {"/C"}, "/m/a.b/file", true, true, "/m/a.b/file", "/m/a.vek7q"},
    {"only the second character counts", {"-cx", "c", "", "-x"}, "/m/k.wrl", true, false, "/m/k.wrl",
     "/m/k.vek7q"},
    {"short and other arguments ignored", {"c", "", "-x", "xy"}, "/m/k.wrl", false, false, "", ""},
    {"C anywhere makes it silent", {"-c", "-C"}, "/m/k.wrl", true, true, "/m/k.wrl", "/m/k.vek7q"},
};

TEST(StartUp, CommandLineAndProfileDecideTheRun) {
  // The path getters keep their values between cases, so a case expecting empty paths after an
  // automatic one also checks that InitShellPaths clears them.
  for (const StartCase &c : kStartCases) {
    SCOPED_TRACE(c.label);
    FakeProfile profile;
    profile.values["Processes/ImpFile"] = c.impFile;
    profile.values["Settings/ModelsPath"] = "/models";
    std::vector<const char *> argv = {"vek7q-import"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    char importFile[kPathCapacity] = "";
    bool silent = false;
    ScanCommandLine(static_cast<int>(argv.size()), argv.data(), &profile, importFile, sizeof importFile,
                    &silent);
    EXPECT_EQ(silent, c.silent);
    EXPECT_EQ(InitShellPaths(importFile, &profile), c.automatic);
    EXPECT_STREQ(GetInputPath(), c.input);
    EXPECT_STREQ(GetShownOutputPath(), c.shownOutput);
    EXPECT_STREQ(GetInputDialogFolder(), "/models");
  }
}

// No argument here has c or C as its second character, so the profile must not be read at all.
TEST(StartUp, ImpFileIsReadOnlyForCArguments) {
  FakeProfile profile;
  profile.values["Processes/ImpFile"] = "/m/a.wrl";
  const char *argv[] = {"vek7q-import", "-x", "/d", "c"};
  char importFile[kPathCapacity] = "";
  bool silent = false;
  ScanCommandLine(4, argv, &profile, importFile, sizeof importFile, &silent);
  EXPECT_EQ(profile.reads, 0);
  EXPECT_STREQ(importFile, "");
}

TEST(StartUp, MissingModelsPathLeavesTheFolderEmpty) {
  FakeProfile profile;
  // Filling the folder first shows that InitShellPaths clears it when ModelsPath reads empty.
  CopyPath(GetInputDialogFolder(), "/stale");
  EXPECT_FALSE(InitShellPaths("", &profile));
  EXPECT_STREQ(GetInputDialogFolder(), "");
}

struct NameCase {
  const char *path;
  const char *fileName;
  const char *title;
  const char *folder;
  const char *outputText;
};

// A leading dot is not an extension, so .wrl keeps its whole name as title; a root file has folder
// / and a bare name an empty one.
const NameCase kNameCases[] = {
    {"/data/boat.wrl", "boat.wrl", "boat", "/data", "boat.vek7q"},
    {"/data/v1.2/boat.scene.wrl", "boat.scene.wrl", "boat.scene", "/data/v1.2", "boat.scene.vek7q"},
    {"/data/v1.2/README", "README", "README", "/data/v1.2", "README.vek7q"},
    {"/data/.wrl", ".wrl", ".wrl", "/data", ".wrl.vek7q"},
    {"/boat.wrl", "boat.wrl", "boat", "/", "boat.vek7q"},
    {"boat.wrl", "boat.wrl", "boat", "", "boat.vek7q"},
};

TEST(FileDialogTexts, NameTitleFolderAndOutputField) {
  for (const NameCase &c : kNameCases) {
    SCOPED_TRACE(c.path);
    char out[kPathCapacity];
    CopyFileName(c.path, out, sizeof out);
    EXPECT_STREQ(out, c.fileName);
    CopyFileTitle(c.path, out, sizeof out);
    EXPECT_STREQ(out, c.title);
    CopyFolder(c.path, out, sizeof out);
    EXPECT_STREQ(out, c.folder);
    MakeChosenOutputText(c.path, out, sizeof out);
    EXPECT_STREQ(out, c.outputText);
  }
}

// A text that does not fit gives an empty string instead of a truncated one, and the junk prefill
// shows the buffer is overwritten.
TEST(FileDialogTexts, OutputTextThatDoesNotFitIsEmpty) {
  char out[10] = "junk";
  MakeChosenOutputText("/d/boat.wrl", out, sizeof out);  // "boat.vek7q" needs 11 bytes
  EXPECT_STREQ(out, "");
  char fits[11];
  MakeChosenOutputText("/d/boat.wrl", fits, sizeof fits);
  EXPECT_STREQ(fits, "boat.vek7q");
}

// The extension is added only when the last component has no dot: the dot in d.x does not count,
// and .hidden has none.
TEST(FileDialogTexts, DefaultExtensionOnlyForNamesWithoutOne) {
  struct Case { const char *path; const char *expected; };
  const Case cases[] = {
      {"/d/boat", "/d/boat.wrl"}, {"/d/boat.wrl", "/d/boat.wrl"}, {"/d/boat.txt", "/d/boat.txt"},
      {"/d.x/boat", "/d.x/boat.wrl"}, {"/d/.hidden", "/d/.hidden.wrl"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    char path[64];
    snprintf(path, sizeof path, "%s", c.path);
    EXPECT_TRUE(AppendDefaultExtension(path, sizeof path, "wrl"));
    EXPECT_STREQ(path, c.expected);
  }
  char tight[11] = "/d/boat";  // "/d/boat.wrl" needs 12 bytes
  // A failed append returns false and leaves the path unchanged.
  EXPECT_FALSE(AppendDefaultExtension(tight, sizeof tight, "wrl"));
  EXPECT_STREQ(tight, "/d/boat");
}

}  // namespace
