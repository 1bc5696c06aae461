// The console driver seen from a script: header verdicts, messages, exit status, silent runs.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ConsoleRun.h"

namespace {

std::string TempDir() {
  char pattern[] = "/tmp/vek_console_XXXXXX";
  return mkdtemp(pattern);
}

std::string WriteScene(const std::string &dir, const std::string &name, const std::string &text) {
  const std::string path = dir + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

struct HeaderCase {
  const char *name;
  std::string text;
  const char *refusal;  // the message text, or null when the header is accepted
};

TEST(ConsoleDriver, HeaderVerdicts) {
  const std::string pad96(96 - 1, ' ');
  const HeaderCase cases[] = {
      {"v2", "#VRML V2.0 utf8\n", nullptr},
      {"v1", "#VRML V1.0 ascii\n", "VRML 1.X is not supported"},
      {"v1then2", "#VRML V1.0 V2.0\n", nullptr},
      {"empty", "", "VRML head not found"},
      {"novrml", "#X3D V3.0 utf8\n", "VRML head not found"},
      {"neither", "#VRML draft\n", "VRML head not found"},
      {"v2before", "V2 #VRML\n", "VRML head not found"},
      {"zerobefore", std::string("#\0VRML V2.0\n", 12), "VRML head not found"},
      {"past100", "#" + pad96 + "VRMLV2", "VRML head not found"},
      {"near100", "#" + std::string(96 - 4, ' ') + "VRMLV2", nullptr},
  };
  const std::string dir = TempDir();
  for (const HeaderCase &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteScene(dir, std::string(c.name) + ".wrl", c.text);
    const RunResult r = RunConverter("-q " + path);
    if (c.refusal != nullptr) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "vek7q-convert: Cannot import " + path + ": " + c.refusal + ".\n");
    } else {
      EXPECT_EQ(r.err.find("VRML head"), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("1.X"), std::string::npos) << r.err;
    }
  }
}

TEST(ConsoleDriver, MissingFileAndUsage) {
  const RunResult missing = RunConverter("-q /nonexistent/dir/scene.wrl");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "vek7q-convert: Cannot import /nonexistent/dir/scene.wrl: File not found.\n");
  EXPECT_EQ(RunConverter("").status, 2);
  EXPECT_EQ(RunConverter("-x a.wrl").status, 2);
  EXPECT_EQ(RunConverter("a.wrl b.wrl").status, 2);
}

TEST(ConsoleDriver, SilentRunLeavesAnEmptyFileAndNoMessage) {
  const std::string dir = TempDir();
  const std::string path = WriteScene(dir, "old.wrl", "#VRML V1.0 ascii\n");
  const RunResult r = RunConverter("-s " + path);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  struct stat entry;
  ASSERT_EQ(stat((dir + "/old.vek7q").c_str(), &entry), 0);
  EXPECT_EQ(entry.st_size, 0);
}

TEST(ConsoleDriver, LexerErrorCarriesItsLine) {
  const std::string dir = TempDir();
  const std::string path = WriteScene(dir, "bad.wrl", "#VRML V2.0 utf8\n\nWorldInfo { info \"open\n\n");
  const RunResult r = RunConverter("-q " + path);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vek7q-convert: Cannot import " + path + " (line 5): String parsing error.\n");
}

// A grid of quads whose ".vek7q" file is far larger than the file-size limit below.
std::string GridScene(int n) {
  std::string text = "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate { point [\n";
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) text += std::to_string(x) + " " + std::to_string(y) + " 0,\n";
  }
  text += "] } coordIndex [\n";
  for (int y = 0; y + 1 < n; ++y) {
    for (int x = 0; x + 1 < n; ++x) {
      const int a = y * n + x;
      text += std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + n + 1) + " " +
              std::to_string(a + n) + " -1,\n";
    }
  }
  return text + "] } }\n";
}

// Under a file-size limit the write fails (EFBIG) instead of the signal ending the process: the
// export failure is reported as any failed write, and a silent run leaves its empty file.
TEST(ConsoleDriver, FileSizeLimitIsAFailedExport) {
  const std::string dir = TempDir();
  const std::string path = WriteScene(dir, "grid.wrl", GridScene(40));
  const std::string output = dir + "/grid.vek7q";
  const std::string limit = "ulimit -f 8; ";  // 4 or 8 KiB, as the shell counts blocks
  ASSERT_EQ(RunConverter("-q " + path).status, 0);
  struct stat entry;
  ASSERT_EQ(stat(output.c_str(), &entry), 0);
  ASSERT_GT(entry.st_size, 64 * 1024);

  const RunResult shown = RunConverter("-q " + path, limit);
  EXPECT_EQ(shown.status, 1);
  EXPECT_EQ(shown.err, "vek7q-convert: Cannot import " + path + ": File not found.\n");

  const RunResult silent = RunConverter("-s " + path, limit);
  EXPECT_EQ(silent.status, 1);
  EXPECT_EQ(silent.err, "");
  ASSERT_EQ(stat(output.c_str(), &entry), 0);
  EXPECT_EQ(entry.st_size, 0);
}

// The file size is taken whole: a file of 4 GiB or more is refused, never read in part. The
// file is sparse, and its first bytes alone would convert.
TEST(ConsoleDriver, FileOfFourGibibytesIsRefused) {
  const std::string dir = TempDir();
  const std::string scene =
      "#VRML V2.0 utf8\n"
      "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
      "  coordIndex [ 0 1 2 -1 ] } }\n";
  const std::string path = WriteScene(dir, "huge.wrl", scene);
  ASSERT_EQ(truncate(path.c_str(), (off_t{1} << 32) + static_cast<off_t>(scene.size())), 0);
  const RunResult r = RunConverter("-q " + path);
  unlink(path.c_str());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vek7q-convert: Cannot import " + path +
                       ": Not enough memory is available to storage this file.\n");
  struct stat entry;
  EXPECT_NE(stat((dir + "/huge.vek7q").c_str(), &entry), 0);
}

// Only a regular file (or a link to one) is written. Anything else at the output path fails at
// once, in a normal and in a silent run alike, and is left as it was; the FIFO has no reader, so
// an open that waited for one would never end (the timeout turns such a hang into a failure).
TEST(ConsoleDriver, OutputPathThatIsNoRegularFileFailsAtOnce) {
  struct OutputCase {
    const char *name;
    int (*make)(const std::string &output, const std::string &dir);
    bool written;
  };
  const OutputCase cases[] = {
      {"fifo", [](const std::string &o, const std::string &) { return mkfifo(o.c_str(), 0600); },
       false},
      {"directory", [](const std::string &o, const std::string &) { return mkdir(o.c_str(), 0700); },
       false},
      {"device", [](const std::string &o, const std::string &) { return symlink("/dev/null", o.c_str()); },
       false},
      {"link", [](const std::string &o, const std::string &d) {
         std::ofstream(d + "/target") << "old";
         return symlink((d + "/target").c_str(), o.c_str());
       },
       true},
  };
  const std::string scene =
      "#VRML V2.0 utf8\n"
      "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
      "  coordIndex [ 0 1 2 -1 ] } }\n";
  for (const OutputCase &c : cases) {
    for (const char *flag : {"-q", "-s"}) {
      SCOPED_TRACE(std::string(c.name) + " " + flag);
      const std::string dir = TempDir();
      const std::string path = WriteScene(dir, "scene.wrl", scene);
      const std::string output = dir + "/scene.vek7q";
      ASSERT_EQ(c.make(output, dir), 0);
      struct stat before;
      ASSERT_EQ(lstat(output.c_str(), &before), 0);
      const RunResult r = RunConverter(std::string(flag) + " " + path, "timeout 10 ");
      struct stat after;
      ASSERT_EQ(lstat(output.c_str(), &after), 0);
      EXPECT_EQ(after.st_mode, before.st_mode);
      if (c.written) {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        ASSERT_EQ(stat(output.c_str(), &after), 0);
        EXPECT_GT(after.st_size, 3);
        continue;
      }
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, flag[1] == 's' ? ""
                                      : "vek7q-convert: Cannot import " + path + ": File not found.\n");
    }
  }
}

}  // namespace
