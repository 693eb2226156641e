#include "base/readable_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace base {

ReadableFile::ReadableFile(const std::string& path, std::uint64_t limit) {
  // Opening a FIFO for reading waits for a writer unless O_NONBLOCK says
  // not to; on a regular file the flag changes nothing.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = std::strerror(errno);
    return;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    error_ = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    error_ = "not a regular file";
  } else if (static_cast<std::uint64_t>(st.st_size) > limit) {
    error_ = "larger than " + size_text(limit);
  } else {
    size_ = static_cast<std::uint64_t>(st.st_size);
    return;
  }
  ::close(fd_);
  fd_ = -1;
}

ReadableFile::~ReadableFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool ReadableFile::read_at(std::uint64_t at, std::span<std::uint8_t> into) {
  if (!ok()) return false;
  while (!into.empty()) {
    const ssize_t n = ::pread(fd_, into.data(), into.size(), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? std::strerror(errno) : "cut short while it was read";
      return false;
    }
    into = into.subspan(static_cast<std::size_t>(n));
    at += static_cast<std::uint64_t>(n);
  }
  return true;
}

std::string read_file(const std::string& path, std::uint64_t limit, std::string* text) {
  ReadableFile file(path, limit);
  std::string read(file.ok() ? file.size() : 0, '\0');
  if (!file.read_at(0, {reinterpret_cast<std::uint8_t*>(read.data()), read.size()}))
    return file.error();
  *text = std::move(read);
  return {};
}

namespace {

constexpr std::size_t kBlock = 65536;

// Appends what a read gave; false once the whole would pass `limit`.
bool take_block(std::string& read, const char* block, std::size_t n, std::uint64_t limit) {
  if (read.size() + n > limit) return false;
  read.append(block, n);
  return true;
}

// Waits for `fd` to have data or its end; false when poll itself fails.
bool wait_readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    const int n = ::poll(&p, 1, timeout_ms);
    if (n >= 0) return n > 0;
    if (errno != EINTR) return false;
  }
}

// What the non-blocking `fd` gives up to its end. A FIFO whose read finds no
// writer and nothing to come (poll says nothing at once) has not had its
// writer yet: the wait for it is told before it starts.
std::string read_fd(int fd, bool fifo, std::uint64_t limit, std::string* text,
                    const std::function<void()>& waiting) {
  std::string read;
  char block[kBlock];
  bool told = false;
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n > 0) {
      if (!take_block(read, block, static_cast<std::size_t>(n), limit))
        return "larger than " + size_text(limit);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return std::strerror(errno);
    if (n == 0) {
      // On Linux a FIFO's reader sees no hang-up until a writer has come and
      // gone, so one with no writer yet reads as ended and polls as idle.
      if (!fifo || !read.empty() || told || wait_readable(fd, 0)) break;
      if (waiting) waiting();
      told = true;
    }
    if (!wait_readable(fd, -1)) return std::strerror(errno);
  }
  *text = std::move(read);
  return {};
}

}  // namespace

std::string read_stream(std::istream& in, std::uint64_t limit, std::string* text) {
  std::string read;
  char block[kBlock];
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    if (!take_block(read, block, static_cast<std::size_t>(in.gcount()), limit))
      return "larger than " + size_text(limit);
  }
  if (in.bad()) return "cannot be read";
  *text = std::move(read);
  return {};
}

std::string read_whole(const std::string& path, std::uint64_t limit, std::string* text,
                       const std::function<void()>& waiting) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  std::string why = known ? "" : std::strerror(errno);
  if (known && S_ISDIR(st.st_mode))
    why = "a directory";
  else if (known && !S_ISREG(st.st_mode))
    why = read_fd(fd, S_ISFIFO(st.st_mode), limit, text, waiting);
  ::close(fd);
  // A regular file is judged by its size before a byte of it is read.
  if (known && S_ISREG(st.st_mode)) return read_file(path, limit, text);
  return why;
}

std::string size_text(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = std::uint64_t(1) << 20, kGiB = std::uint64_t(1) << 30;
  if (bytes >= kGiB && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace base
