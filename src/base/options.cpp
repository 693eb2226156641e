/*
 * Reads command lines against tables of option rows, and turns the same rows into usage text and a
 * man page synopsis. The parser and the usage headings both look rows up through find_option. The
 * usage is built from the inside out: a heading, then an entry, then the whole table. Synopsis is
 * fed call by call instead: bold words gather in bold_ until other text or a new form flushes them
 * into text_, so the order of calls is the order of the output.
 */
#include "base/options.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <set>

namespace base {

namespace {

// The column of the usage's text: two spaces, the heading, room for two more.
constexpr std::size_t kHelpColumn = 23;

std::string heading(std::span<const Option> table, const Option& row) {
  std::string h(row.name);
  if (!row.value.empty()) h += " " + std::string(row.value);
  if (!row.needs.empty()) {
    h += " " + std::string(row.needs);
    if (const Option* needed = find_option(table, row.needs); needed && !needed->value.empty())
      h += " " + std::string(needed->value);
  }
  return h;
}

}  // namespace

// The first match wins. The check for an empty alias keeps an empty argument from matching each
// row that has none.
const Option* find_option(std::span<const Option> table, std::string_view name) {
  for (const Option& row : table)
    if (row.name == name || (!row.alias.empty() && row.alias == name)) return &row;
  return nullptr;
}

// A heading of 19 characters makes 21 with its indent and is padded to 23; one of 20 makes 22 and
// gets three spaces instead.
std::string usage_entry(std::string_view heading, std::string_view help) {
  std::string text = "  " + std::string(heading);
  if (help.empty()) return text + "\n";
  // A heading that leaves no two spaces before the column runs past it.
  if (text.size() + 2 <= kHelpColumn)
    text.resize(kHelpColumn, ' ');
  else
    text += "   ";
  for (std::size_t start = 0; start < help.size();) {
    const std::size_t end = std::min(help.find('\n', start), help.size());
    if (start > 0) text += std::string(kHelpColumn, ' ');
    text += std::string(help.substr(start, end - start)) + "\n";
    // Stepping past the newline means that help ending in one adds no blank line.
    start = end + 1;
  }
  return text;
}

std::string usage_entries(std::span<const Option> table) {
  std::string text, headings;
  for (const Option& row : table) {
    // Headings pile up over rows without help until a row that has some prints them all as one
    // entry.
    if (!headings.empty()) headings += ", ";
    headings += heading(table, row);
    if (row.help.empty()) continue;
    text += usage_entry(headings, row.help);
    headings.clear();
  }
  if (!headings.empty()) text += usage_entry(headings, "");
  return text;
}

OptionsParsed parse_options(const std::vector<std::string>& argv,
                            std::span<const std::span<const Option>> tables,
                            const TakeOption& take) {
  OptionsParsed parsed;
  std::set<const Option*> given;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    const Option* row = nullptr;
    for (std::span<const Option> table : tables)
      if ((row = find_option(table, a))) break;
    if (!row) {
      // A dash before a digit is the sign of a number: a word.
      if (a.size() > 1 && a[0] == '-' && !std::isdigit(static_cast<unsigned char>(a[1]))) {
        parsed.error = "unknown option " + a;
        return parsed;
      }
      parsed.words.push_back(a);
      continue;
    }
    const std::string name(row->name);
    std::string value;
    if (!row->value.empty()) {
      // The next argument is taken whatever it looks like, so an option's name can end up as a
      // value.
      if (i + 1 >= argv.size() || argv[i + 1].empty()) {
        parsed.error = name + " needs a value";
        return parsed;
      }
      value = argv[++i];
      // The set holds row addresses, so a name and its alias count as the same option. Options
      // without a value never get here and may be repeated.
      if (row->once && !given.insert(row).second) {
        parsed.error = name + " given twice";
        return parsed;
      }
    }
    // Checked before take is called, so the owner sees an ending option only through parsed.ended.
    if (row->ends) {
      parsed.ended = row;
      return parsed;
    }
    if (std::string why = take(*row, value); !why.empty()) {
      parsed.error = std::move(why);
      return parsed;
    }
  }
  return parsed;
}

// An empty string, a sign or an overflow fails. With "12x" the result is false, yet out already
// holds 12, so use it only on true.
bool parse_size(const std::string& s, std::size_t& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  // stat follows links, so a link and its target are one file. An output not yet written has no
  // inode, which leaves the paths to compare.
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  std::error_code ec;
  auto normal = [&](const std::string& path) {
    return std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  };
  const auto pa = normal(a), pb = normal(b);
  return ec ? a == b : pa == pb;
}

std::string troff_word(std::string_view word) {
  std::string out;
  for (char c : word) {
    if (c == '-') out += '\\';
    out += c;
  }
  return out;
}

void Synopsis::form(std::string_view program) {
  flush();
  if (!text_.empty()) text_ += ".br\n";
  bold(program);
}

// The name joins the pending bold words, and a value then flushes them: form("prog") and an option
// --check with value FILE give ".B prog \-\-check", then ".I FILE".
void Synopsis::needed(const Option& option) {
  bold(troff_word(option.name));
  value(option);
}

// Only a's value is written, so it has to stand for both options.
void Synopsis::either(const Option& a, const Option& b) {
  flush();
  text_ += ".BR " + troff_word(a.name) + " | " + troff_word(b.name) + "\n";
  value(a);
}

void Synopsis::optional(const Option& option) {
  flush();
  text_ += ".RB [ " + troff_word(option.name);
  if (option.value.empty()) {
    text_ += " ]\n";
  } else {
    text_ += "\n.IR " + troff_word(option.value) + " ]";
    text_ += option.once ? "\n" : "...\n";
  }
}

void Synopsis::optional_words(std::span<const std::string_view> words) {
  flush();
  text_ += ".RB [";
  for (std::size_t i = 0; i < words.size(); ++i) text_ += (i ? " | " : " ") + troff_word(words[i]);
  text_ += " ]\n";
}

void Synopsis::more(std::string_view name) {
  flush();
  text_ += ".RI [ " + troff_word(name) + " ]\n";
}

// Adds the pending bold words to a copy, leaving the state alone, so more calls may follow.
std::string Synopsis::troff() const {
  return bold_.empty() ? text_ : text_ + ".B " + bold_ + "\n";
}

void Synopsis::bold(std::string_view word) {
  if (!bold_.empty()) bold_ += " ";
  bold_ += word;
}

void Synopsis::value(const Option& option) {
  if (option.value.empty()) return;
  flush();
  text_ += ".I " + troff_word(option.value) + "\n";
}

void Synopsis::flush() {
  if (bold_.empty()) return;
  text_ += ".B " + bold_ + "\n";
  bold_.clear();
}

}  // namespace base
