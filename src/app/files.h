// Measurement files: the graph's store saved and loaded in a 7012-byte
// little-endian image, and the picker of the files in the directory.
#pragma once

#include <cstddef>
#include <string>

#include "app/graph.h"
#include "toolkit/wintk.h"

namespace app {

using toolkit::Xv_opaque;

inline constexpr int kFileBytes = 7012;
inline constexpr int kMagic = 6656;

extern char BUF[20];        // the current file name
extern char filen[20][13];  // the names the picker offers
extern Xv_opaque menu1;     // the picker while it exists

// What a measurement file holds, as the graph's variables take it.
struct Measurement {
  int columns;       // grt
  int points;        // tel
  float multiplier;  // oc
  int swstop, swstart;
  unsigned char levels[kPoints][kColumns];  // gray
};

// 1 when `bytes` are a file the program could have written (7012 bytes, the
// magic, 0 to 7 columns, a multiplier the generator sets, limits of the
// chip's F-numbers, 1 to 999 points and no more than a sweep between those
// limits leaves, or the oscilloscope's 450), with *m filled in; else 0, *m
// as it was, and *why (when given) the reason in a few words.
int parse_measurement(const unsigned char* bytes, std::size_t count, Measurement* m,
                      const char** why = nullptr);

// Reads and parses the file at `path`; false with *error (when given) saying
// why in one line, naming the file.
bool read_measurement(const std::string& path, Measurement* m, std::string* error = nullptr);

void savename(Xv_opaque obj);
int SAVE();
int LOAD();
void loadmenu(Xv_opaque = nullptr);
int MENU();
void keus(Xv_opaque obj);

// Copies a typed name into BUF when it fits with `extension` added; else
// the error notice and 0.
int name_from(const char* text, const char* extension);

}  // namespace app
