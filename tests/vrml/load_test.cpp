// The header check and the load refuse every path that names no regular file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "foundation/PathBuffers.h"
#include "tests/vrml/ReaderFixture.h"

namespace {

std::string TempDir() {
  char pattern[] = "/tmp/vek_load_XXXXXX";
  return mkdtemp(pattern);
}

// A directory, a FIFO without a writer (opening it for reading would wait for ever) and devices
// all give 26 "File not found", with no progress call and nothing read.
TEST(Load, OnlyARegularFileIsOpened) {
  const std::string dir = TempDir();
  const std::string folder = dir + "/folder.wrl";
  const std::string fifo = dir + "/fifo.wrl";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string &path : {folder, fifo, std::string("/dev/zero"), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    ReaderFixture reader;
    InitErrorState();
    ASSERT_TRUE(CopyPath(GetImportPath(), path.c_str()));
    bool lineFlag = true;
    EXPECT_FALSE(reader.importer->Import(&lineFlag, &reader.sink));
    EXPECT_FALSE(lineFlag);
    EXPECT_EQ(reader.Code(), kMsgFileNotFound);
    EXPECT_EQ(reader.Line(), 0u);
    EXPECT_TRUE(reader.sink.starts.empty());
    EXPECT_FALSE(reader.importer->LoadFile());
    EXPECT_EQ(reader.Code(), kMsgFileNotFound);
  }
  rmdir(folder.c_str());
  unlink(fifo.c_str());
  rmdir(dir.c_str());
}

// A regular file passes both checks, also through a symbolic link.
TEST(Load, RegularFileAndALinkToItAreRead) {
  const std::string dir = TempDir();
  const std::string path = dir + "/scene.wrl";
  const std::string link = dir + "/link.wrl";
  std::ofstream(path, std::ios::binary) << "#VRML V2.0 utf8\nGroup { }\n";
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  for (const std::string &name : {path, link}) {
    SCOPED_TRACE(name);
    ReaderFixture reader;
    InitErrorState();
    ASSERT_TRUE(CopyPath(GetImportPath(), name.c_str()));
    EXPECT_EQ(reader.importer->CheckHeader(), 2);
    ASSERT_TRUE(reader.importer->LoadFile());
    EXPECT_EQ(reader.importer->textLength, 26u);
  }
  unlink(link.c_str());
  unlink(path.c_str());
  rmdir(dir.c_str());
}

}  // namespace
