// A table of command-line options, written once for the parser, the usage
// text and the man page's synopsis, and a small parser over such tables.
// What an option sets is its table owner's business: the parser hands each
// option found, with its value, to a function of the owner's.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// The run of the program that an option belongs to.
enum class OptionRun {
  Machine,  // a run of the program, in a window or headless
  Report,   // an export, a plot or a check of a measurement file
  Alone,    // a run of its own: --help, --version, --list-devices
};

struct Option {
  int id = 0;                   // the table owner's name for the row (an enum of its own)
  std::string_view name = {};   // "--script", "-o"
  std::string_view value = {};  // the value's name ("FILE", "1/N"); empty: the option takes none
  // The text beside it in the usage, its lines wrapped; the lines after the
  // first are indented under the first. Empty: the option is listed with
  // the next row, sharing its text ("--lpt1 DEST, --lpt2 DEST").
  std::string_view help = {};
  OptionRun run = OptionRun::Machine;
  // An option that takes a value is given once: a second one is refused
  // as "NAME given twice". False leaves a second one to the owner.
  bool once = true;
  bool ends = false;            // the parse ends at it (--help, --version)
  bool anywhere = false;        // of its run, yet unused by another without harm
  std::string_view alias = {};  // a second name, not shown ("-h")
  // Another option that this one needs, shown beside it in the usage and
  // the synopsis ("--check FILE.snv --limits MASK").
  std::string_view needs = {};
  // The owner's forms of the command (one bit each) that the synopsis
  // lists the option in.
  unsigned forms = 0;
};

// The row named `name` (or so aliased) in `table`; null for none.
const Option* find_option(std::span<const Option> table, std::string_view name);

// The usage's lines of one entry: `heading` in the options' column, the
// lines of `help` beside and under it.
std::string usage_entry(std::string_view heading, std::string_view help);
// The usage's entries of the rows of `table`, in its order.
std::string usage_entries(std::span<const Option> table);

struct OptionsParsed {
  std::string error;               // the first refusal; empty when there is none
  const Option* ended = nullptr;   // the row at which the parse ended (--help)
  std::vector<std::string> words;  // what is no option, in order
};
// The owner's take of an option found: empty, or why its value is refused.
using TakeOption = std::function<std::string(const Option&, const std::string& value)>;
// argv[1...] read against the rows of `tables`: each option found given to
// `take`, with its value (the next argument, which may not be empty) when
// it takes one. Refused at the first of: an option without its value
// ("NAME needs a value"), one given twice ("NAME given twice"), what
// `take` refuses, a dash before no digit that no row names ("unknown
// option NAME"); a dash before a digit is a word, the sign of a number.
OptionsParsed parse_options(const std::vector<std::string>& argv,
                            std::span<const std::span<const Option>> tables,
                            const TakeOption& take);

// `s` as a whole decimal count, nothing before or after it.
bool parse_size(const std::string& s, std::size_t& out);

// Whether two options' paths name one file: the same device and inode when
// both are there, else the same path once made absolute and normalised
// (links in it followed). For the refusal of an output over an input.
bool same_file(const std::string& a, const std::string& b);

// A man page's synopsis, one form of the command a line, as troff: bold
// for what is typed as it stands, italics for what is named.
class Synopsis {
 public:
  void form(std::string_view program);            // a new line: the program's name
  void needed(const Option& option);              // the option, with its value
  void either(const Option& a, const Option& b);  // one of the two, with their value
  void optional(const Option& option);            // [NAME VALUE], "..." when given many
  void optional_words(std::span<const std::string_view> words);  // [A | B]
  void more(std::string_view name);                              // [options]
  std::string troff() const;

 private:
  void bold(std::string_view word);
  void value(const Option& option);
  void flush();  // the bold words so far as one line
  std::string text_;
  std::string bold_;  // bold words that the next one joins on their line
};

// A word as troff writes it: each '-' escaped.
std::string troff_word(std::string_view word);

}  // namespace base
