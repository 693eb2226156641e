// DOS file search over the current directory, as the run-time library's
// findfirst and findnext give it. Only names of the DOS 8.3 form are offered
// (a name of 1 to 8 characters, and a dot with an extension of 1 to 3 when
// there is one, of the characters DOS allows); patterns match them without
// regard to case, with DOS's wildcards; results come in name order.
#pragma once

namespace pc {

// File attributes.
inline constexpr int FA_RDONLY = 0x01, FA_HIDDEN = 0x02, FA_SYSTEM = 0x04, FA_LABEL = 0x08,
                     FA_DIREC = 0x10, FA_ARCH = 0x20;

struct ffblk {
  char ff_reserved[21];  // the search: its pattern and attributes
  char ff_attrib;
  unsigned short ff_ftime, ff_fdate;  // DOS packed time and date, local time
  long ff_fsize;
  char ff_name[13];  // the file's own name, as it is on the disk
};

// 0 and the first match in `*block`, or -1 (errno ENOENT) when nothing
// matches. `attrib` 0 finds normal files; with FA_DIREC directories as well.
// The pattern names no directory: a pattern with a path separator, or that
// is no 8.3 form, matches nothing.
int findfirst(const char* pattern, ffblk* block, int attrib);
// 0 and the next match after the one in `*block`, or -1 (errno ENOENT).
int findnext(ffblk* block);
// Whether a file of this name is one that the search can offer: a name of
// the DOS 8.3 form, with no directory.
bool dos_file_name(const char* name);
// Whether `text` is not empty and each of its characters is one DOS allows
// in a name: no dot, separator, blank or control character.
bool dos_name_characters(const char* text);

}  // namespace pc
