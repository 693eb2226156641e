// The one reader of files the user names: what it takes and what it refuses
// before reading (a FIFO, a directory, a device, a file over the limit), and
// the limit on a stream that has no size to judge first.
#include "base/readable_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kLimit = 1000;

class ReadableFile : public ::testing::Test {
 protected:
  ReadableFile() {
    std::string name = (fs::temp_directory_path() / "sonovia-read-XXXXXX").string();
    dir_ = mkdtemp(name.data());
    // A reader that blocks on the FIFO would hang the run: a SIGALRM ends
    // it instead.
    alarm(60);
  }
  ~ReadableFile() override {
    alarm(0);
    fs::remove_all(dir_);
  }

  std::string file(const std::string& name) const { return dir_ + "/" + name; }
  std::string put(const std::string& name, const std::string& text) const {
    std::ofstream(file(name), std::ios::binary) << text;
    return file(name);
  }
  // A file of `size` bytes that holds no data blocks: reading it would
  // take its whole size, stat does not.
  std::string sparse(const std::string& name, std::uint64_t size) const {
    const int fd = ::open(file(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
    return file(name);
  }

  std::string dir_;
};

TEST_F(ReadableFile, TakesARegularFileUpToTheLimitAndRefusesTheRestUnread) {
  ASSERT_EQ(::mkfifo(file("fifo").c_str(), 0644), 0);
  fs::create_directory(file("dir"));
  const struct {
    std::string path;
    std::string text, error;
  } cases[] = {
      {put("small", "20 1\n"), "20 1\n", ""},
      {put("empty", ""), "", ""},
      {put("at the limit", std::string(kLimit, 'x')), std::string(kLimit, 'x'), ""},
      {put("one over", std::string(kLimit + 1, 'x')), "", "larger than 1000 bytes"},
      {sparse("4 GiB", std::uint64_t(4) << 30), "", "larger than 1000 bytes"},
      {file("fifo"), "", "not a regular file"},
      {file("dir"), "", "not a regular file"},
      {"/dev/zero", "", "not a regular file"},
      {file("none"), "", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string text = "untouched";
    EXPECT_EQ(base::read_file(c.path, kLimit, &text), c.error);
    EXPECT_EQ(text, c.error.empty() ? c.text : "untouched");
  }
}

TEST_F(ReadableFile, ReadsAtAnOffsetAndTellsAFileCutShortSinceItWasOpened) {
  const std::string path = put("f", "0123456789");
  base::ReadableFile f(path, kLimit);
  ASSERT_TRUE(f.ok()) << f.error();
  EXPECT_EQ(f.size(), 10u);
  std::uint8_t got[4];
  ASSERT_TRUE(f.read_at(3, got));
  EXPECT_EQ(std::string(got, got + 4), "3456");
  fs::resize_file(path, 5);
  EXPECT_FALSE(f.read_at(3, got));
  EXPECT_EQ(f.error(), "cut short while it was read");
}

// A script may come through a pipe, a FIFO or a device: read to its end, up
// to the limit; a regular file is judged by its size first, as read_file
// judges it, and a directory is refused.
TEST_F(ReadableFile, ReadWholeTakesWhatIsNoDirectoryUpToTheLimit) {
  fs::create_directory(file("dir"));
  int small[2], large[2];
  ASSERT_EQ(::pipe(small), 0);
  ASSERT_EQ(::pipe(large), 0);
  ASSERT_EQ(::write(small[1], "wait 5\n", 7), 7);
  const std::string over(kLimit + 1, 'x');
  ASSERT_EQ(::write(large[1], over.data(), over.size()), static_cast<ssize_t>(over.size()));
  ::close(small[1]);
  ::close(large[1]);
  auto fd_path = [](int fd) { return "/proc/self/fd/" + std::to_string(fd); };
  const struct {
    std::string path;
    std::string text, error;
  } cases[] = {
      {put("small", "20 1\n"), "20 1\n", ""},
      {put("one over", over), "", "larger than 1000 bytes"},
      {sparse("4 GiB", std::uint64_t(4) << 30), "", "larger than 1000 bytes"},
      {fd_path(small[0]), "wait 5\n", ""},
      {fd_path(large[0]), "", "larger than 1000 bytes"},
      {"/dev/null", "", ""},
      {"/dev/zero", "", "larger than 1000 bytes"},
      {file("dir"), "", "a directory"},
      {file("none"), "", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string text = "untouched";
    int waits = 0;
    EXPECT_EQ(base::read_whole(c.path, kLimit, &text, [&] { ++waits; }), c.error);
    EXPECT_EQ(text, c.error.empty() ? c.text : "untouched");
    EXPECT_EQ(waits, 0) << "nothing here waits for a writer";
  }
  ::close(small[0]);
  ::close(large[0]);
}

// A FIFO that nothing writes to yet is said to be waited for, once, and the
// read takes what its writer then gives; a writer that gives nothing leaves
// it empty.
TEST_F(ReadableFile, ReadWholeWaitsForAFifosWriter) {
  ASSERT_EQ(::mkfifo(file("fifo").c_str(), 0644), 0);
  for (const std::string& sent : {std::string("shot a.png\n"), std::string()}) {
    SCOPED_TRACE(sent.empty() ? "a writer that gives nothing" : "a writer that gives a line");
    std::promise<void> told;
    std::thread writer([&] {
      told.get_future().wait();
      const int fd = ::open(file("fifo").c_str(), O_WRONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      EXPECT_EQ(::write(fd, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
      ::close(fd);
    });
    std::string text = "untouched";
    int waits = 0;
    EXPECT_EQ(base::read_whole(file("fifo"), kLimit, &text,
                               [&] {
                                 if (++waits == 1) told.set_value();
                               }),
              "");
    writer.join();
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(text, sent);
  }
}

TEST(ReadStream, StopsPastTheLimit) {
  const struct {
    std::size_t bytes;
    bool taken;
  } cases[] = {{0, true}, {kLimit, true}, {kLimit + 1, false}, {200 * kLimit, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::istringstream in(std::string(c.bytes, '\n'));
    std::string text = "untouched";
    EXPECT_EQ(base::read_stream(in, kLimit, &text), c.taken ? "" : "larger than 1000 bytes");
    EXPECT_EQ(text, c.taken ? std::string(c.bytes, '\n') : "untouched");
  }
}

TEST(SizeText, SaysTheLimitInItsUnit) {
  EXPECT_EQ(base::size_text(std::uint64_t(4) << 20), "4 MiB");
  EXPECT_EQ(base::size_text(std::uint64_t(1) << 30), "1 GiB");
  EXPECT_EQ(base::size_text(7013), "7013 bytes");
  EXPECT_EQ(base::size_text((std::uint64_t(1) << 20) + 1), "1048577 bytes");
}

}  // namespace
