// A file the run writes as it goes (the --record WAV, the --trace-ports
// text): made through ReplacingFile and published at once, so it stands
// under its name while it grows. The first write error is told on standard
// error as one line naming the option and the file; the file takes no more
// after it and keeps what went in, cut back to its last whole unit (a
// sample, a line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/replacing_file.h"

namespace base {

class GrowingFile {
 public:
  // `option` names the file in messages ("--record"). The file goes under
  // its name holding `first` (a header), never less. An open that failed
  // leaves open_error() saying why (the file's name and the reason).
  GrowingFile(std::string option, const std::string& path,
              std::span<const unsigned char> first = {});
  GrowingFile(const GrowingFile&) = delete;
  GrowingFile& operator=(const GrowingFile&) = delete;

  const std::string& open_error() const { return open_error_; }
  // Neither the open nor any write has failed.
  bool ok() const { return open_error_.empty() && !failed_; }
  // Bytes appended so far: the file's length.
  std::uint64_t size() const { return size_; }

  // How much of a piece that went in only in part, its first `n` bytes, to
  // keep: up to the end of its last whole unit.
  using Whole = std::size_t (*)(const unsigned char* piece, std::size_t n);
  // Adds `bytes` at the end. False after a failure, which leaves
  // whole(bytes, what went in) of them in the file.
  bool append(const void* bytes, std::size_t count, Whole whole);
  // Rewrites bytes already in the file (a header). Still done after an
  // append failed, so what the file holds describes itself.
  bool overwrite(std::uint64_t at, const void* bytes, std::size_t count);
  // Closes the file; false when anything written to it failed.
  bool close();

 private:
  void report(int error);

  std::string option_;
  ReplacingFile file_;
  std::string open_error_;
  std::uint64_t size_ = 0;
  bool failed_ = false;
  bool closed_ = false;
};

}  // namespace base
