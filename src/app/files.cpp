#include "app/files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "app/graph.h"
#include "app/help.h"
#include "app/layout.h"
#include "app/sonovia.h"
#include "app/sweep.h"
#include "app/tone.h"
#include "pc/digitizer/readings.h"
#include "pc/dos/alloc.h"
#include "pc/dos/dir.h"
#include "pc/dos/readable_file.h"
#include "pc/dos/replacing_file.h"

namespace app {

using namespace toolkit;

char BUF[20];
char filen[20][13];
Xv_opaque menu1 = nullptr;

void reset_files() {
  std::memset(BUF, 0, sizeof BUF);
  std::memset(filen, 0, sizeof filen);
  menu1 = nullptr;
}

namespace {

constexpr int kMaxFiles = 20;

void put16(unsigned char* at, int v) {
  at[0] = static_cast<unsigned char>(v & 0xFF);
  at[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

}  // namespace

int name_from(const char* text, const char* extension) {
  if (std::strlen(text) + std::strlen(extension) >= sizeof BUF) {
    firror();
    return 0;
  }
  std::snprintf(BUF, sizeof BUF, "%s", text);
  return 1;
}

void savename(Xv_opaque obj) {
  if (!name_from(obj->v.stextfield.panel_value, ".snv")) return;
  if (SAVE() == 1) {
    close12(nullptr);
    xv_set(frame8, graftitel);
  }
}

// A name the picker could not offer (not of the DOS form) is refused: the
// file would be saved and never seen again.
int SAVE() {
  std::strcat(BUF, ".snv");
  if (!pc::dos_file_name(BUF)) {
    firror();
    return 0;
  }
  unsigned char image[kFileBytes];
  put16(image, kMagic);
  put16(image + 2, grt);
  put16(image + 4, tel);
  put16(image + 6, static_cast<int>(oc));
  put16(image + 8, swstop);
  put16(image + 10, swstart);
  std::memcpy(image + kFileHeader, gray, sizeof gray);
  if (!pc::replace_file(BUF, image).empty()) {
    firror();
    return 0;
  }
  pc::save_readings(BUF, image, grt, tel);
  return 1;
}

// The whole file is read and checked before anything changes: a file the
// program could not have written leaves every variable as it was.
int LOAD() {
  Measurement m;
  if (!read_measurement(BUF, &m)) {
    firror();
    return 0;
  }
  grt = m.columns;
  tel = m.points;
  swstop = m.swstop;
  swstart = m.swstart;
  std::memcpy(gray, m.levels, sizeof gray);
  // The next sweep goes into this store: the chip plays the file's block.
  take_multiplier(m.multiplier);
  pc::load_readings(BUF);
  return 1;
}

void loadmenu(Xv_opaque) {
  if (!MENU()) return;
  menu_show(menu1);
  pc::farfree(menu1);
  menu1 = nullptr;
}

// The search gives the names as they are on the disk, in name order; the
// first twenty are offered.
int MENU() {
  pc::ffblk ff;
  if (pc::findfirst("*.snv", &ff, 0) != 0) return 0;
  int found = 0;
  do {
    std::snprintf(filen[found], sizeof filen[found], "%s", ff.ff_name);
    ++found;
  } while (found < kMaxFiles && pc::findnext(&ff) == 0);
  menu1 = xv_create(menu);
  std::snprintf(menu1->xv_label, sizeof menu1->xv_label, "%s", " snv  files ");
  for (int i = 0; i < found; ++i) item_create(filen[i]);
  menu1->notify_handler = keus;
  return 1;
}

void keus(Xv_opaque obj) {
  std::snprintf(BUF, sizeof BUF, "%s", filen[obj->v.smenu.sel_menu - 1]);
  if (!LOAD()) return;
  std::snprintf(graftitel, sizeof graftitel, "%s", BUF);
  xv_set(frame8, graftitel);
  graf();
}

}  // namespace app
