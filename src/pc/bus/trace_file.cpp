/*
 * Collects port writes as text lines in memory and hands them to the file in pieces. write()
 * flushes on size or age, serve() on age alone, so a quiet bus still gets its last lines out.
 * Errors stay in the file object, and once it reports one, write() drops new lines.
 */
#include "pc/bus/trace_file.h"

#include <cinttypes>
#include <cstdio>
#include <stdexcept>

namespace pc {

namespace {

constexpr std::size_t kPieceBytes = 64 * 1024;
constexpr std::size_t kLineBytes = 48;  // room for the longest line

// Length up to and including the last newline, 0 without one: "AB\nC" gives 3.
std::size_t whole_lines(const unsigned char* piece, std::size_t n) {
  while (n > 0 && piece[n - 1] != '\n') --n;
  return n;
}

}  // namespace

TraceFile::TraceFile(const std::string& path) : file_("--trace-ports", path) {
  if (!file_.open_error().empty()) throw std::runtime_error("--trace-ports " + file_.open_error());
  pending_.reserve(kPieceBytes + kLineBytes);
}

TraceFile::~TraceFile() {
  close();
}

void TraceFile::write(Nanos t, std::uint16_t port, std::uint8_t value) {
  if (closed_ || !file_.ok()) return;
  char line[kLineBytes];
  const int n = std::snprintf(line, sizeof line, "%" PRId64 " %03X %02X\n", t / kMicrosecond,
                              static_cast<unsigned>(port), static_cast<unsigned>(value));
  if (pending_.empty()) pending_since_ = t;
  pending_.append(line, static_cast<std::size_t>(n));
  if (pending_.size() >= kPieceBytes || t - pending_since_ >= kSecond) flush();
}

void TraceFile::serve(Nanos now) {
  if (!pending_.empty() && now - pending_since_ >= kSecond) flush();
}

void TraceFile::flush() {
  if (closed_ || pending_.empty()) return;
  file_.append(pending_.data(), pending_.size(), whole_lines);
  pending_.clear();
}

bool TraceFile::close() {
  if (closed_) return file_.ok();
  flush();
  // Set only after the flush, which does nothing once closed_ is true.
  closed_ = true;
  return file_.close();
}

}  // namespace pc
