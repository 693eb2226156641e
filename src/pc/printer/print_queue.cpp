/*
 * A print job is an lp child process fed one byte at a time through a socket. Writing and closing
 * retry non-blocking calls under a PrinterWait, so a stalled child ends in a timeout. Closing
 * normally yields the exit status, while a timeout or destruction ends the child by signal. Both
 * handles become -1 once released, so stop can run again without effect.
 */
#include "pc/printer/print_queue.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace pc {

bool valid_queue_name(const std::string& queue) {
  if (queue.empty() || queue.size() > 127 || queue[0] == '-') return false;
  for (char c : queue) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '.' || c == '@' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/bin:/bin";
  for (;;) {
    const std::size_t colon = rest.find(':');
    // Without a colon this takes the whole remainder. An empty entry, as in "/bin::/usr/bin",
    // means the current directory.
    const std::string_view dir = rest.substr(0, colon);
    const std::string candidate =
        (dir.empty() ? std::string(".") : std::string(dir)) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

PrintJob::PrintJob(const std::string& queue) {
  // A socket rather than a pipe: a send that finds the reader gone fails
  // instead of raising SIGPIPE.
  int ends[2];
  // Close-on-exec drops the child's copy of our end; if it survived, closing ours would not give
  // lp an end of input.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
  shutdown(ends[0], SHUT_RD);
  shutdown(ends[1], SHUT_WR);
  std::string program = "lp", option = "-d", name = queue;
  char* const argv[] = {program.data(), option.data(), name.data(), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    // The child: the job on its standard input, its messages to our
    // standard error (our standard output belongs to the program).
    dup2(ends[1], STDIN_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    execvp(argv[0], argv);
    // Skips the exit handlers inherited from the parent; close() reports 127 when lp could not be
    // run.
    _exit(127);
  }
  ::close(ends[1]);
  if (pid < 0) {
    ::close(ends[0]);
    return;
  }
  socket_ = ends[0];
  pid_ = pid;
}

PrintJob::~PrintJob() {
  stop();
}

Delivery PrintJob::write(std::uint8_t byte, const PrinterWait& wait) {
  if (socket_ < 0) return Delivery::Failed;
  int error = 0;
  const bool done = wait.until(
      [&] {
        const ssize_t n = send(socket_, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        error = n == 1 ? 0 : n < 0 ? errno : EIO;
        // A full buffer or an interruption means try again; other errors end the wait as a
        // failure.
        return error != EAGAIN && error != EWOULDBLOCK && error != EINTR;
      },
      socket_);
  if (!done) return Delivery::TimedOut;
  return error == 0 ? Delivery::Sent : Delivery::Failed;
}

std::optional<int> PrintJob::close(const PrinterWait& wait, bool serving) {
  // The end of input tells lp the job is complete, so it must come before the wait.
  if (socket_ >= 0) {
    ::close(socket_);
    socket_ = -1;
  }
  if (pid_ <= 0) return -1;
  int status = 0;
  pid_t r = 0;
  const bool ended = wait.until(
      [&] {
        r = waitpid(pid_, &status, WNOHANG);
        return r != 0 && !(r < 0 && errno == EINTR);
      },
      -1, serving);
  if (!ended) {
    stop();
    return std::nullopt;
  }
  // Already reaped, so the number may be reused and stop must not signal it.
  pid_ = -1;
  if (r < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void PrintJob::stop() {
  if (socket_ >= 0) {
    ::close(socket_);
    socket_ = -1;
  }
  if (pid_ <= 0) return;
  // Asked first, so that lp may clean up; made to after a second.
  ::kill(pid_, SIGTERM);
  PrinterWait grace;
  grace.set_timeout(kSecond);
  const auto gone = [&] {
    const pid_t r = waitpid(pid_, nullptr, WNOHANG);
    // Zero means still running; an error such as ECHILD means there is nothing left to wait for.
    return r > 0 || (r < 0 && errno != EINTR);
  };
  if (!grace.until(gone, -1, false)) {
    ::kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
}

}  // namespace pc
