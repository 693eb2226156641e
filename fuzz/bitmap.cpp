// Bitmap files come from outside: whatever a file holds, drawing it stays
// inside its buffers and the screen, and freeing the picture it keeps gives
// the far heap back all it took.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/dos/alloc.h"
#include "pc/machine/machine.h"
#include "toolkit/wintk.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// One machine in its graphics mode for the whole run: a new one would take
// most of each input's time. What an earlier input left on the screen shows
// only in the picture kept, and the palette decides nothing.
struct Started {
  static pc::MachineConfig config() {
    pc::MachineConfig c;
    c.headless = true;
    c.heap_bytes = 1u << 20;
    return c;
  }
  Started() : machine(config()), current(machine) {
    // In memory where there is a tmpfs: rewriting a file on a disk can
    // flush it to the disk each time.
    dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    dir += "/sonovia-fuzz-bitmap-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) std::abort();
    path = dir + "/in.bmp";
    toolkit::restart_toolkit();
    toolkit::xv_init(0, 9);
  }
  pc::Machine machine;
  pc::CurrentMachine current;
  std::string dir, path;
};

Started& started() {
  static Started* const s = [] {
    auto* made = new Started;
    std::atexit([] {
      std::remove(started().path.c_str());
      rmdir(started().dir.c_str());
    });
    return made;
  }();
  return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = started().path;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  const bool written = std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) return 0;

  const unsigned long free_before = pc::coreleft();
  int dx = 0, dy = 0;
  toolkit::ptrfig cache = nullptr;
  const int x = size > 0 ? data[0] * 3 : 0, y = size > 1 ? data[1] * 2 : 0;
  toolkit::drawbitmap(x, y, &dx, &dy, &cache, path.c_str());
  if (cache) {
    // The kept picture is the one drawn, and of its size.
    const int drawn_dx = dx, drawn_dy = dy;
    toolkit::drawbitmap(x, y, &dx, &dy, &cache, path.c_str());
    check(dx == drawn_dx && dy == drawn_dy);
    toolkit::freefiguremem(cache);
  }
  check(pc::heapcheck() != pc::_HEAPCORRUPT);
  check(pc::coreleft() == free_before);
  return 0;
}
