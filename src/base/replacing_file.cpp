#include "base/replacing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/write_signals.h"

namespace base {

namespace {

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

unsigned new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

// A rename is only as durable as the directory entry it changed.
void sync_directory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The temporaries of one target: "." + the name's first 64 characters + "."
// + mkstemp's six characters.
std::string temp_prefix(const std::string& path) {
  return "." + base_of(path).substr(0, 64) + ".";
}

bool is_temp_of(const std::string& name, const std::string& prefix) {
  return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
}

// Removes what earlier writers of this target left beside it when they were
// killed: each live writer holds a lock on its temporary, so a temporary
// nobody holds, of our own, is a leftover.
void remove_leftovers(const std::string& path) {
  const std::string dir = directory_of(path), prefix = temp_prefix(path);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (!is_temp_of(name, prefix)) continue;
    const int fd =
        ::openat(::dirfd(d), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(::dirfd(d), name.c_str(), 0);
    ::close(fd);
  }
  ::closedir(d);
}

// Whether `name` is still the file open at `fd`: another writer's clean-up
// may have taken it between its making and its lock.
bool still_named(int fd, const char* name) {
  struct stat by_fd {
  }, by_name{};
  return ::fstat(fd, &by_fd) == 0 && ::lstat(name, &by_name) == 0 &&
         by_fd.st_dev == by_name.st_dev && by_fd.st_ino == by_name.st_ino;
}

}  // namespace

ReplacingFile::ReplacingFile(std::string path) : path_(std::move(path)) {
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      error_ = path_ + ": not a regular file";
      return;
    }
    if (::access(path_.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0) {
      error_ = path_ + ": " + std::strerror(EACCES);
      return;
    }
    // Set-user-ID and set-group-ID bits are not handed on to new contents.
    mode_ = st.st_mode & 0777;
  } else if (errno == ENOENT) {
    mode_ = new_file_mode();
  } else {
    fail(path_);
    return;
  }
  remove_leftovers(path_);
  // A short prefix of the name keeps the temporary's name within the
  // folder's limit whatever the target's length.
  const std::string name = directory_of(path_) + "/" + temp_prefix(path_) + "XXXXXX";
  for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd_ < 0) {
      fail(path_);
      return;
    }
    // The lock lives as long as the descriptor: a writer killed leaves an
    // unlocked temporary for the next writer to remove.
    if (::flock(fd_, LOCK_EX) == 0 && still_named(fd_, buffer.data())) {
      temp_ = buffer.data();
    } else {
      ::close(fd_);
      fd_ = -1;
    }
  }
  if (fd_ < 0) {
    errno = EAGAIN;
    fail(path_);
  }
}

ReplacingFile::~ReplacingFile() {
  discard();
}

std::FILE* ReplacingFile::stream() {
  if (!stream_ && fd_ >= 0) {
    stream_ = ::fdopen(fd_, "wb");
    if (!stream_) fail(path_);
  }
  return stream_;
}

std::string ReplacingFile::fail(const std::string& what) {
  if (error_.empty()) error_ = what + ": " + std::strerror(errno);
  return error_;
}

void ReplacingFile::discard() {
  if (stream_) {
    std::fclose(stream_);
  } else if (fd_ >= 0) {
    ::close(fd_);
  }
  stream_ = nullptr;
  fd_ = -1;
  if (!published_ && !temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

std::string ReplacingFile::prepare_publish() {
  if (!ok()) return error_;
  if (published_) return {};
  if (stream_ && std::fflush(stream_) != 0) fail(path_);
  if (ok() && ::fchmod(fd_, mode_) != 0) fail(path_);
  if (ok() && ::fsync(fd_) != 0) fail(path_);
  if (!ok()) discard();
  return error_;
}

std::string ReplacingFile::publish() {
  if (published_ || !prepare_publish().empty()) return error_;
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    fail(path_);
    discard();
    return error_;
  }
  published_ = true;
  sync_directory(directory_of(path_));
  return {};
}

std::string ReplacingFile::publish_new(const std::string& name, bool* taken) {
  *taken = false;
  if (published_ || !prepare_publish().empty()) return error_;
  // The name is claimed only if nobody has it: renameat2 where the file
  // system has it, else a hard link, which never replaces either.
  int r = ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE);
  if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
    r = ::link(temp_.c_str(), name.c_str());
    if (r == 0) ::unlink(temp_.c_str());
  }
  if (r != 0) {
    if (errno == EEXIST) {
      *taken = true;
      return {};
    }
    fail(name);
    discard();
    return error_;
  }
  path_ = name;
  published_ = true;
  sync_directory(directory_of(path_));
  return {};
}

std::string ReplacingFile::close() {
  // What was written after the publish (a growing file's) is made as
  // durable as the publish made the rest.
  if (stream_ && std::fflush(stream_) != 0) fail(path_);
  if (published_ && fd_ >= 0 && ok() && ::fsync(fd_) != 0 && errno != EINVAL) fail(path_);
  if (stream_ && std::fclose(stream_) != 0) fail(path_);
  if (!stream_ && fd_ >= 0 && ::close(fd_) != 0) fail(path_);
  stream_ = nullptr;
  fd_ = -1;
  discard();
  return error_;
}

std::string replace_file(const std::string& path, std::span<const unsigned char> bytes) {
  const WriteSignalsHeld write_signals;
  const EndingSignalsHeld ending_signals;
  ReplacingFile file(path);
  std::size_t done = 0;
  while (file.ok() && done < bytes.size()) {
    const ssize_t n = ::write(file.fd(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return std::string(path) + ": " + std::strerror(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (std::string error = file.publish(); !error.empty()) return error;
  return file.close();
}

}  // namespace base
