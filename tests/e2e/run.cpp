/*
 * Forks and execs the program under test, reduces its end to one status number, and decodes the
 * traces and screenshots it leaves behind. run() is the blocking form: it feeds standard input,
 * drains both output pipes against a deadline, then reaps the child. Background shares the child
 * setup but leaves the streams as they are and reaps by polling, with status_ recording whether
 * the child has been collected. A TempDir has to outlive the reading of its files, since its
 * destructor deletes them.
 */
#include "e2e/run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "base/fonts.h"
#include "base/png.h"

namespace e2e {

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "sonovia-e2e-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs the string's own writable buffer; the finished
  // name is then kept.
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp: " + std::string(strerror(errno)));
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& text) const {
  // The temporary stream is flushed and closed at the end of this statement, so a program started
  // next reads the full text.
  std::ofstream(file(name), std::ios::binary) << text;
}

namespace {

// The child's end of things: never returns.
[[noreturn]] void exec_child(const std::vector<std::string>& args, const RunOptions& o, int in_fd,
                             int out_fd, int err_fd) {
  // dup2 clears close-on-exec on the copies, so these three survive execv. When source and target
  // are equal, as Background passes them, the call changes nothing and the child keeps the
  // parent's streams.
  dup2(in_fd, 0);
  dup2(out_fd, 1);
  dup2(err_fd, 2);
  // Setup failures show up as exit statuses: 126 for the directory, 125 for a limit, 127 when
  // execv returns. _exit skips the exit handlers and buffered output inherited from the test
  // process.
  if (chdir(o.dir.c_str()) != 0) _exit(126);
  for (const auto& name : o.unset_env) unsetenv(name.c_str());
  for (const auto& [name, value] : o.set_env) setenv(name.c_str(), value.c_str(), 1);
  for (const auto& [resource, value] : o.limits) {
    const rlimit limit{value, value};
    if (setrlimit(resource, &limit) != 0) _exit(125);
  }
  std::vector<char*> argv;
  std::string exe = SONOVIA_EXE;
  argv.push_back(exe.data());
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(exe.c_str(), argv.data());
  _exit(127);
}

}  // namespace

RunResult run(const std::vector<std::string>& args, const RunOptions& options) {
  int in[2], out[2], err[2];
  // Without O_CLOEXEC the program would inherit the write end of its own standard input and never
  // see it end.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe: " + std::string(strerror(errno)));
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork: " + std::string(strerror(errno)));
  if (pid == 0) exec_child(args, options, in[0], out[1], err[1]);
  // While the parent held a copy of the write ends, the reads below would never reach end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Standard input is small: write it all, then close so the child sees its end.
  signal(SIGPIPE, SIG_IGN);
  for (std::size_t done = 0; done < options.stdin_text.size();) {
    const ssize_t n =
        write(in[1], options.stdin_text.data() + done, options.stdin_text.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(in[1]);

  RunResult r;
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  // Both pipes are polled together: draining one first could leave the child blocked on the other
  // once it filled.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open_fds = 2;
  while (open_fds > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Stopping at zero also keeps a negative timeout from poll, which would wait forever.
    if (left.count() <= 0) {
      r.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // A hangup can arrive with bytes still buffered, so only a read that returns nothing closes
      // the pipe. poll then skips the entry because its descriptor is -1.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  for (const pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  // The pipes can close before the process ends: wait for it, bounded too.
  int status = 0;
  for (;;) {
    const pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (w < 0) return r;
    if (std::chrono::steady_clock::now() > deadline) {
      r.timed_out = true;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // An exit code of 3 stays 3; a death by SIGKILL (9) becomes 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

Background::Background(const std::vector<std::string>& args, const RunOptions& options) {
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork: " + std::string(strerror(errno)));
  if (pid_ == 0) exec_child(args, options, 0, 1, 2);
}

Background::~Background() {
  if (running()) {
    kill(pid_, SIGKILL);
    wait_for(std::chrono::seconds(10));
  }
}

bool Background::running() {
  // A child can be reaped once only. Asking waitpid again would fail and look like "still
  // running", so the stored status answers from then on.
  if (status_ >= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

int Background::wait_for(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (running()) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
      // Storing 137 makes running() false afterwards, so the destructor does not signal a pid that
      // is already reaped; the caller still gets -1 for the timeout.
      status_ = 128 + SIGKILL;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

testing::AssertionResult Background::wait_until(const std::string& what,
                                                const std::function<bool()>& ready,
                                                std::chrono::milliseconds limit) {
  // The end of the program also stops the polling, so success from the inner wait alone does not
  // mean `ready` held. It is asked once more below, as the last work may fall between its check
  // and the exit.
  bool ended = false;
  testing::AssertionResult r = e2e::wait_until(
      what, [&] { return ready() || (ended = !running()); }, limit);
  // What the program did before it ended counts.
  if (ended && !ready())
    return testing::AssertionFailure()
           << "the program ended (status " << status_ << ") before " << what;
  return r;
}

RunResult run_script(const TempDir& dir, const std::string& script,
                     const std::vector<std::string>& extra) {
  dir.write("script.txt", script);
  std::vector<std::string> args{"--headless", "--script", "script.txt"};
  args.insert(args.end(), extra.begin(), extra.end());
  RunOptions o;
  o.dir = dir.path();
  return run(args, o);
}

int last_fm_write(const std::string& trace, int reg) {
  std::ifstream in(trace);
  unsigned long long t = 0;
  unsigned port = 0, value = 0;
  // A write to 388h selects a register and 389h writes its value, so "100 388 B0" then "120 389
  // 20" gives 32 for register B0h. The selection holds for later data writes, and -1 matches no
  // register before the first one.
  int index = -1, last = -1;
  std::string line;
  while (std::getline(in, line)) {
    if (std::sscanf(line.c_str(), "%llu %x %x", &t, &port, &value) != 3) continue;
    if (port == 0x388) index = static_cast<int>(value);
    if (port == 0x389 && index == reg) last = static_cast<int>(value);
  }
  return last;
}

std::string read_shot(const std::string& path, pc::ComposedFrame& frame) {
  return base::read_png(path, frame);
}

std::string read_glyphs(const pc::ComposedFrame& frame, int x, int y, int count, int fg,
                        int height) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    // `height` must not exceed these 16 rows.
    std::uint8_t rows[16] = {};
    for (int r = 0; r < height; ++r) {
      std::uint8_t bits = 0;
      for (int c = 0; c < 8; ++c) {
        const std::size_t at =
            static_cast<std::size_t>(y + r) * frame.width + static_cast<std::size_t>(x + 8 * i + c);
        // The leftmost pixel is the high bit: ink in columns 0 and 7 gives 81h.
        if (frame.indices.at(at) == fg) bits |= 0x80 >> c;
      }
      rows[r] = bits;
    }
    char found = '?';
    for (int ch = 32; ch < 127; ++ch) {
      const std::uint8_t* glyph =
          height == 16 ? base::fonts::kGlyphs8x16[ch] : base::fonts::kGlyphs8x8[ch];
      if (std::memcmp(glyph, rows, static_cast<std::size_t>(height)) == 0) {
        found = static_cast<char>(ch);
        break;
      }
    }
    text += found;
  }
  return text;
}

std::string text_row(const pc::ComposedFrame& frame, int row, int fg) {
  // Row 2 starts at y = 32, and a width of 640 gives 80 cells.
  return read_glyphs(frame, 0, row * 16, frame.width / 8, fg, 16);
}

}  // namespace e2e
