// Every file the user names for the program to read (a script, a calibration
// file, a WAV input, a measurement file) is opened through this: without
// blocking, so a FIFO or a device under the name never holds the program up,
// and taken only when it is a regular file no larger than what its reader can
// sensibly hold, judged by its size before a byte of it is read. A script,
// read whole at the start, may also come through a pipe or a FIFO.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <span>
#include <string>

namespace base {

class ReadableFile {
 public:
  // Opens `path` unless it is no regular file or larger than `limit` bytes.
  ReadableFile(const std::string& path, std::uint64_t limit);
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;
  ~ReadableFile();

  // Empty while the file can be read, else why not, without the name: the
  // system's reason, "not a regular file" or "larger than 4 MiB".
  const std::string& error() const { return error_; }
  bool ok() const { return error_.empty(); }
  // The file's size when it was opened.
  std::uint64_t size() const { return size_; }

  // Fills `into` from offset `at`; false (and error() set) on a read error
  // or when the file ends first, as one cut short since it was opened does.
  bool read_at(std::uint64_t at, std::span<std::uint8_t> into);

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string error_;
};

// The whole of the file at `path`, a regular file of at most `limit` bytes.
// Empty on success, else why not, as ReadableFile::error().
std::string read_file(const std::string& path, std::uint64_t limit, std::string* text);

// What a stream with no size to judge first (standard input) holds, when
// that is no more than `limit` bytes; past that it is read no further.
std::string read_stream(std::istream& in, std::uint64_t limit, std::string* text);

// The whole of what `path` names when it is no directory: a regular file as
// read_file() takes it; a pipe, a FIFO or a device read to its end, and
// refused once it passes `limit`. A FIFO that no writer has opened yet
// calls `waiting` once, then is waited for; the wait ends with the first
// writer's data or its close, or with a signal that ends the process.
std::string read_whole(const std::string& path, std::uint64_t limit, std::string* text,
                       const std::function<void()>& waiting = {});

// A limit as the refusals say it: "4 MiB", "1 GiB", else in bytes.
std::string size_text(std::uint64_t bytes);

}  // namespace base
