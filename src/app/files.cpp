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
#include "pc/dos/alloc.h"
#include "pc/dos/dir.h"
#include "pc/dos/readable_file.h"
#include "pc/dos/replacing_file.h"

namespace app {

using namespace toolkit;

char BUF[20];
char filen[20][13];
Xv_opaque menu1 = nullptr;

namespace {

constexpr int kHeader = 12;
constexpr int kMaxFiles = 20;
static_assert(kHeader + sizeof(Measurement::levels) == kFileBytes);

void put16(unsigned char* at, int v) {
  at[0] = static_cast<unsigned char>(v & 0xFF);
  at[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

int get16(const unsigned char* at) {
  return static_cast<std::int16_t>(at[0] | at[1] << 8);
}

// The multipliers the generator sets, 0.5 to 32 doubling, as SAVE keeps
// them: truncated, so 0.5 is 0.
bool stored_multiplier(int v) {
  return v == 0 || (v >= 1 && v <= 32 && (v & (v - 1)) == 0);
}

// A sweep limit is an F-number the generator reached: the tone's keys, the
// cursor readout and the reference sweep keep it within the chip's range.
bool f_number(int v) {
  return v >= 0 && v <= kMaxFNumber;
}

// The store holds sweeps of its limits only (marking another limit empties
// it), or the oscilloscope's last capture, which keeps the limits it found.
constexpr int kScopeCapture = 450;

bool points_fit(int points, int start, int stop) {
  return points == kScopeCapture || points <= most_points(start, stop);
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
  std::memcpy(image + kHeader, gray, sizeof gray);
  if (!pc::replace_file(BUF, image).empty()) {
    firror();
    return 0;
  }
  return 1;
}

int parse_measurement(const unsigned char* bytes, std::size_t count, Measurement* m,
                      const char** why) {
  const char* wrong = nullptr;
  if (count != kFileBytes)
    wrong = "not 7012 bytes long";
  else if ((get16(bytes) & 0xFFFF) != kMagic)
    wrong = "no measurement file mark";
  else if (get16(bytes + 2) < 0 || get16(bytes + 2) > kColumns)
    wrong = "sweep count out of range";
  else if (get16(bytes + 4) < 1 || get16(bytes + 4) > kMostPoints)
    wrong = "point count out of range";
  else if (!stored_multiplier(get16(bytes + 6)))
    wrong = "no multiplier of the generator";
  else if (!f_number(get16(bytes + 8)) || !f_number(get16(bytes + 10)))
    wrong = "sweep limit out of range";
  else if (!points_fit(get16(bytes + 4), get16(bytes + 10), get16(bytes + 8)))
    wrong = "more points than its sweep limits hold";
  if (wrong != nullptr) {
    if (why != nullptr) *why = wrong;
    return 0;
  }
  m->columns = get16(bytes + 2);
  m->points = get16(bytes + 4);
  // The file keeps the multiplier truncated: 0 can only be 0.5, which a
  // factor of 0 (every frequency read as 0 Hz) would not bring back.
  const int multiplier = get16(bytes + 6);
  m->multiplier = multiplier == 0 ? 0.5f : static_cast<float>(multiplier);
  m->swstop = get16(bytes + 8);
  m->swstart = get16(bytes + 10);
  std::memcpy(m->levels, bytes + kHeader, sizeof m->levels);
  return 1;
}

bool read_measurement(const std::string& path, Measurement* m, std::string* error) {
  // Any size is told from the right one by the first bytes: a larger file
  // is read no further than one byte past a measurement's.
  pc::ReadableFile file(path, std::numeric_limits<std::uint64_t>::max());
  auto image = std::make_unique<unsigned char[]>(kFileBytes + 1);
  const auto got = static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), kFileBytes + 1));
  if (!file.read_at(0, {image.get(), got})) {
    if (error) *error = path + ": " + file.error();
    return false;
  }
  const char* why = "";
  if (!parse_measurement(image.get(), got, m, &why)) {
    if (error) *error = path + ": not a measurement file (" + why + ")";
    return false;
  }
  return true;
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
