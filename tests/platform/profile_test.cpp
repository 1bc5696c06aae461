/*
 * FindProfileValue looks up a name in INI-style text held in memory. GetProfileString does the
 * same on a file whose path SetProfileLocation builds from an absolute XDG_CONFIG_HOME, or else
 * from $HOME/.config, plus a directory and a file name with ".ini" added. A lookup that finds
 * nothing returns false and leaves an empty string, and so does a path that cannot be built or
 * read. The fixture gives each file test its own temporary root and removes it afterwards.
 */
#include "platform/Profile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

// One lookup: the trace label, the profile text, the section and name asked for, whether a value
// is found, and the expected output.
struct LookupCase {
  const char *label;
  std::string text;
  const char *section;
  const char *name;
  bool found;
  const char *value;
};

// Section and name match without regard to case, and blanks around them and the value are trimmed.
// A byte-order mark and CR are dropped, and the first match in any section of that name wins.
// Lines beginning with ; or # are comments, while a later ; stays in the value. Lines without =
// and names that only share a prefix are skipped, and an unclosed header leaves the current
// section unchanged.
const LookupCase kLookupCases[] = {
    {"plain", "[Processes]\nImpFile=/m/a.wrl\n", "Processes", "ImpFile", true, "/m/a.wrl"},
    {"names ignore case", "[processes]\nIMPFILE=x\n", "Processes", "ImpFile", true, "x"},
    {"blanks trimmed", "  [ Processes ]  \n\t ImpFile \t=  /m/a b.wrl \t\n", "Processes", "ImpFile", true,
     "/m/a b.wrl"},
    {"crlf and bom", "\xEF\xBB\xBF[Settings]\r\nModelsPath=/models\r\n", "Settings", "ModelsPath", true,
     "/models"},
    {"first match wins", "[P]\nk=1\nk=2\n[P]\nk=3\n", "P", "k", true, "1"},
    {"later section of the same name", "[P]\na=1\n[Q]\nk=2\n[p]\nk=3\n", "P", "k", true, "3"},
    {"other section", "[Settings]\nImpFile=x\n[Processes]\n", "Processes", "ImpFile", false, ""},
    {"before any section", "ImpFile=x\n[Processes]\n", "Processes", "ImpFile", false, ""},
    {"comments", "[P]\n;k=1\n  # k=2\nk=3 ; kept\n", "P", "k", true, "3 ; kept"},
    {"empty value", "[P]\nk=\nk=2\n", "P", "k", true, ""},
    {"equals in value", "[P]\nk = a=b\n", "P", "k", true, "a=b"},
    {"no equals sign", "[P]\nk\nk=2\n", "P", "k", true, "2"},
    {"unclosed header ignored", "[P]\n[Q\nk=1\n", "P", "k", true, "1"},
    {"prefix of a name", "[P]\nkey=1\nke=2\n", "P", "k", false, ""},
    {"last line without newline", "[P]\nk=end", "P", "k", true, "end"},
    {"empty text", "", "P", "k", false, ""},
};

TEST(ProfileLookup, Rules) {
  for (const LookupCase &c : kLookupCases) {
    SCOPED_TRACE(c.label);
    // Starting from "junk" shows that the output is always written, and emptied when nothing is
    // found.
    char out[64] = "junk";
    EXPECT_EQ(FindProfileValue(c.text.data(), c.text.size(), c.section, c.name, out, sizeof out), c.found);
    EXPECT_STREQ(out, c.value);
  }
}

// A value needing nine bytes with its zero does not fit in eight. The lookup then fails and leaves
// an empty string rather than a cut-off value.
TEST(ProfileLookup, ValueThatDoesNotFitReadsAsEmpty) {
  const std::string text = "[P]\nk=12345678\n";
  char out[8] = "junk";
  EXPECT_FALSE(FindProfileValue(text.data(), text.size(), "P", "k", out, sizeof out));
  EXPECT_STREQ(out, "");
  char fits[9];
  EXPECT_TRUE(FindProfileValue(text.data(), text.size(), "P", "k", fits, sizeof fits));
  EXPECT_STREQ(fits, "12345678");
}

TEST(ProfileLookup, StopsAtTheGivenLength) {
  const std::string text = "[P]\nk=abcdef";
  char out[16];
  // The length hides the last three bytes, so the value read is "abc" even though the text goes
  // on.
  EXPECT_TRUE(FindProfileValue(text.data(), text.size() - 3, "P", "k", out, sizeof out));
  EXPECT_STREQ(out, "abc");
}

class ProfileFile : public testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/profile_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
  }
  // The temporary root is removed along with whatever the test left in it.
  void TearDown() override { std::system(("rm -rf '" + root + "'").c_str()); }
  void Write(const std::string &path, const std::string &text) {
    // Parent directories are made first so any profile path can be written.
    std::system(("mkdir -p \"$(dirname '" + path + "')\"").c_str());
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string root;
};

TEST_F(ProfileFile, LivesUnderXdgConfigHome) {
  setenv("XDG_CONFIG_HOME", (root + "/cfg").c_str(), 1);
  setenv("HOME", (root + "/home").c_str(), 1);
  // The first argument names the directory under the config root, and the second names the file,
  // to which ".ini" is added.
  ASSERT_TRUE(SetProfileLocation("Vek.7Q", "Vek.7Q Trellune"));
  EXPECT_EQ(std::string(GetProfilePath()), root + "/cfg/Vek.7Q/Vek.7Q Trellune.ini");
  Write(GetProfilePath(), "[Processes]\nvek7Q=ParentClass\n");
  char out[kProfilePathCapacity];
  EXPECT_TRUE(GetProfileString("Processes", "vek7Q", out, sizeof out));
  EXPECT_STREQ(out, "ParentClass");
}

// Only an absolute XDG_CONFIG_HOME is used; an empty or relative one falls back to $HOME/.config.
TEST_F(ProfileFile, UnusableXdgConfigHomeFallsBackToHome) {
  const char *const unusable[] = {"", "cfg", "./cfg", "../cfg", "~/cfg"};
  setenv("HOME", (root + "/home").c_str(), 1);
  for (const char *config : unusable) {
    SCOPED_TRACE(config);
    setenv("XDG_CONFIG_HOME", config, 1);
    ASSERT_TRUE(SetProfileLocation("Vek.7Q", "Vek.7Q Trellune"));
    EXPECT_EQ(std::string(GetProfilePath()), root + "/home/.config/Vek.7Q/Vek.7Q Trellune.ini");
  }
  // A relative XDG_CONFIG_HOME with no HOME leaves no usable root, so there is no location and the
  // path is empty.
  setenv("XDG_CONFIG_HOME", "cfg", 1);
  unsetenv("HOME");
  EXPECT_FALSE(SetProfileLocation("Vek.7Q", "Vek.7Q Trellune"));
  EXPECT_STREQ(GetProfilePath(), "");
}

TEST_F(ProfileFile, MissingFileOrRootReadsAsEmpty) {
  setenv("XDG_CONFIG_HOME", (root + "/nowhere").c_str(), 1);
  ASSERT_TRUE(SetProfileLocation("Vek.7Q", "Vek.7Q Trellune"));
  char out[16] = "junk";
  EXPECT_FALSE(GetProfileString("Processes", "ImpFile", out, sizeof out));
  EXPECT_STREQ(out, "");

  // With neither variable set no path can be built, and a lookup reads as empty too.
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  EXPECT_FALSE(SetProfileLocation("Vek.7Q", "Vek.7Q Trellune"));
  EXPECT_STREQ(GetProfilePath(), "");
  strcpy(out, "junk");
  EXPECT_FALSE(GetProfileString("Processes", "ImpFile", out, sizeof out));
  EXPECT_STREQ(out, "");
}

TEST_F(ProfileFile, DirectoryInPlaceOfTheFileReadsAsEmpty) {
  setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  ASSERT_TRUE(SetProfileLocation("Vek.7Q", "Vek.7Q Trellune"));
  // A directory stands where the file should be; the lookup returns false with an empty output.
  std::system(("mkdir -p '" + std::string(GetProfilePath()) + "'").c_str());
  char out[16] = "junk";
  EXPECT_FALSE(GetProfileString("Processes", "ImpFile", out, sizeof out));
  EXPECT_STREQ(out, "");
}

// A FIFO at the profile path has no writer: opening it for a blocking read would wait for ever.
// The alarm ends the test process if the read waits.
TEST_F(ProfileFile, FifoInPlaceOfTheFileReadsAsEmptyAtOnce) {
  setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  ASSERT_TRUE(SetProfileLocation("Vek.7Q", "Vek.7Q Trellune"));
  std::system(("mkdir -p '" + root + "/Vek.7Q'").c_str());
  ASSERT_EQ(mkfifo(GetProfilePath(), 0600), 0);
  // alarm(0) cancels the alarm once the lookup has returned.
  alarm(20);
  char out[16] = "junk";
  EXPECT_FALSE(GetProfileString("Processes", "ImpFile", out, sizeof out));
  alarm(0);
  EXPECT_STREQ(out, "");
}

TEST(ProfilePath, TooLongRootNamesNoProfile) {
  // A root longer than the path capacity cannot form a profile path, so setting the location fails
  // and the path stays empty.
  setenv("XDG_CONFIG_HOME", ("/" + std::string(kProfilePathCapacity, 'a')).c_str(), 1);
  EXPECT_FALSE(SetProfileLocation("Vek.7Q", "Vek.7Q Trellune"));
  EXPECT_STREQ(GetProfilePath(), "");
}

}  // namespace
