/*
 * Writes a file that grows at its end while earlier bytes can be overwritten in place. size_
 * counts the bytes that belong to the file, and append writes at that offset, not at a stream
 * position. The constructor writes the first bytes and then publishes the file; a failure there is
 * kept in open_error_, while later ones go through report or close to stderr.
 */
#include "base/growing_file.h"

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace base {

namespace {

// Writes all of `count` bytes at `at`; the errno of the failure, or 0.
// `*done` is how many went in.
int write_all(int fd, std::uint64_t at, const void* bytes, std::size_t count,
              std::size_t* done = nullptr) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  std::size_t written = 0;
  int error = 0;
  while (written < count) {
    const ssize_t n = ::pwrite(fd, p + written, count - written, static_cast<off_t>(at + written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing sets no errno; it counts as EIO, or the loop would never end.
      error = n < 0 ? errno : EIO;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  if (done) *done = written;
  return error;
}

}  // namespace

GrowingFile::GrowingFile(std::string option, const std::string& path,
                         std::span<const unsigned char> first)
    : option_(std::move(option)), file_(path) {
  if (!file_.ok()) {
    open_error_ = file_.error();
    return;
  }
  if (const int error = write_all(file_.fd(), 0, first.data(), first.size()); error != 0) {
    open_error_ = path + ": " + std::strerror(error);
    return;
  }
  size_ = first.size();
  open_error_ = file_.publish();
}

void GrowingFile::report(int error) {
  // Only the first failure is printed.
  if (!failed_)
    std::fprintf(stderr, "sonovia: %s %s: %s\n", option_.c_str(), file_.path().c_str(),
                 std::strerror(error));
  failed_ = true;
}

bool GrowingFile::append(const void* bytes, std::size_t count, Whole whole) {
  if (!ok() || closed_) return false;
  std::size_t done = 0;
  if (const int error = write_all(file_.fd(), size_, bytes, count, &done); error != 0) {
    // A unit cut short does not stay (unless the file cannot even be cut).
    size_ += whole(static_cast<const unsigned char*>(bytes), done);
    [[maybe_unused]] const int cut = ::ftruncate(file_.fd(), static_cast<off_t>(size_));
    report(error);
    return false;
  }
  size_ += count;
  return true;
}

bool GrowingFile::overwrite(std::uint64_t at, const void* bytes, std::size_t count) {
  // failed_ is not tested here, so a failed append does not by itself prevent an overwrite.
  if (!open_error_.empty() || closed_ || at + count > size_) return false;
  if (const int error = write_all(file_.fd(), at, bytes, count); error != 0) {
    report(error);
    return false;
  }
  return true;
}

bool GrowingFile::close() {
  if (!open_error_.empty() || closed_) return ok();
  closed_ = true;
  if (const std::string error = file_.close(); !error.empty() && !failed_) {
    std::fprintf(stderr, "sonovia: %s %s\n", option_.c_str(), error.c_str());
    failed_ = true;
  }
  return ok();
}

}  // namespace base
