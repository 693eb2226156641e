/*
 * Reads whole files and streams under a size limit, giving failures back as text. The constructor
 * opens the file and accepts it only if it is a regular one within the limit, and read_at then
 * fills a buffer from any offset. read_file combines the two, while read_stream, which cannot know
 * the length ahead, counts as it goes. Both set the caller's text only after everything was read.
 */
#include "host/readable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

ReadableFile::ReadableFile(const std::string& path, std::uint64_t limit) {
  // Opening a FIFO for reading waits for a writer unless O_NONBLOCK says
  // not to; on a regular file the flag changes nothing.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = std::strerror(errno);
    return;
  }
  struct stat st {};
  // Asks the open descriptor, not the path, so the checks hold for the very file that is read
  // later.
  if (::fstat(fd_, &st) != 0) {
    error_ = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    error_ = "not a regular file";
  } else if (static_cast<std::uint64_t>(st.st_size) > limit) {
    error_ = "larger than " + size_text(limit);
  } else {
    // Success leaves with the descriptor open; the other branches fall through to the close below.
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
    // 0 means the end came before the buffer was full, as when the file shrank after its size was
    // taken.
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
  // After a failed open this is empty, and read_at returns false at once, so one check covers both
  // kinds of failure.
  std::string read(file.ok() ? file.size() : 0, '\0');
  if (!file.read_at(0, {reinterpret_cast<std::uint8_t*>(read.data()), read.size()}))
    return file.error();
  *text = std::move(read);
  return {};
}

std::string read_stream(std::istream& in, std::uint64_t limit, std::string* text) {
  std::string read;
  char block[65536];
  // The last, short block makes read fail but still counts: 70000 bytes come as 65536, then 4464
  // with the stream failed, then nothing.
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    const auto n = static_cast<std::size_t>(in.gcount());
    // Checked before appending, so the text held does not grow past the limit.
    if (read.size() + n > limit) return "larger than " + size_text(limit);
    read.append(block, n);
  }
  if (in.bad()) return "cannot be read";
  *text = std::move(read);
  return {};
}

// A larger unit is used only when it is exact: 1536 MiB stays in MiB, and 1500000 is given in
// bytes.
std::string size_text(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = std::uint64_t(1) << 20, kGiB = std::uint64_t(1) << 30;
  if (bytes >= kGiB && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace host
