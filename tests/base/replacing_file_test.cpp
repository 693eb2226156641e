// The one writer of files that replace what a name held: what it leaves
// under the name and beside it when writers race, the disk fills, or the
// name is taken by something that is no plain file.
#include "base/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

class ReplacingFile : public ::testing::Test {
 protected:
  ReplacingFile() {
    std::string name = (fs::temp_directory_path() / "sonovia-replace-XXXXXX").string();
    dir_ = mkdtemp(name.data());
  }
  ~ReplacingFile() override {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    fs::remove_all(dir_);
  }

  std::string file(const std::string& name) const { return dir_ + "/" + name; }
  void put(const std::string& name, const std::string& text) const {
    std::ofstream(file(name), std::ios::binary) << text;
  }
  std::string text(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::set<std::string> names() const {
    std::set<std::string> all;
    for (const auto& e : fs::directory_iterator(dir_)) all.insert(e.path().filename().string());
    return all;
  }
  static void write(base::ReplacingFile& f, const std::string& text) {
    ASSERT_EQ(::write(f.fd(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  bool mount_small_disk(std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    return mounted_;
  }

  std::string dir_;
  bool mounted_ = false;
};

// Two programs saving one name at once: the last whole file wins, never a
// file mixed from both, and nothing is left beside it.
TEST_F(ReplacingFile, RacingWritersLeaveTheLastWholeFile) {
  put("m.snv", "old");
  base::ReplacingFile first(file("m.snv")), second(file("m.snv"));
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(second.ok()) << second.error();
  write(first, "first-part-");
  write(second, "SECOND-WHOLE");
  write(first, "first-end");
  EXPECT_EQ(text("m.snv"), "old") << "nothing shows before a publish";
  EXPECT_EQ(second.publish(), "");
  EXPECT_EQ(first.publish(), "");
  EXPECT_EQ(first.close(), "");
  EXPECT_EQ(second.close(), "");
  EXPECT_EQ(text("m.snv"), "first-part-first-end");
  EXPECT_EQ(names(), (std::set<std::string>{"m.snv"}));
}

TEST_F(ReplacingFile, PermissionsOfTheOldFileAreKeptAndNewOnesFollowTheUmask) {
  put("private", "x");
  ::chmod(file("private").c_str(), 0600);
  put("shared", "x");
  ::chmod(file("shared").c_str(), 0664);
  const mode_t mask = ::umask(027);
  for (const char* name : {"private", "shared", "new"})
    EXPECT_EQ(base::replace_file(file(name), std::span<const unsigned char>()), "") << name;
  ::umask(mask);
  auto mode = [&](const char* name) {
    struct stat st {};
    ::stat(file(name).c_str(), &st);
    return st.st_mode & 07777;
  };
  EXPECT_EQ(mode("private"), 0600u);
  EXPECT_EQ(mode("shared"), 0664u);
  EXPECT_EQ(mode("new"), 0640u);
}

// New contents never inherit the right to run as the file's owner or group.
TEST_F(ReplacingFile, SetUserAndGroupIdBitsAreDropped) {
  for (const mode_t bits : {04755, 02755, 06750}) {
    SCOPED_TRACE(bits);
    put("tool", "x");
    ASSERT_EQ(::chmod(file("tool").c_str(), bits), 0);
    EXPECT_EQ(base::replace_file(file("tool"), std::span<const unsigned char>()), "");
    struct stat st {};
    ::stat(file("tool").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, bits & 0777u);
  }
}

// A writer killed before its publish leaves its temporary; the next writer
// of that name removes it, but never a live writer's, nor another name's.
TEST_F(ReplacingFile, TheNextWriterRemovesAKilledWritersTemporary) {
  base::ReplacingFile live(file("m.snv"));
  ASSERT_TRUE(live.ok()) << live.error();
  write(live, "live");
  std::set<std::string> kept = names();
  put(".m.snv.AbC123", "killed writer's");
  put(".m.snv.short", "no temporary's name");
  put(".other.snv.AbC123", "another name's");
  EXPECT_EQ(base::replace_file(file("m.snv"), std::span<const unsigned char>()), "");
  kept.insert({".m.snv.short", ".other.snv.AbC123", "m.snv"});
  EXPECT_EQ(names(), kept) << "only the killed writer's temporary is gone";
  EXPECT_EQ(live.publish(), "");
  EXPECT_EQ(live.close(), "");
  EXPECT_EQ(text("m.snv"), "live");
}

// What is not a plain file the user may write is refused at once, before
// anything is made, and is left as it was: no open blocks on a FIFO.
TEST_F(ReplacingFile, NamesThatAreNoWritablePlainFileAreRefused) {
  put("target", "kept");
  put("read-only", "kept");
  ::chmod(file("read-only").c_str(), 0444);
  ASSERT_EQ(::mkfifo(file("fifo").c_str(), 0644), 0);
  fs::create_directory(file("dir"));
  fs::create_symlink("target", file("link"));
  for (const char* name : {"read-only", "fifo", "dir", "link"}) {
    SCOPED_TRACE(name);
    base::ReplacingFile f(file(name));
    EXPECT_FALSE(f.ok());
    EXPECT_NE(f.error().find(name), std::string::npos) << f.error();
    EXPECT_EQ(f.fd(), -1);
    EXPECT_NE(f.publish(), "");
  }
  EXPECT_EQ(text("target"), "kept");
  EXPECT_EQ(text("read-only"), "kept");
  EXPECT_EQ(names(), (std::set<std::string>{"target", "read-only", "fifo", "dir", "link"}));
}

TEST_F(ReplacingFile, AnUnpublishedFileLeavesNothing) {
  put("m", "old");
  {
    base::ReplacingFile f(file("m"));
    write(f, "half");
  }
  EXPECT_EQ(text("m"), "old");
  EXPECT_EQ(names(), (std::set<std::string>{"m"}));
}

// A name that must be new is never one that exists, whoever made it in the
// meantime; the same written file goes on to the next name.
TEST_F(ReplacingFile, NewNamesNeverReplaceAFile) {
  put("page-2.png", "someone else's");
  base::ReplacingFile f(file("page-2.png"));
  write(f, "page");
  bool taken = false;
  EXPECT_EQ(f.publish_new(file("page-2.png"), &taken), "");
  EXPECT_TRUE(taken);
  EXPECT_EQ(f.publish_new(file("page-3.png"), &taken), "");
  EXPECT_FALSE(taken);
  EXPECT_EQ(f.close(), "");
  EXPECT_EQ(text("page-2.png"), "someone else's");
  EXPECT_EQ(text("page-3.png"), "page");
  EXPECT_EQ(names(), (std::set<std::string>{"page-2.png", "page-3.png"}));
}

TEST_F(ReplacingFile, AFullDiskKeepsTheOldFileAndLeavesNothingBeside) {
  if (!mount_small_disk(16 * 1024)) GTEST_SKIP() << "a small tmpfs needs root to mount";
  put("m", "old");
  const std::string big(64 * 1024, 'x');
  const std::string error = base::replace_file(
      file("m"), {reinterpret_cast<const unsigned char*>(big.data()), big.size()});
  EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
  EXPECT_EQ(text("m"), "old");
  EXPECT_EQ(names(), (std::set<std::string>{"m"}));
}

}  // namespace
