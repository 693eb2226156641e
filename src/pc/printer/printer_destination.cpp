#include "pc/printer/printer_destination.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "base/page_png.h"
#include "base/write_signals.h"
#include "pc/printer/escp_page.h"
#include "pc/printer/print_queue.h"

namespace pc {

namespace {

constexpr const char* kQueuePrefix = "lp:";
constexpr const char* kPagePrefix = "sonovia-page-";

void report(const std::string& name, const std::string& what) {
  std::fprintf(stderr, "sonovia: printer %s: %s\n", name.c_str(), what.c_str());
}

std::string took_no_data(const PrinterWait& wait) {
  char text[96];
  std::snprintf(text, sizeof text, "took no data for %g s; the rest of the printout is dropped",
                static_cast<double>(wait.timeout()) / kSecond);
  return text;
}

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Empty when a file can be made in `folder`, else why not. An unnamed file
// made and dropped at once asks the file system itself (a read-only mount,
// a removed folder), which permission bits alone do not tell.
std::string cannot_create_in(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return {};
  }
  if (errno != EOPNOTSUPP && errno != EISDIR) return std::strerror(errno);
  return ::access(folder.c_str(), W_OK | X_OK) == 0 ? "" : std::strerror(errno);
}

// Empty when the file at `path`, there or to be made, can be written; else
// why not. `replaced`: it is written beside and renamed over, so its folder
// must take a file too, and a file with no write bit is refused.
std::string cannot_write(const std::string& path, bool replaced) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (::access(path.c_str(), W_OK) != 0)
      return std::string("cannot write it: ") + std::strerror(errno);
    if (!replaced) return {};
    if ((st.st_mode & 0222) == 0) return std::string("cannot write it: ") + std::strerror(EACCES);
  }
  const std::string folder = directory_of(path);
  const std::string why = cannot_create_in(folder);
  return why.empty() ? why : "cannot write in " + folder + ": " + why;
}

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  return "a special file";
}

bool ends_with_png(const std::string& s) {
  if (s.size() < 4) return false;
  std::string tail = s.substr(s.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".png";
}

// A file, FIFO or character device, written a byte at a time without ever
// blocking: a FIFO or device is opened at once and kept open, a file is
// created or emptied at the first byte.
class FileDestination final : public PrinterDestination {
 public:
  enum class Kind { File, Fifo, Device };

  FileDestination(std::string path, Kind kind, const PrinterWait& wait)
      : path_(std::move(path)), kind_(kind), wait_(wait) {
    if (kind_ != Kind::File) open_file();
  }
  ~FileDestination() override {
    if (fd_ >= 0) ::close(fd_);
  }

  std::string unready() override {
    if (failed_) return "its last write failed";
    if (fd_ >= 0) {
      // After a time-out, ready again once it takes bytes.
      if (stalled_ && !takes_bytes(fd_)) return "takes no data";
      stalled_ = false;
      return {};
    }
    if (kind_ == Kind::File) return cannot_write(path_, false);
    return open_file() ? "" : open_error_;
  }

  Delivery put(std::uint8_t byte) override {
    if (failed_) return Delivery::Failed;
    if (fd_ < 0 && !open_file()) {
      report(path_, open_error_);
      return Delivery::Failed;
    }
    int error = 0;
    const bool done = wait_.until(
        [&] {
          const base::WriteSignalsHeld held;
          const ssize_t n = ::write(fd_, &byte, 1);
          error = n == 1 ? 0 : n < 0 ? errno : EIO;
          return error != EAGAIN && error != EWOULDBLOCK && error != EINTR;
        },
        fd_);
    if (!done) {
      stalled_ = true;
      report(path_, took_no_data(wait_));
      return Delivery::TimedOut;
    }
    if (error == 0) return Delivery::Sent;
    if (error == EPIPE) {
      // The FIFO's reader went: a later one may come.
      ::close(fd_);
      fd_ = -1;
      report(path_, "nothing reads it any more");
      return Delivery::Failed;
    }
    // Bytes were lost from the middle of the stream: the file is no use.
    failed_ = true;
    report(path_, std::strerror(error));
    return Delivery::Failed;
  }

 private:
  bool open_file() {
    const int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY |
                      (kind_ == Kind::File ? O_CREAT | O_TRUNC : 0);
    fd_ = ::open(path_.c_str(), flags, 0666);
    if (fd_ < 0) {
      open_error_ = kind_ == Kind::Fifo && errno == ENXIO
                        ? "nothing reads it"
                        : std::string("cannot open it: ") + std::strerror(errno);
      return false;
    }
    // What the name holds may have changed since the start.
    struct stat st {};
    if (::fstat(fd_, &st) != 0 ||
        !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
      ::close(fd_);
      fd_ = -1;
      open_error_ = "not a file, a FIFO or a character device";
      return false;
    }
    return true;
  }

  std::string path_;
  Kind kind_;
  const PrinterWait& wait_;
  std::string open_error_;
  int fd_ = -1;
  bool stalled_ = false;  // the last byte timed out
  bool failed_ = false;
};

// Each printout one job of `lp -d QUEUE`; a job that fails or takes no data
// is given up, with one line, and the next printout is a new job.
class QueueDestination final : public PrinterDestination {
 public:
  QueueDestination(std::string queue, const PrinterWait& wait)
      : name_("lp:" + queue), queue_(std::move(queue)), wait_(wait) {}
  ~QueueDestination() override { QueueDestination::finish(); }

  std::string unready() override { return job_ || on_path("lp") ? "" : "no lp command on PATH"; }

  Delivery put(std::uint8_t byte) override {
    if (!job_) {
      job_.emplace(queue_);
      if (!job_->running()) {
        job_.reset();
        report(name_, "cannot start lp");
        return Delivery::Failed;
      }
    }
    // Left set if the program ends during the wait.
    sending_ = true;
    const Delivery d = job_->write(byte, wait_);
    sending_ = false;
    if (d == Delivery::TimedOut) {
      drop_job("lp " + took_no_data(wait_));
    } else if (d == Delivery::Failed) {
      const std::string why = end_job(true);
      report(name_, why.empty() ? "lp ended before it took the printout" : why);
    }
    return d;
  }

  void end_printout() override {
    if (!job_) return;
    if (const std::string why = end_job(true); !why.empty()) report(name_, why);
  }

  void finish() override {
    if (!job_) return;
    if (sending_) {
      drop_job("lp takes no data; the printout is dropped");
    } else if (const std::string why = end_job(false); !why.empty()) {
      report(name_, why);
    }
  }

 private:
  // Sends the job; what went wrong, if anything.
  std::string end_job(bool serving) {
    const std::optional<int> status = job_->close(wait_, serving);
    job_.reset();
    if (!status) return "lp did not end; stopped";
    if (*status != 0) return "lp failed (status " + std::to_string(*status) + ")";
    return {};
  }
  // A job that never had its printout whole is not printed.
  void drop_job(const std::string& why) {
    job_->stop();
    job_.reset();
    sending_ = false;
    report(name_, why);
  }

  std::string name_, queue_;
  const PrinterWait& wait_;
  std::optional<PrintJob> job_;
  bool sending_ = false;
};

class PageImageDestination final : public PrinterDestination {
 public:
  // `path` empty: numbered pages in the current directory.
  explicit PageImageDestination(std::string path)
      : path_(std::move(path)),
        number_(path_.empty() ? 1 : 2),
        paper_([this](const PrinterPage& p) { write(p); }) {}
  ~PageImageDestination() override { PageImageDestination::finish(); }

  std::string unready() override {
    if (!path_.empty()) return cannot_write(path_, true);
    const std::string why = cannot_create_in(".");
    return why.empty() ? why : "cannot write page images in the current folder: " + why;
  }
  Delivery put(std::uint8_t byte) override {
    paper_.put(byte);
    return std::exchange(page_failed_, false) ? Delivery::Failed : Delivery::Sent;
  }
  void initialise() override { paper_.initialise(); }
  void finish() override { paper_.finish(); }

 private:
  // Page n's name: sonovia-page-00n.png, or FILE-n.png.
  std::string name(int n) const {
    if (!path_.empty()) return path_.substr(0, path_.size() - 4) + "-" + std::to_string(n) + ".png";
    char text[32];
    std::snprintf(text, sizeof text, "%s%03d.png", kPagePrefix, n);
    return text;
  }
  // The first page of FILE.png replaces it, as asked; every numbered page is
  // a new file.
  void write(const PrinterPage& page) {
    const std::string error =
        !path_.empty() && pages_ == 0
            ? base::write_page_png(path_, page)
            : base::write_new_page_png([this](int n) { return name(n); }, &number_, page);
    if (error.empty()) {
      ++pages_;
      return;
    }
    std::fprintf(stderr, "sonovia: printer: %s\n", error.c_str());
    page_failed_ = true;
  }

  std::string path_;
  int number_;     // the next number to try
  int pages_ = 0;  // pages of this run written
  EscpPage paper_;
  bool page_failed_ = false;  // the page the last byte ended was not written
};

}  // namespace

std::unique_ptr<PrinterDestination> make_printer_destination(const std::string& destination,
                                                             const PrinterWait& wait,
                                                             std::string& error) {
  if (destination.rfind(kQueuePrefix, 0) == 0) {
    const std::string queue = destination.substr(std::strlen(kQueuePrefix));
    if (!valid_queue_name(queue)) {
      error = "\"" + queue +
              "\" is not a print queue name (letters, digits, _ . @ -, not starting with -)";
      return nullptr;
    }
    return std::make_unique<QueueDestination>(queue, wait);
  }
  if (destination.empty()) return std::make_unique<PageImageDestination>("");
  struct stat st {};
  const bool there = ::stat(destination.c_str(), &st) == 0;
  if (ends_with_png(destination)) {
    if (there && !S_ISREG(st.st_mode)) {
      error = std::string(kind_of(st.st_mode)) + ", not a file for page images";
      return nullptr;
    }
    return std::make_unique<PageImageDestination>(destination);
  }
  using Kind = FileDestination::Kind;
  Kind kind = Kind::File;
  if (there && S_ISFIFO(st.st_mode)) {
    kind = Kind::Fifo;
  } else if (there && S_ISCHR(st.st_mode)) {
    kind = Kind::Device;
  } else if (there && !S_ISREG(st.st_mode)) {
    error = std::string(kind_of(st.st_mode)) + ", not a file, a FIFO or a character device";
    return nullptr;
  }
  return std::make_unique<FileDestination>(destination, kind, wait);
}

}  // namespace pc
