// DOS file search in a scratch directory: 8.3 names only, matched without
// regard to case, in name order, normal files only unless asked.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/dos/dir.h"
#include "pc/machine/machine.h"

namespace {

// Every test runs in a new temporary directory that SetUp makes the working directory, so the
// files it creates by bare name and the patterns it searches meet there. make() writes a file of
// the given size, and find() runs findfirst and then findnext on one ffblk until a nonzero result,
// keeping the names in the order they came. That block carries the search from call to call.
// TearDown goes back to the old directory before it deletes the scratch one.
class DirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_cwd_ = cwd;
    // mkdtemp writes the chosen name over the six X's in place, so dir_ may be set only after the
    // call.
    std::string tmpl = ::testing::TempDir() + "dirtestXXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
    std::filesystem::remove_all(dir_);
  }
  static void make(const std::string& name, std::size_t bytes = 0) {
    std::ofstream(name) << std::string(bytes, 'x');
  }
  static std::vector<std::string> find(const char* pattern, int attrib = 0) {
    std::vector<std::string> names;
    pc::ffblk f;
    for (int r = pc::findfirst(pattern, &f, attrib); r == 0; r = pc::findnext(&f))
      names.push_back(f.ff_name);
    return names;
  }

  pc::Machine m;
  pc::CurrentMachine cm{m};

 private:
  std::string old_cwd_, dir_;
};

using Names = std::vector<std::string>;

TEST_F(DirTest, PatternsMatch83NamesWithoutRegardToCaseInNameOrder) {
  for (const char* name :
       {"run1.snv", "B.SNV", "a.Snv", "RUN2.SNV", "run.snv", "c.txt", "README", "longname1.snv",
        "x.snvx", "two.dots.snv", ".hidden.snv", "with space.snv", "plus+.snv", "trail."})
    make(name);
  // A directory whose name fits the pattern: it must stay out of a search with attribute 0 and
  // appear only with FA_DIREC.
  ASSERT_EQ(mkdir("dir.snv", 0755), 0);
  struct Case {
    const char* pattern;
    Names found;
  };
  // In the expected order '.' sorts before '1', which puts run.snv ahead of run1.snv.
  const Case cases[] = {
      {"*.snv", {"a.Snv", "B.SNV", "run.snv", "run1.snv", "RUN2.SNV"}},
      {"*.SNV", {"a.Snv", "B.SNV", "run.snv", "run1.snv", "RUN2.SNV"}},
      // A '?' also matches the end of the name, as on DOS.
      {"RUN?.SNV", {"run.snv", "run1.snv", "RUN2.SNV"}},
      {"run*.*", {"run.snv", "run1.snv", "RUN2.SNV"}},
      {"*.*", {"a.Snv", "B.SNV", "c.txt", "README", "run.snv", "run1.snv", "RUN2.SNV"}},
      {"*", {"README"}},
      {"b.snv", {"B.SNV"}},
      {"*.pcx", {}},
      {"./*.snv", {}},
      {"longname1.snv", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(find(c.pattern), c.found) << c.pattern;
  EXPECT_EQ(find("*.snv", pc::FA_DIREC),
            (Names{"a.Snv", "B.SNV", "dir.snv", "run.snv", "run1.snv", "RUN2.SNV"}));
}

TEST_F(DirTest, NoMatchIsMinusOneWithEnoent) {
  make("a.txt");
  pc::ffblk f;
  errno = 0;
  EXPECT_EQ(pc::findfirst("*.snv", &f, 0), -1);
  EXPECT_EQ(errno, ENOENT);
  ASSERT_EQ(pc::findfirst("*.txt", &f, 0), 0);
  EXPECT_EQ(pc::findnext(&f), -1);
  EXPECT_EQ(pc::findnext(&f), -1) << "and stays at the end";
  // A zeroed block that no findfirst has filled must give -1 as well.
  pc::ffblk blank{};
  EXPECT_EQ(pc::findnext(&blank), -1) << "no search in it";
}

TEST_F(DirTest, TheBlockTellsSizeDateTimeAndAttributes) {
  make("RUN1.SNV", 7012);
  std::tm t{};
  t.tm_year = 1999 - 1900;
  // tm_mon counts from 0, so 8 is September and comes back as month 9.
  t.tm_mon = 8;
  t.tm_mday = 21;
  t.tm_hour = 13;
  t.tm_min = 45;
  t.tm_sec = 30;
  // With -1 mktime works out daylight saving itself, so 13:45 stays 13:45 local time.
  t.tm_isdst = -1;
  const utimbuf times{std::mktime(&t), std::mktime(&t)};
  ASSERT_EQ(utime("RUN1.SNV", &times), 0);
  make("old.snv");
  const utimbuf early{0, 0};
  ASSERT_EQ(utime("old.snv", &early), 0);
  ASSERT_EQ(chmod("old.snv", 0444), 0);

  pc::ffblk f;
  ASSERT_EQ(pc::findfirst("*.snv", &f, 0), 0);
  EXPECT_STREQ(f.ff_name, "old.snv");
  EXPECT_EQ(f.ff_attrib, pc::FA_ARCH | pc::FA_RDONLY);
  EXPECT_EQ(f.ff_fdate, (0 << 9) | (1 << 5) | 1) << "before 1980: its first day";
  ASSERT_EQ(pc::findnext(&f), 0);
  EXPECT_STREQ(f.ff_name, "RUN1.SNV");
  EXPECT_EQ(f.ff_fsize, 7012);
  EXPECT_EQ(f.ff_attrib, pc::FA_ARCH);
  // The year is counted from 1980: 1999 gives 19.
  EXPECT_EQ(f.ff_fdate, (19 << 9) | (9 << 5) | 21);
  // Seconds are kept in units of two, so 30 is stored as 15.
  EXPECT_EQ(f.ff_ftime, (13 << 11) | (45 << 5) | 15);
}

TEST_F(DirTest, FilesComingAndGoingBetweenCallsAreSeenSafely) {
  make("a.snv");
  make("c.snv");
  pc::ffblk f;
  ASSERT_EQ(pc::findfirst("*.snv", &f, 0), 0);
  EXPECT_STREQ(f.ff_name, "a.snv");
  // Both changes fall between two calls of one search: the new b.snv must be found and the deleted
  // c.snv must not.
  make("b.snv");
  ASSERT_EQ(unlink("c.snv"), 0);
  ASSERT_EQ(pc::findnext(&f), 0);
  EXPECT_STREQ(f.ff_name, "b.snv");
  EXPECT_EQ(pc::findnext(&f), -1);
}

}  // namespace
