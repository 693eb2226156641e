// Bitmap files come from outside: whatever a file holds, drawing it stays
// inside its buffers and the screen.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "pc/machine/machine.h"
#include "toolkit/wintk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = [] {
    char name[] = "/tmp/sonovia-fuzz-XXXXXX";
    return std::string(mkdtemp(name));
  }();
  const std::string path = dir + "/in.bmp";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  pc::MachineConfig config;
  config.headless = true;
  config.heap_bytes = 1u << 20;
  pc::Machine machine(config);
  pc::CurrentMachine current(machine);
  toolkit::restart_toolkit();
  toolkit::xv_init(0, 9);
  int dx = 0, dy = 0;
  toolkit::ptrfig cache = nullptr;
  const int x = size > 0 ? data[0] * 3 : 0, y = size > 1 ? data[1] * 2 : 0;
  toolkit::drawbitmap(x, y, &dx, &dy, &cache, path.c_str());
  if (cache) toolkit::drawbitmap(x, y, &dx, &dy, &cache, path.c_str());
  return 0;
}
