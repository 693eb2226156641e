#include "pc/printer/printer_destination.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "host/page_png.h"
#include "pc/printer/escp_page.h"
#include "pc/printer/print_queue.h"

namespace pc {

namespace {

constexpr const char* kQueuePrefix = "lp:";
constexpr const char* kPagePrefix = "sonovia-page-";

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether a file could be written at `path`: there and writable, or not there
// in a directory we may write.
bool writable(const std::string& path) {
  if (access(path.c_str(), F_OK) == 0) return access(path.c_str(), W_OK) == 0;
  return access(directory_of(path).c_str(), W_OK | X_OK) == 0;
}

bool ends_with_png(const std::string& s) {
  if (s.size() < 4) return false;
  std::string tail = s.substr(s.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".png";
}

// ESC @ FF, outside bit-image data: the end of a printout.
class PrintoutEnd final : public EscpHandler {
 public:
  void character(std::uint8_t) override { after_reset_ = false; }
  void control(std::uint8_t code) override {
    ended_ = after_reset_ && code == escp::kFf;
    after_reset_ = false;
  }
  void command(std::uint8_t code, const std::uint8_t*, std::size_t) override {
    after_reset_ = code == '@';
  }
  void image_column(int, int, int, const std::uint8_t*) override { after_reset_ = false; }
  // True once after the byte that ended a printout.
  bool take_end() { return std::exchange(ended_, false); }

 private:
  bool after_reset_ = false, ended_ = false;
};

class FileDestination final : public PrinterDestination {
 public:
  explicit FileDestination(std::string path) : path_(std::move(path)) {}
  ~FileDestination() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ready() override { return !failed_ && (fd_ >= 0 || writable(path_)); }
  bool put(std::uint8_t byte) override {
    if (failed_) return false;
    if (fd_ < 0) {
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
      if (fd_ < 0) return fail();
    }
    for (;;) {
      const ssize_t n = ::write(fd_, &byte, 1);
      if (n == 1) return true;
      if (n < 0 && errno == EINTR) continue;
      return fail();
    }
  }

 private:
  bool fail() {
    std::fprintf(stderr, "sonovia: printer %s: %s\n", path_.c_str(), std::strerror(errno));
    failed_ = true;
    return false;
  }
  std::string path_;
  int fd_ = -1;
  bool failed_ = false;
};

class QueueDestination final : public PrinterDestination {
 public:
  explicit QueueDestination(std::string queue) : queue_(std::move(queue)) {}
  ~QueueDestination() override { QueueDestination::finish(); }
  bool ready() override { return job_ || on_path("lp"); }
  bool put(std::uint8_t byte) override {
    if (!job_) {
      job_.emplace(queue_);
      if (!job_->running()) {
        std::fprintf(stderr, "sonovia: printer lp:%s: cannot start lp\n", queue_.c_str());
        job_.reset();
        return false;
      }
    }
    const bool sent = job_->write(&byte, 1);
    parser_.put(byte);
    if (end_.take_end() || !sent) end_job();
    return sent;
  }
  void finish() override {
    if (job_) end_job();
  }

 private:
  void end_job() {
    const int status = job_->close();
    job_.reset();
    if (status != 0)
      std::fprintf(stderr, "sonovia: printer lp:%s: lp failed (status %d)\n", queue_.c_str(),
                   status);
  }
  std::string queue_;
  std::optional<PrintJob> job_;
  PrintoutEnd end_;
  EscpParser parser_{end_};
};

class PageImageDestination final : public PrinterDestination {
 public:
  // `path` empty: numbered pages in the current directory.
  explicit PageImageDestination(std::string path)
      : path_(std::move(path)), paper_([this](const PrinterPage& p) { write(p); }) {}
  ~PageImageDestination() override { PageImageDestination::finish(); }
  bool ready() override {
    if (failed_) return false;
    return path_.empty() ? access(".", W_OK | X_OK) == 0 : writable(path_);
  }
  bool put(std::uint8_t byte) override {
    paper_.put(byte);
    return !failed_;
  }
  void initialise() override { paper_.initialise(); }
  void finish() override { paper_.finish(); }

 private:
  std::string next_name() const {
    char name[32];
    std::snprintf(name, sizeof name, "%s%03d.png", kPagePrefix, number_ + 1);
    return name;
  }
  void write(const PrinterPage& page) {
    std::string error;
    if (path_.empty()) {
      error = write_numbered(page);
    } else {
      ++pages_;
      std::string name = path_;
      if (pages_ > 1)
        name = path_.substr(0, path_.size() - 4) + "-" + std::to_string(pages_) + ".png";
      error = host::write_page_png(name, page);
    }
    if (!error.empty()) {
      std::fprintf(stderr, "sonovia: printer: %s\n", error.c_str());
      failed_ = true;
    }
  }
  // The next free number; the file is made exclusively, so nothing is overwritten.
  std::string write_numbered(const PrinterPage& page) {
    for (int tries = 0; tries < 100000; ++tries) {
      const std::string name = next_name();
      ++number_;
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno == EEXIST) continue;
      if (fd < 0) return name + ": " + std::strerror(errno);
      std::FILE* f = fdopen(fd, "wb");
      if (!f) {
        ::close(fd);
        return name + ": " + std::strerror(errno);
      }
      std::string error = host::write_page_png(f, name, page);
      if (std::fclose(f) != 0 && error.empty()) error = name + ": " + std::strerror(errno);
      return error;
    }
    return "no free page image name";
  }

  std::string path_;
  EscpPage paper_;
  int number_ = 0;  // numbered pages: the last number tried
  int pages_ = 0;   // named pages: pages written
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<PrinterDestination> make_printer_destination(const std::string& destination,
                                                             std::string& error) {
  if (destination.rfind(kQueuePrefix, 0) == 0) {
    const std::string queue = destination.substr(std::strlen(kQueuePrefix));
    if (!valid_queue_name(queue)) {
      error = "\"" + queue +
              "\" is not a print queue name (letters, digits, _ . @ -, not starting with -)";
      return nullptr;
    }
    return std::make_unique<QueueDestination>(queue);
  }
  if (destination.empty()) return std::make_unique<PageImageDestination>("");
  if (ends_with_png(destination)) return std::make_unique<PageImageDestination>(destination);
  return std::make_unique<FileDestination>(destination);
}

}  // namespace pc
