// The import command's outcomes over its modes, with a recording fake of the window-side actions.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/ErrorState.h"
#include "foundation/MessageTable.h"
#include "foundation/PathBuffers.h"
#include "foundation/PoolLayout.h"
#include "import/ImportCommand.h"
#include "import/ProcessObjects.h"
#include "platform/VirtualMemory.h"
#include "vrml/ProgressSink.h"
#include "vrml/SceneConverter.h"

namespace {

// Records every window-side action as one string in call order, so a whole case is checked by a
// single comparison of events. Progress calls are only counted, so the expected lists do not
// depend on how many progress steps an import makes. The class serves as its own progress sink.
class RecordingHost final : public ImportHost, public ProgressSink {
public:
  std::vector<std::string> events;
  uint32_t progressCalls = 0;

  ProgressSink *GetProgressSink() override { return this; }
  void ShowMessage(const char *text, const char *caption, MessageIcon icon) override {
    // Any icon other than kError is recorded as "exclamation".
    events.push_back(std::string("message ") + (icon == MessageIcon::kError ? "error" : "exclamation") +
                     " [" + caption + "] " + text);
  }
  void SetProgressRange() override { events.push_back("range"); }
  void ResetLastPercentage() override { events.push_back("last 0"); }
  void ResetProgress() override { events.push_back("progress reset"); }
  void EndDialog(int result) override { events.push_back("end " + std::to_string(result)); }
  void NotifyParent(const char *windowClass, uint32_t dataWord, const char *data,
                    uint32_t size) override {
    // Exactly size bytes of data are taken, so the recorded text needs no terminating zero.
    events.push_back("notify " + std::string(windowClass) + " " + std::to_string(dataWord) + " " +
                     std::string(data, size));
  }
  void StartProgress(uint32_t) override { ++progressCalls; }
  void UpdateProgress(uint32_t, uint32_t) override { ++progressCalls; }
};

// Answers only the Processes/vek7Q lookup, with "ParentClass", and every other lookup with an
// empty string. The automatic endings expect "notify ParentClass", so the notified window class
// comes from this lookup.
class FakeProfile final : public ProfileSource {
public:
  void ReadProfileString(const char *section, const char *name, char *out, size_t capacity) override {
    const std::string value =
        std::string(section) == "Processes" && std::string(name) == "vek7Q" ? "ParentClass" : "";
    // snprintf cuts the value to capacity - 1 characters and ends it with a zero.
    snprintf(out, capacity, "%s", value.c_str());
  }
};

enum class Input {
  kGood, kVrml1, kLexerError, kExportFails, kPoolLayoutFails, kFileBufferFails, kEmptyPath
};
// Bit 0 means automatic and bit 1 means silent, so kSilentAutomatic (3) sets both; the test
// decodes them with masks.
enum Mode { kManual = 0, kAutomatic = 1, kSilent = 2, kSilentAutomatic = 3 };

struct CommandCase {
  const char *name;
  Input input;
  Mode mode;
};

const char kGoodScene[] =
    "#VRML V2.0 utf8\n"
    "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
    "  coordIndex [ 0 1 2 -1 ] } }\n";

// Each call makes a new directory, so one case's output file or output directory never meets
// another case's.
std::string TempDir() {
  char pattern[] = "/tmp/vek_cmd_XXXXXX";
  return mkdtemp(pattern);
}

void WriteFile(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

// On failure size is left unchanged; callers start it at -1.
bool Exists(const std::string &path, off_t *size) {
  struct stat entry;
  if (stat(path.c_str(), &entry) != 0) return false;
  *size = entry.st_size;
  return true;
}

class ImportCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ImportCommandTest, ActsInTheCommandsOrder) {
  StartProcessObjects();
  const CommandCase &c = GetParam();
  const bool automatic = (c.mode & kAutomatic) != 0;
  const bool silent = (c.mode & kSilent) != 0;
  const std::string dir = TempDir();
  const std::string input = dir + "/scene.wrl";
  const std::string output = dir + "/scene.vek7q";
  switch (c.input) {
    case Input::kGood: WriteFile(input, kGoodScene); break;
    case Input::kVrml1: WriteFile(input, "#VRML V1.0 ascii\nSeparator { }\n"); break;
    case Input::kLexerError: WriteFile(input, "#VRML V2.0 utf8\nWorldInfo { info \"abc\n"); break;
    case Input::kExportFails:
      WriteFile(input, kGoodScene);
      mkdir(output.c_str(), 0700);  // the output path cannot be opened as a file
      break;
    case Input::kPoolLayoutFails:
    case Input::kFileBufferFails: WriteFile(input, kGoodScene); break;
    case Input::kEmptyPath: break;
  }
  // The empty-path case stores an empty string, so the command finds no chosen input file.
  ASSERT_TRUE(CopyPath(GetInputPath(), c.input == Input::kEmptyPath ? "" : input.c_str()));
  // The first counted virtual-memory call of the command fails. The case then expects
  // kPoolLayoutFailed with error code 27, no events and no output file.
  if (c.input == Input::kPoolLayoutFails) VmFailAtCall(1);
  // The layout only reserves; the first committed reservation is the buffer for the whole file.
  if (c.input == Input::kFileBufferFails) VmFailAtCall(1, kVmCallReserveCommitted);

  RecordingHost host;
  FakeProfile profile;
  const ImportOutcome outcome = RunImportCommand(&host, &profile, automatic, silent);
  // The hooks are reset before the checks, so the failure cannot reach the second press or later
  // tests.
  VmResetFailureHooks();

  std::vector<std::string> expected;
  const std::string caption = GetMessageText(2);
  // Silent modes drop only the error dialog; the rest of the expected sequence stays the same.
  auto failure = [&](const std::string &message) {
    if (!silent) expected.push_back("message error [" + caption + "] " + message);
  };
  // Every run that got past the input check ends with "progress reset". Automatic runs then close
  // with result 1 and notify the parent, with data word 0 after an export and 1 after any failure.
  // For example, a failed automatic import ends with "notify ParentClass 1 Hello Vek.7Q".
  auto ending = [&](bool exported) {
    expected.push_back("progress reset");
    if (automatic) {
      expected.push_back("end 1");
      expected.push_back(std::string("notify ParentClass ") + (exported ? "0" : "1") + " Hello Vek.7Q");
    }
  };
  off_t size = -1;
  switch (c.input) {
    // The missing-input message is expected even in Silent mode, and nothing follows it: no range
    // and no progress reset.
    case Input::kEmptyPath:
      EXPECT_EQ(outcome, ImportOutcome::kNoInput);
      expected.push_back("message exclamation [Message] There is not chosen input VRML file.");
      break;
    // No event is expected, not even in the automatic modes.
    case Input::kPoolLayoutFails:
      EXPECT_EQ(outcome, ImportOutcome::kPoolLayoutFailed);
      EXPECT_EQ(GetErrorState()->code, 27);
      EXPECT_FALSE(Exists(output, &size));
      break;
    case Input::kGood:
      EXPECT_EQ(outcome, ImportOutcome::kExported);
      expected = {"range", "last 0"};
      ending(true);
      ASSERT_TRUE(Exists(output, &size));
      EXPECT_GT(size, 0);
      break;
    case Input::kVrml1:
      EXPECT_EQ(outcome, ImportOutcome::kImportFailed);
      expected = {"range", "last 0"};
      failure("Cannot import " + input + ": VRML 1.X is not supported.");
      ending(false);
      // A failed import leaves an output file only in the silent modes; for VRML 1 that file is
      // empty.
      EXPECT_EQ(Exists(output, &size), silent);
      if (silent) {
        EXPECT_EQ(size, 0);
      }
      break;
    case Input::kLexerError:
      EXPECT_EQ(outcome, ImportOutcome::kImportFailed);
      expected = {"range", "last 0"};
      failure("Cannot import " + input + " (line 3): String parsing error.");
      ending(false);
      EXPECT_EQ(Exists(output, &size), silent);
      break;
    case Input::kFileBufferFails:
      EXPECT_EQ(outcome, ImportOutcome::kImportFailed);
      // This gives the same error code 27 as a failed pool layout, but the outcome here is
      // kImportFailed and the failure message is shown.
      EXPECT_EQ(GetErrorState()->code, 27);
      expected = {"range", "last 0"};
      failure("Cannot import " + input + ": Not enough memory is available to storage this file.");
      ending(false);
      EXPECT_EQ(Exists(output, &size), silent);
      break;
    case Input::kExportFails:
      EXPECT_EQ(outcome, ImportOutcome::kExportFailed);
      expected = {"range", "last 0"};
      // The output path is a directory, and the reason reported is "File not found."; whether a
      // file exists is not checked.
      failure("Cannot import " + input + ": File not found.");
      ending(false);
      break;
  }
  // Events are compared in order, so a reordered call fails the case.
  EXPECT_EQ(host.events, expected);

  // A second press, whatever the first one did, does nothing at all.
  RecordingHost again;
  // A fresh host is used so that any event it holds comes from this second call alone.
  EXPECT_EQ(RunImportCommand(&again, &profile, automatic, silent), ImportOutcome::kIgnored);
  EXPECT_TRUE(again.events.empty());
  EXPECT_EQ(again.progressCalls, 0u);
}

// Seven inputs in four modes give 28 combinations, and skipping the two automatic empty-path ones
// leaves 26. The names live in a static vector reserved for 28, so push_back never reallocates.
// That keeps the c_str pointers stored in the cases valid after the function returns.
std::vector<CommandCase> AllCases() {
  const struct { const char *name; Input input; } inputs[] = {
      {"Good", Input::kGood},         {"Vrml1", Input::kVrml1},
      {"LexerError", Input::kLexerError}, {"ExportFails", Input::kExportFails},
      {"PoolLayoutFails", Input::kPoolLayoutFails}, {"FileBufferFails", Input::kFileBufferFails},
      {"EmptyPath", Input::kEmptyPath}};
  const char *modes[] = {"Manual", "Automatic", "Silent", "SilentAutomatic"};
  static std::vector<std::string> names;
  std::vector<CommandCase> cases;
  names.reserve(28);
  for (const auto &in : inputs) {
    for (int m = 0; m < 4; ++m) {
      // Automatic mode always has an input path.
      if (in.input == Input::kEmptyPath && (m & kAutomatic) != 0) continue;
      names.push_back(std::string(in.name) + modes[m]);
      cases.push_back({names.back().c_str(), in.input, static_cast<Mode>(m)});
    }
  }
  return cases;
}

// Each test is named after its case, such as GoodSilentAutomatic.
INSTANTIATE_TEST_SUITE_P(Outcomes, ImportCommandTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<CommandCase> &p) { return p.param.name; });

// The last three characters are dropped and "vek7q" is appended, so the path grows by two
// characters. For example, "/d/scene.vrml" loses "rml" and becomes "/d/scene.vvek7q"; an input
// shorter than three characters loses all it has.
TEST(WrittenOutputPath, ReplacesExactlyThreeCharacters) {
  const struct { const char *import; const char *written; } cases[] = {
      {"/d/a.wrl", "/d/a.vek7q"}, {"/d/scene.vrml", "/d/scene.vvek7q"}, {"ab", "abvek7q"}, {"", "vek7q"}};
  for (const auto &c : cases) {
    char out[kPathCapacity];
    ASSERT_TRUE(DeriveWrittenOutputPath(out, c.import));
    EXPECT_STREQ(out, c.written);
  }
  // An input of kPathCapacity - 1 characters would need kPathCapacity + 1 characters plus a zero.
  std::string longest(kPathCapacity - 1, 'x');
  char out[kPathCapacity];
  EXPECT_FALSE(DeriveWrittenOutputPath(out, longest.c_str()));
  longest.resize(kPathCapacity - 3);  // two characters longer still fits
  EXPECT_TRUE(DeriveWrittenOutputPath(out, longest.c_str()));
}

// The header check and the load seen from the importer: the progress of phase 0 begins only once
// the file is open, and the text is the file's bytes as read, zero bytes included, then one zero.
class CallLog final : public ProgressSink {
public:
  // Holds each start and update as text with its numbers, in call order.
  std::vector<std::string> calls;
  void StartProgress(uint32_t total) override { calls.push_back("start " + std::to_string(total)); }
  void UpdateProgress(uint32_t phase, uint32_t value) override {
    calls.push_back("update " + std::to_string(phase) + " " + std::to_string(value));
  }
};

// Code 35 is shown as "String parsing error.". Its line number is printed as an unsigned 32-bit
// value across the whole range, so values above 2147483647 never come out negative.
TEST(ImportFailureMessage, LinesPast2To31ArePrintedAsTheyAre) {
  // The console driver and the dialog both format through this path; the lines are forged.
  StartProcessObjects();
  const struct {
    uint32_t line;
    const char *shown;
  } cases[] = {
      {0, "0"},
      {2147483647u, "2147483647"},
      {2147483648u, "2147483648"},
      {2147483650u, "2147483650"},
      {4294967295u, "4294967295"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    GetErrorState()->SetError(35, c.line);
    char message[512];
    // With true the line number goes in parentheses after the file name; with false it is left
    // out.
    FormatImportFailure(message, sizeof message, "scene.wrl", true);
    EXPECT_EQ(std::string(message),
              std::string("Cannot import scene.wrl (line ") + c.shown + "): String parsing error.");
    FormatImportFailure(message, sizeof message, "scene.wrl", false);
    EXPECT_EQ(std::string(message), "Cannot import scene.wrl: String parsing error.");
  }
  // Clears the forged error so later tests do not start with it.
  GetErrorState()->SetError(0, 0);
}

TEST(ImportDriver, LoadKeepsEveryByteReadAndEndsItWithZero) {
  StartProcessObjects();
  ASSERT_TRUE(PrepareMemoryPool());
  const std::string path = TempDir() + "/zeros.wrl";
  static const char kContent[] = "#VRML V2.0 utf8\n\0Shape\0{ }";
  // The string is built with an explicit length so the embedded zero bytes are kept; the literal's
  // own terminating zero is dropped.
  const std::string content(kContent, sizeof kContent - 1);
  WriteFile(path, content);
  ASSERT_TRUE(CopyPath(GetImportPath(), path.c_str()));
  CallLog log;
  const std::unique_ptr<CSceneConverter> importer = std::make_unique<CSceneConverter>();
  importer->progressSink = &log;
  // For this V2.0 header CheckHeader returns 2 and reports phase 0 as one step of one.
  EXPECT_EQ(importer->CheckHeader(), 2);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"start 1", "update 0 1"}));
  ASSERT_TRUE(importer->LoadFile());
  ASSERT_EQ(importer->textLength, content.size());
  // One byte past the text is read to check the zero that ends it.
  EXPECT_EQ(std::string(importer->text, content.size() + 1), content + std::string(1, '\0'));
  EXPECT_FALSE(GetErrorState()->HasError());
  EXPECT_EQ(log.calls.size(), 2u);  // the load reports no progress
}

TEST(ImportDriver, UnopenableFileGivesCode26WithoutLineOrProgress) {
  StartProcessObjects();
  ASSERT_TRUE(PrepareMemoryPool());
  ASSERT_TRUE(CopyPath(GetImportPath(), (TempDir() + "/missing.wrl").c_str()));
  CallLog log;
  const std::unique_ptr<CSceneConverter> importer = std::make_unique<CSceneConverter>();
  bool lineFlag = true;
  // lineFlag starts true so the test shows that Import clears it when the file cannot be opened.
  EXPECT_FALSE(importer->Import(&lineFlag, &log));
  EXPECT_FALSE(lineFlag);
  EXPECT_EQ(GetErrorState()->code, 26);
  EXPECT_EQ(GetErrorState()->line, 0u);
  // Phase 0 progress begins only once the file is open, so no call is expected.
  EXPECT_TRUE(log.calls.empty());
}

}  // namespace
