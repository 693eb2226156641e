// A C stream closed when it goes out of scope.
#pragma once

#include <cstdio>
#include <memory>

namespace base {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace base
