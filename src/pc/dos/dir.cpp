/*
 * Searches the current directory for names that fit a DOS pattern, one match per call. findfirst
 * turns the pattern into an 11-character template and stores it with the attributes in the
 * caller's block; findnext reads them back, along with the last name found. Both then call search,
 * which reads the whole directory again and picks the lowest matching name after that one. No
 * directory handle stays open between calls, so searches with separate blocks do not disturb each
 * other.
 */
#include "pc/dos/dir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "pc/machine/machine.h"

namespace pc {

namespace {

// A name or pattern in DOS's directory form: 8 characters of name and 3 of
// extension, upper case, padded with blanks; '?' in a pattern matches any
// character there, the padding included.
using Template = std::array<char, 11>;

// Layout of ff_reserved: the mark in bytes 0 and 1, the attributes in byte 2, the template in
// bytes 3 to 13. The mark lets findnext refuse a block that findfirst has not filled.
constexpr char kMagic[2] = {'S', 'F'};
constexpr std::size_t kAttribAt = 2, kTemplateAt = 3;
static_assert(kTemplateAt + sizeof(Template) <= sizeof(ffblk::ff_reserved));

// Zero is ruled out first because strchr also finds the terminator of its string.
bool dos_character(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         (c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr);
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Fills `width` places of `out` from one part of a name or pattern; false
// when the part is too long or holds a character DOS does not allow.
bool fill_part(const std::string& part, bool wildcards, char* out, std::size_t width) {
  std::fill(out, out + width, ' ');
  std::size_t at = 0;
  for (char c : part) {
    // The star is tested before the width, so a full part followed by a star still passes. With
    // width 8, "AB*" becomes "AB" and six '?'.
    if (wildcards && c == '*') {
      std::fill(out + at, out + width, '?');
      return true;  // DOS ignores what follows the star in the part
    }
    if (at == width) return false;
    if (!(wildcards && c == '?') && !dos_character(static_cast<unsigned char>(c))) return false;
    out[at++] = upper(c);
  }
  return true;
}

// Splits at the first dot: "a.c" becomes 'A', seven blanks, 'C' and two blanks. A leading dot, a
// second dot or a dot with nothing after it gives no template, which also keeps "." and ".." out
// of the results.
std::optional<Template> to_template(const std::string& text, bool wildcards) {
  const std::size_t dot = text.find('.');
  const std::string name = text.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  if (name.empty() || ext.find('.') != std::string::npos) return std::nullopt;
  if (dot != std::string::npos && ext.empty()) return std::nullopt;
  Template t;
  if (!fill_part(name, wildcards, t.data(), 8) || !fill_part(ext, wildcards, t.data() + 8, 3))
    return std::nullopt;
  return t;
}

// Blanks in the pattern match only padding, so "*" finds just the names without an extension,
// while "*.*" turns into eleven '?' and fits every name.
bool matches(const Template& pattern, const Template& name) {
  for (std::size_t i = 0; i < pattern.size(); ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

// Name order: without regard to case, then by the bytes, so that names that
// differ only in case still have one order.
bool before(const std::string& a, const std::string& b) {
  std::string ua = a, ub = b;
  for (char& c : ua) c = upper(c);
  for (char& c : ub) c = upper(c);
  return ua != ub ? ua < ub : a < b;
}

struct Found {
  std::string name;
  struct stat st {};
};

void set_time(std::tm& t, int year, int month, int day, int hour, int minute, int second) {
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
}

// Hours sit above 6 bits of minutes and 5 bits of seconds halved, so odd seconds round down:
// 13:45:30 gives 13 * 2048 + 45 * 32 + 15 = 28079.
unsigned short dos_time(const std::tm& t) {
  return static_cast<unsigned short>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
}

// The year counts from 1980 in the top 7 bits, and tm_mon counts from 0: 5 March 2024 gives 44 *
// 512 + 3 * 32 + 5 = 22629. The caller must keep the year in range first.
unsigned short dos_date(const std::tm& t) {
  return static_cast<unsigned short>((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
}

void fill(ffblk& block, const Found& f) {
  block.ff_attrib = S_ISDIR(f.st.st_mode) ? FA_DIREC : FA_ARCH;
  if (!S_ISDIR(f.st.st_mode) && !(f.st.st_mode & S_IWUSR)) block.ff_attrib |= FA_RDONLY;
  std::tm t{};
  const std::time_t mtime = f.st.st_mtime;
  localtime_r(&mtime, &t);
  // DOS dates run from 1980 to 2107.
  if (t.tm_year < 80) set_time(t, 1980, 1, 1, 0, 0, 0);
  if (t.tm_year > 207) set_time(t, 2107, 12, 31, 23, 59, 58);
  block.ff_ftime = dos_time(t);
  block.ff_fdate = dos_date(t);
  block.ff_fsize = static_cast<long>(f.st.st_size);
  // A name that passed to_template has at most 12 characters, so the cleared 13-byte field keeps a
  // terminating zero.
  std::memset(block.ff_name, 0, sizeof block.ff_name);
  std::memcpy(block.ff_name, f.name.data(), f.name.size());
}

// The first matching entry after `after` (from the start when null).
bool search(const Template& pattern, int attrib, const std::string* after, ffblk& block) {
  // The guard lets a search run when there is no current machine.
  if (has_current()) current().note_work();
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("."), closedir);
  if (!dir) return false;
  std::optional<Found> best;
  while (const dirent* e = readdir(dir.get())) {
    const std::string name = e->d_name;
    const auto t = to_template(name, false);
    if (!t || !matches(pattern, *t)) continue;
    // The comparison is strict, so the name found last is not offered again. Going by name rather
    // than by directory position means that the search carries on even if that file has since been
    // removed.
    if (after && !before(*after, name)) continue;
    // Names that cannot beat the best so far are dropped before the stat call.
    if (best && !before(name, best->name)) continue;
    Found f{name, {}};
    // stat follows symbolic links, so a link counts as what it points to, and a dangling one is
    // skipped.
    if (stat(name.c_str(), &f.st) != 0) continue;
    const bool wanted =
        S_ISREG(f.st.st_mode) || ((attrib & FA_DIREC) != 0 && S_ISDIR(f.st.st_mode));
    if (wanted) best = std::move(f);
  }
  if (!best) return false;
  fill(block, *best);
  return true;
}

int not_found() {
  errno = ENOENT;
  return -1;
}

}  // namespace

int findfirst(const char* pattern, ffblk* block, int attrib) {
  if (!pattern || !block) return not_found();
  std::memset(block, 0, sizeof *block);
  const std::string text = pattern;
  if (text.find_first_of("/\\:") != std::string::npos) return not_found();
  const auto t = to_template(text, true);
  if (!t) return not_found();
  std::memcpy(block->ff_reserved, kMagic, sizeof kMagic);
  block->ff_reserved[kAttribAt] = static_cast<char>(attrib);
  std::memcpy(block->ff_reserved + kTemplateAt, t->data(), t->size());
  return search(*t, attrib, nullptr, *block) ? 0 : not_found();
}

bool dos_file_name(const char* name) {
  if (!name) return false;
  const std::string text = name;
  return text.find_first_of("/\\:") == std::string::npos && to_template(text, false).has_value();
}

bool dos_name_characters(const char* text) {
  if (!text || *text == '\0') return false;
  for (; *text != '\0'; ++text)
    if (!dos_character(static_cast<unsigned char>(*text))) return false;
  return true;
}

int findnext(ffblk* block) {
  if (!block || std::memcmp(block->ff_reserved, kMagic, sizeof kMagic) != 0) return not_found();
  Template t;
  std::memcpy(t.data(), block->ff_reserved + kTemplateAt, t.size());
  // Copies the name out of the block, since a match makes search overwrite ff_name. When nothing
  // matches, the block stays as it was.
  const std::string after(block->ff_name, strnlen(block->ff_name, sizeof block->ff_name));
  return search(t, static_cast<unsigned char>(block->ff_reserved[kAttribAt]), &after, *block)
             ? 0
             : not_found();
}

}  // namespace pc
