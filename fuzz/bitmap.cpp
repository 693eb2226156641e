// Bitmap files come from outside: whatever a file holds, drawing it stays
// inside its buffers and the screen, and freeing the picture it keeps gives
// the far heap back all it took.
#include <cstdint>
#include <string>

#include "pc/dos/alloc.h"
#include "pc/machine/machine.h"
#include "target.h"
#include "toolkit/wintk.h"

namespace {

using fuzz::check;

// One machine in its graphics mode for the whole run: a new one would take
// most of each input's time. What an earlier input left on the screen shows
// only in the picture kept, and the palette decides nothing.
struct Started {
  Started() : machine(fuzz::small_machine()), current(machine) {
    toolkit::restart_toolkit();
    toolkit::xv_init(0, 9);
  }
  pc::Machine machine;
  pc::CurrentMachine current;
  const std::string path = fuzz::scratch_dir() + "/in.bmp";
};

Started& started() {
  static Started* const s = new Started;
  return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = started().path;
  if (!fuzz::write_file(path, data, size)) return 0;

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
