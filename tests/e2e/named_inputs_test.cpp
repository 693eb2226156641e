// Files the user names for the program to read: a script, a calibration
// file, a WAV input, a measurement file to export. What is no regular file
// (a FIFO, a directory, a device) or larger than its reader can sensibly
// hold is refused at once, by its kind and size, with one line on standard
// error and the option's status; a file right at the limit is taken.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run.h"

namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;

// Two sweeps of three points, upward from F-number 100 at x1.
std::string small_file() {
  std::string b(7012, '\0');
  const unsigned char header[] = {0x00, 0x1A, 2, 0, 3, 0, 1, 0, 200, 0, 100, 0};
  std::copy(std::begin(header), std::end(header), b.begin());
  return b;
}

// `text` padded with comment lines to exactly `bytes`.
std::string padded(std::string text, std::size_t bytes, char comment) {
  while (text.size() < bytes) {
    const std::size_t n = std::min<std::size_t>(100, bytes - text.size());
    text += comment + std::string(n - 1, '-');
    text.back() = '\n';
  }
  return text;
}

class NamedInputs : public ::testing::Test {
 protected:
  NamedInputs() {
    dir.write("m.snv", small_file());
    dir.write("quit.txt", "quit\n");
    mkfifo(dir.file("fifo").c_str(), 0644);
    mkfifo(dir.file("fifo.wav").c_str(), 0644);
    mkfifo(dir.file("fifo.snv").c_str(), 0644);
    std::filesystem::create_directory(dir.file("dir"));
    std::filesystem::create_directory(dir.file("dir.wav"));
    std::filesystem::create_symlink("/dev/zero", dir.file("zero.wav"));
  }

  // A file of `bytes` with no data blocks: reading it takes its whole size,
  // its size takes a stat.
  std::string sparse(const std::string& name, std::uint64_t bytes) const {
    const int fd = ::open(dir.file(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(bytes)), 0);
    ::close(fd);
    return name;
  }

  // A reader that blocks or reads gigabytes ends in the timeout, not a
  // hang.
  e2e::RunResult run(const std::vector<std::string>& args, const std::string& in = "") const {
    e2e::RunOptions o;
    o.dir = dir.path();
    o.stdin_text = in;
    o.timeout = std::chrono::seconds(30);
    return e2e::run(args, o);
  }

  e2e::TempDir dir;
};

void expect_one_line(const e2e::RunResult& r, int status, const std::string& says) {
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, status) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err, "sonovia: " + says + "\n");
}

TEST_F(NamedInputs, WhatIsNoRegularFileOrTooLargeIsRefusedUnread) {
  const std::string cal4g = sparse("cal", std::uint64_t(4) << 30);
  const std::string cal_over = sparse("cal_over", 4 * kMiB + 1);
  const std::string script4g = sparse("script", std::uint64_t(4) << 30);
  const std::string wav2g = sparse("big.wav", std::uint64_t(2) << 30);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string says;
  } cases[] = {
      {{"--export-csv", "m.snv", "--mic-cal", "dir"}, 1, "dir: not a regular file"},
      {{"--export-csv", "m.snv", "--mic-cal", "fifo"}, 1, "fifo: not a regular file"},
      {{"--export-frd", "m.snv", "--mic-cal", "/dev/zero"}, 1, "/dev/zero: not a regular file"},
      {{"--export-frd", "m.snv", "--mic-cal", cal4g}, 1, "cal: larger than 4 MiB"},
      {{"--export-frd", "m.snv", "--mic-cal", cal_over}, 1, "cal_over: larger than 4 MiB"},
      // A script may be a pipe, a FIFO or a device (script_input_test.cpp);
      // not a directory, nor more than its bound.
      {{"--headless", "--script", "dir"}, 2, "cannot read the script dir: a directory"},
      {{"--headless", "--script", "/dev/zero"},
       2,
       "cannot read the script /dev/zero: larger than 4 MiB"},
      {{"--headless", "--script", script4g}, 2, "cannot read the script script: larger than 4 MiB"},
      {{"--headless", "--script", "quit.txt", "--input", "fifo.wav"},
       2,
       "--input fifo.wav: not a regular file"},
      {{"--headless", "--script", "quit.txt", "--input", "dir.wav"},
       2,
       "--input dir.wav: not a regular file"},
      {{"--headless", "--script", "quit.txt", "--input", "zero.wav"},
       2,
       "--input zero.wav: not a regular file"},
      {{"--headless", "--script", "quit.txt", "--input", wav2g},
       2,
       "--input big.wav: larger than 1 GiB"},
      {{"--export-csv", "fifo.snv"}, 1, "fifo.snv: not a regular file"},
      {{"--export-frd", "dir"}, 1, "dir: not a regular file"},
      {{"--export-csv", "/dev/zero"}, 1, "/dev/zero: not a regular file"},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    expect_one_line(run(c.args), c.status, c.says);
  }

  // Right at the limit is taken.
  dir.write("script.txt", padded("shot at.png\nquit\n", 4 * kMiB, '#'));
  e2e::RunResult r = run({"--headless", "--script", "script.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.file("at.png")));
  dir.write("cal.txt", padded("20 1\n", 4 * kMiB, '*'));
  r = run({"--export-frd", "m.snv", "--mic-cal", "cal.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
}

// Standard input has no size to judge: it is read up to the limit and no
// further.
TEST_F(NamedInputs, AScriptOnStandardInputIsBoundedToo) {
  expect_one_line(run({"--headless", "--script", "-"}, std::string(4 * kMiB + 1, '\n')), 2,
                  "cannot read the script -: larger than 4 MiB");
  const e2e::RunResult r = run({"--headless", "--script", "-"}, padded("quit\n", 4 * kMiB, '#'));
  EXPECT_EQ(r.status, 0) << r.err;
}

// The script's clock is 64-bit nanoseconds: a script whose waits pass its
// end is refused by the line that does, not run with its later events at
// once.
TEST_F(NamedInputs, AScriptPastTheClocksEndIsRefusedByItsLine) {
  std::string days;
  for (int i = 0; i < 106752; ++i) days += "wait 86400000\n";
  dir.write("days.txt", days + "shot never.png\n");
  const e2e::RunResult r = run({"--headless", "--script", "days.txt"});
  expect_one_line(r, 2,
                  "days.txt: line 106752: the script's time passes the clock's end (292 years)");
  EXPECT_FALSE(std::filesystem::exists(dir.file("never.png")));
}

}  // namespace
