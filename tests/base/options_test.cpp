// The neutral table of options: its parser, its usage entries and its
// synopsis in troff.
#include "base/options.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>

namespace {

// Checks the option code against one small table that the tests share. A helper runs the parser
// over that table and keeps its result together with the options handed to the callback, so one
// run can be judged by its words, its error and what was taken. The usage, synopsis and lookup
// tests read the same rows directly. The numbers here serve both as row ids and as indexes into
// the table, so both lists must stay in the same order.
enum { kFlag, kFile, kMany, kHelp, kLeft, kRight, kNeedy };

// The rows differ so that the rules have something to act on: --many may repeat, --help ends the
// parse and has a second name, --left has no text of its own, and -n names another option it
// needs.
constexpr std::array<base::Option, 7> kTable = {{
    {.id = kFlag, .name = "--flag", .help = "a flag"},
    {.id = kFile, .name = "--file", .value = "FILE", .help = "a file,\nof two lines"},
    {.id = kMany, .name = "--many", .value = "N=TEXT", .help = "one of many", .once = false},
    {.id = kHelp, .name = "--help", .ends = true, .alias = "-h"},
    {.id = kLeft, .name = "--left", .value = "SIDE"},
    {.id = kRight, .name = "--right", .value = "SIDE", .help = "one side"},
    {.id = kNeedy, .name = "-n", .value = "X", .help = "needs a file", .needs = "--file"},
}};

struct Taken {
  base::OptionsParsed parsed;
  std::vector<std::pair<int, std::string>> taken;
};

Taken parse(std::vector<std::string> args, std::string refusal = {}) {
  // The parser passes over the first argument as the program's name; without this line the first
  // real argument would be lost.
  args.insert(args.begin(), "prog");
  Taken run;
  const std::span<const base::Option> tables[] = {kTable};
  // The pair is recorded before the answer is given, so a refused value is in taken too. A
  // non-empty answer becomes the parse's error.
  run.parsed = base::parse_options(args, tables, [&](const base::Option& o, const std::string& v) {
    run.taken.emplace_back(o.id, v);
    return v == "bad" ? refusal : std::string();
  });
  return run;
}

TEST(Options, EachOptionFoundIsTakenWithItsValueAndTheRestAreWords) {
  const Taken run = parse(
      {"2", "--flag", "--file", "f.txt", "-", "-3", "--many", "1=a", "--many", "2=b", "--flag"});
  EXPECT_EQ(run.parsed.error, "");
  EXPECT_EQ(run.parsed.ended, nullptr);
  // A lone dash and a negative number count as words, while -x is refused as an unknown option in
  // the next test.
  EXPECT_EQ(run.parsed.words, (std::vector<std::string>{"2", "-", "-3"}));
  // --flag may come twice although its row does not clear once; --file, which takes a value, may
  // not.
  EXPECT_EQ(run.taken,
            (std::vector<std::pair<int, std::string>>{
                {kFlag, ""}, {kFile, "f.txt"}, {kMany, "1=a"}, {kMany, "2=b"}, {kFlag, ""}}));
}

TEST(Options, RefusalsComeInTheOrderOfTheArguments) {
  EXPECT_EQ(parse({"--file"}).parsed.error, "--file needs a value");
  EXPECT_EQ(parse({"--file", ""}).parsed.error, "--file needs a value");
  EXPECT_EQ(parse({"--file", "a", "--file", "b"}).parsed.error, "--file given twice");
  EXPECT_EQ(parse({"--bogus"}).parsed.error, "unknown option --bogus");
  EXPECT_EQ(parse({"-x", "--file"}).parsed.error, "unknown option -x");
  // This pair swaps the same two faults: the callback's refusal and the parser's own error compete
  // by position, and the earlier argument wins.
  EXPECT_EQ(parse({"--file", "bad", "--bogus"}, "no good").parsed.error, "no good");
  EXPECT_EQ(parse({"--bogus", "--file", "bad"}, "no good").parsed.error, "unknown option --bogus");
  // The value is the next argument, whatever it looks like.
  const Taken run = parse({"--file", "--help"});
  EXPECT_EQ(run.parsed.ended, nullptr);
  EXPECT_EQ(run.taken, (std::vector<std::pair<int, std::string>>{{kFile, "--help"}}));
}

TEST(Options, TheParseEndsAtAnEndingOptionByEitherName) {
  for (const char* name : {"--help", "-h"}) {
    const Taken run = parse({"--flag", name, "--bogus"});
    EXPECT_EQ(run.parsed.error, "");
    ASSERT_NE(run.parsed.ended, nullptr);
    EXPECT_EQ(run.parsed.ended->id, kHelp);
    EXPECT_EQ(run.taken.size(), 1u) << "the ending option is not taken";
  }
}

TEST(Options, UsageEntriesShareTextAndShowWhatTheyNeed) {
  // Text starts after 23 characters. A row without text joins the next one, so --help and --left
  // share the line of --right.
  EXPECT_EQ(base::usage_entries(kTable),
            "  --flag               a flag\n"
            "  --file FILE          a file,\n"
            "                       of two lines\n"
            "  --many N=TEXT        one of many\n"
            "  --help, --left SIDE, --right SIDE   one side\n"
            "  -n X --file FILE     needs a file\n");
  // A heading that leaves no two spaces before the text's column runs past it.
  EXPECT_EQ(base::usage_entry("1234567890123456789", "t"), "  1234567890123456789  t\n");
  // Two spaces of indent and 20 characters make 22, one short of 23, so three spaces follow
  // instead and the text starts after 25.
  EXPECT_EQ(base::usage_entry("12345678901234567890", "t"), "  12345678901234567890   t\n");
  EXPECT_EQ(base::usage_entry("--alone", ""), "  --alone\n");
}

TEST(Options, TheSynopsisIsTroff) {
  base::Synopsis s;
  s.form("prog");
  const std::array<std::string_view, 2> words = {"1", "2"};
  s.optional_words(words);
  s.more("options");
  s.form("prog");
  s.needed(kTable[kFlag]);
  s.needed(kTable[kFile]);
  s.optional(kTable[kMany]);
  s.optional(kTable[kFlag]);
  s.form("prog");
  s.either(kTable[kLeft], kTable[kRight]);
  s.optional(kTable[kFile]);
  // Each form after the first is preceded by .br. A row with once cleared gets the trailing dots,
  // and either writes the shared SIDE only once.
  EXPECT_EQ(s.troff(),
            ".B prog\n"
            ".RB [ 1 | 2 ]\n"
            ".RI [ options ]\n"
            ".br\n"
            ".B prog \\-\\-flag \\-\\-file\n"
            ".I FILE\n"
            ".RB [ \\-\\-many\n"
            ".IR N=TEXT ]...\n"
            ".RB [ \\-\\-flag ]\n"
            ".br\n"
            ".B prog\n"
            ".BR \\-\\-left | \\-\\-right\n"
            ".I SIDE\n"
            ".RB [ \\-\\-file\n"
            ".IR FILE ]\n");
}

TEST(Options, FindsARowByNameOrAlias) {
  // Comparing addresses proves that the table's own row comes back, not a copy.
  EXPECT_EQ(base::find_option(kTable, "-h"), &kTable[kHelp]);
  EXPECT_EQ(base::find_option(kTable, "--right"), &kTable[kRight]);
  EXPECT_EQ(base::find_option(kTable, "--none"), nullptr);
  EXPECT_EQ(base::find_option(kTable, ""), nullptr);
}

}  // namespace
