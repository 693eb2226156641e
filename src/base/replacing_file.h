// Every file the program writes in place of one that may exist (a save, a
// picture, a page image, a recording, a trace) is written through this: a
// temporary file that only this write can have made (created exclusively
// beside the target, no link followed), flushed to disk, then renamed over
// the target in one step. A failed write leaves the old file as it was; two
// writers of one name leave the last whole file, never a mix. A temporary
// left by a writer that was killed is removed by the next writer of that
// name.
#pragma once

#include <cstdio>
#include <span>
#include <string>

namespace base {

class ReplacingFile {
 public:
  // Opens the temporary file, unless the target is there and is no regular
  // file, or is one the user may not write (no write permission for us, or
  // no write bit at all: a read-only file even to root).
  explicit ReplacingFile(std::string path);
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  // A temporary file never published is removed.
  ~ReplacingFile();

  // Empty while the file can be written, else why not ("NAME: reason").
  const std::string& error() const { return error_; }
  bool ok() const { return error_.empty(); }
  const std::string& path() const { return path_; }
  // The file's descriptor and a stream on it (made at the first call; this
  // object owns both). -1 and null once it failed.
  int fd() const { return fd_; }
  std::FILE* stream();

  // Flushes, syncs and renames the file over the target, with the target's
  // permission bits less set-user-ID and set-group-ID (a new file gets 0666
  // less the umask). Empty on success;
  // on failure the temporary file is removed and the target is as it was.
  // The file stays open: what is written after lands in it under its name.
  std::string publish();
  // As publish, but never over a file that exists: `*taken` is set (and the
  // temporary kept for another name) when `name` is there already.
  std::string publish_new(const std::string& name, bool* taken);
  // Flushes, syncs what came after the publish, and closes; what went wrong
  // since publish, if anything.
  std::string close();

 private:
  std::string fail(const std::string& what);
  std::string prepare_publish();
  void discard();

  std::string path_, temp_, error_;
  int fd_ = -1;
  std::FILE* stream_ = nullptr;
  bool published_ = false;
  unsigned mode_ = 0;  // the permission bits the published file gets
};

// Writes `bytes` in place of `path` whole, the ending signals held until the
// file is published or its temporary removed. Empty on success, else why not.
std::string replace_file(const std::string& path, std::span<const unsigned char> bytes);

}  // namespace base
