// The report's part of the command line: the options of the exports, the
// plots and the mask check, read into one request.
#include <gtest/gtest.h>

#include "base/options.h"
#include "base/readable_file.h"
#include "report/mic_cal.h"
#include "report/report_options.h"

namespace {

using Kind = report::ReportRequest::Run;

// What one parse left behind. An empty error means the arguments were accepted; the request is
// worth reading only then, so the tests check error first.
struct Parsed {
  report::ReportRequest request;
  std::string error;
};

// The arguments come by value because the program's name is put in front of them, as in a real
// argv; the tables below therefore list only what follows it. No list for plain words is handed
// over here, so the test of those calls the parser itself.
Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "sonovia");
  Parsed p;
  p.error = report::parse_report_options(args, &p.request);
  return p;
}

// The rows with --sweep and --mic-cal ahead of the export show that order does not matter: whether
// an option goes with the run can be settled only once the whole line is read. Rows that leave
// them out pin the defaults, sweep 1 and an empty calibration path.
TEST(ReportOptions, ExportsNeedNoMachine) {
  struct Case {
    std::vector<std::string> args;
    Kind run;
    const char* file;
    int sweep;
    const char* mic_cal;
  } cases[] = {
      {{"--export-csv", "m.snv"}, Kind::Csv, "m.snv", 1, ""},
      {{"--export-frd", "m.snv"}, Kind::Frd, "m.snv", 1, ""},
      {{"--sweep", "7", "--mic-cal", "c.txt", "--export-frd", "m.snv"},
       Kind::Frd,
       "m.snv",
       7,
       "c.txt"},
      {{"--mic-cal", "c.txt", "--export-csv", "m.snv"}, Kind::Csv, "m.snv", 1, "c.txt"},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.args);
    // ASSERT rather than EXPECT: the fields of a refused request would only add misleading
    // failures. It ends the whole test, so the rows after a refused one are not tried.
    ASSERT_EQ(p.error, "") << c.args[0];
    EXPECT_EQ(p.request.run, c.run) << c.args[0];
    const report::ExportRequest e = p.request.export_request();
    // The table holds CSV and FRD runs alone, so whatever is not Frd must come out as Csv.
    EXPECT_EQ(e.format, c.run == Kind::Frd ? report::ExportRequest::Format::Frd
                                           : report::ExportRequest::Format::Csv);
    EXPECT_EQ(e.file, c.file);
    EXPECT_EQ(e.sweep, c.sweep);
    EXPECT_EQ(e.mic_cal, c.mic_cal);
  }
}

// Plots and the mask check need no machine either; their options go to
// them, and to the exports that take them.
TEST(ReportOptions, PlotsAndChecks) {
  // smoothing is the denominator of the fraction, so 1/48 is expected as 48 and 1/1 as 1, while 0
  // stands for no --smooth at all. check_sweep is compared for check runs only, which is why the
  // FRD row with --sweep 3 can leave it at 0.
  struct Case {
    std::vector<std::string> args;
    Kind run;
    int smoothing, check_sweep;
    const char *limits, *output, *label2;
  } cases[] = {
      {{"--export-png", "m.snv"}, Kind::Png, 0, 0, "", "", ""},
      {{"--export-svg", "m.snv", "-o", "m.svg", "--smooth", "1/48", "--limits", "k.txt", "--label",
        "2=Left = woofer"},
       Kind::Svg,
       48,
       0,
       "k.txt",
       "m.svg",
       "Left = woofer"},
      {{"--smooth", "1/1", "--export-csv", "m.snv", "-o", "m.csv"},
       Kind::Csv,
       1,
       0,
       "",
       "m.csv",
       ""},
      {{"--export-frd", "m.snv", "--smooth", "1/12", "--sweep", "3"}, Kind::Frd, 12, 0, "", "", ""},
      {{"--check", "m.snv", "--limits", "k.txt"}, Kind::Check, 0, 0, "k.txt", "", ""},
      {{"--limits", "k.txt", "--sweep", "7", "--check", "m.snv", "--smooth", "1/24"},
       Kind::Check,
       24,
       7,
       "k.txt",
       "",
       ""},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.args);
    ASSERT_EQ(p.error, "") << c.args[0];
    const report::ReportRequest& r = p.request;
    EXPECT_EQ(r.run, c.run) << c.args[0];
    EXPECT_EQ(r.file, "m.snv");
    EXPECT_EQ(r.smoothing, c.smoothing) << c.args[0];
    EXPECT_EQ(r.limits, c.limits) << c.args[0];
    EXPECT_EQ(r.output, c.output) << c.args[0];
    // Labels are stored from index 0, so sweep 2's is at 1. The argument 2=Left = woofer is split
    // at its first equals sign, and the second stays in the text: Left = woofer.
    EXPECT_EQ(r.labels[1], c.label2) << c.args[0];
    if (c.run == Kind::Check) {
      const report::CheckRequest check = r.check_request();
      // A check without --sweep carries 0, which run_check takes as a check of each sweep, where
      // an export without it falls back to sweep 1.
      EXPECT_EQ(check.sweep, c.check_sweep) << c.args[0];
      EXPECT_EQ(check.limits, c.limits);
      EXPECT_EQ(check.smoothing, c.smoothing);
    }
    if (r.plot()) {
      const report::PlotRequest plot = r.plot_request();
      EXPECT_EQ(plot.format, c.run == Kind::Png ? report::PlotRequest::Format::Png
                                                : report::PlotRequest::Format::Svg);
      // The whole set of labels is compared, so one moved to another sweep on its way into the
      // plot's request would show.
      EXPECT_EQ(plot.labels, r.labels);
      EXPECT_EQ(plot.limits, c.limits);
    }
  }
}

// Each row is meant to break one rule. 1/3 is a good fraction refused for want of a run, 1/5 a bad
// one refused although its run is there; sweeps 0 and 8 lie just outside the range, and a word in
// place of a number gets the same answer. --label may be repeated for different sweeps, so its
// refusal names the sweep given twice.
TEST(ReportOptions, ErrorsNameTheProblem) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--export-csv"}, "--export-csv needs a value"},
      {{"--export-frd", "m.snv", "--sweep"}, "--sweep needs a value"},
      {{"--export-frd", "m.snv", "--sweep", "0"}, "--sweep takes 1 to 7"},
      {{"--export-frd", "m.snv", "--sweep", "8"}, "--sweep takes 1 to 7"},
      {{"--export-frd", "m.snv", "--sweep", "two"}, "--sweep takes 1 to 7"},
      {{"--sweep", "2"}, "--sweep goes with --export-frd or --check"},
      {{"--export-csv", "m.snv", "--sweep", "2"}, "--sweep goes with --export-frd or --check"},
      {{"--mic-cal", "c.txt"}, "--mic-cal goes with an export or --check"},
      {{"--export-csv", "m.snv", "--mic-cal"}, "--mic-cal needs a value"},
      {{"--export-csv", "a.snv", "--export-frd", "b.snv"}, "one export at a time"},
      {{"--check", "a.snv", "--check", "a.snv"}, "one export at a time"},
      {{"--check", "m.snv"}, "--check needs --limits MASK"},
      {{"--smooth", "1/3"}, "--smooth goes with an export or --check"},
      {{"--export-csv", "m.snv", "--smooth", "1/5"},
       "--smooth takes 1/1, 1/3, 1/6, 1/12, 1/24 or 1/48"},
      {{"--export-csv", "m.snv", "--limits", "k.txt"},
       "--limits goes with --export-png, --export-svg or --check"},
      {{"--export-frd", "m.snv", "--label", "1=a"},
       "--label goes with --export-png or --export-svg"},
      {{"--export-png", "m.snv", "--label", "8=a"},
       "--label takes N=TEXT: a sweep from 1 to 7 and up to 32 printable ASCII characters"},
      {{"--export-png", "m.snv", "--label", "1=a", "--label", "1=b"}, "--label 1 given twice"},
      {{"--check", "m.snv", "--limits", "k.txt", "-o", "r.txt"}, "-o goes with an export"},
      {{"--export-csv", "m.snv", "-o", "m.snv"},
       "-o m.snv is the input m.snv: the export would write over it"},
      {{"--headless"}, "unknown option --headless"},
      {{"--export-csv", "m.snv", "--detector", "rms"}, "--detector takes full or peak"},
      {{"--detector", "peak"}, "--detector goes with an export or --check"},
      {{"--export-png", "m.snv", "--plot", "gain"}, "--plot takes level, phase, thd or noise"},
      {{"--export-csv", "m.snv", "--plot", "thd"}, "--plot goes with --export-png or --export-svg"},
      {{"--export-svg", "m.snv", "--plot", "phase", "--detector", "peak"},
       "--plot level alone goes with --detector peak: the 8-bit levels have no phase, THD or "
       "noise"},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.args);
    // The full text is compared, so rewording a message in the parser means changing its row here
    // too.
    EXPECT_EQ(p.error, c.says) << c.args[0];
  }
}

// --detector and --plot reach the runs that take them.
TEST(ReportOptions, TheDetectorAndThePlottedQuantity) {
  // Rows without --detector or --plot pin the defaults, Full and Level. For the CSV and check rows
  // the quantity is only a filler, as those requests are not asked for one.
  struct Case {
    std::vector<std::string> args;
    report::Detector detector;
    report::Quantity quantity;
  } cases[] = {
      {{"--export-png", "m.snv"}, report::Detector::Full, report::Quantity::Level},
      {{"--export-svg", "m.snv", "--plot", "phase"},
       report::Detector::Full,
       report::Quantity::Phase},
      {{"--plot", "thd", "--export-png", "m.snv", "--detector", "full"},
       report::Detector::Full,
       report::Quantity::Thd},
      {{"--export-svg", "m.snv", "--plot", "noise"},
       report::Detector::Full,
       report::Quantity::Noise},
      {{"--export-png", "m.snv", "--plot", "level", "--detector", "peak"},
       report::Detector::Peak,
       report::Quantity::Level},
      {{"--export-csv", "m.snv", "--detector", "peak"},
       report::Detector::Peak,
       report::Quantity::Level},
      {{"--check", "m.snv", "--limits", "k.txt", "--detector", "peak"},
       report::Detector::Peak,
       report::Quantity::Level},
  };
  for (const auto& c : cases) {
    // Several rows begin with the same option and file, so the last argument is added to tell them
    // apart. A row of two arguments shows its file twice: --export-png m.snv m.snv.
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args.back());
    const Parsed p = parse(c.args);
    ASSERT_EQ(p.error, "");
    const report::ReportRequest& r = p.request;
    // The detector has to reach three separate requests, built by different methods, so each kind
    // of run is followed to its own.
    if (r.plot()) {
      EXPECT_EQ(r.plot_request().detector, c.detector);
      EXPECT_EQ(r.plot_request().quantity, c.quantity);
    } else if (r.run == Kind::Check) {
      EXPECT_EQ(r.check_request().detector, c.detector);
    } else {
      EXPECT_EQ(r.export_request().detector, c.detector);
    }
  }
}

// An option given twice would have its second value replace the first: a
// check could pass against the mask given last.
TEST(ReportOptions, AnOptionThatTakesAValueIsGivenOnce) {
  // Rows below pick a run by its index here, and it must be one that accepts the option: --sweep
  // would be refused with a plot, --plot with an FRD export.
  const std::vector<std::vector<std::string>> runs = {
      {"--export-png", "m.snv"}, {"--export-frd", "m.snv"}, {"--check", "m.snv"}};
  const struct {
    const char* option;
    const char* value;
    std::size_t run;  // of `runs`, the one the option goes with
  } cases[] = {{"--limits", "k.txt", 2},  {"--smooth", "1/3", 0}, {"-o", "p.png", 0},
               {"--mic-cal", "c.txt", 1}, {"--sweep", "2", 1},    {"--detector", "peak", 1},
               {"--plot", "thd", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    // A copy, since the row adds to it and other rows start from the same run.
    std::vector<std::string> args = runs[c.run];
    if (c.run == 2 && std::string(c.option) != "--limits")
      args.insert(args.end(), {"--limits", "k.txt"});
    args.insert(args.end(), {c.option, c.value});
    // Given once, the option must pass; otherwise the refusal below could come from something
    // other than the repeat.
    ASSERT_EQ(parse(args).error, "");
    // The same value again, so even a repeat that would change nothing is refused.
    args.insert(args.end(), {c.option, c.value});
    EXPECT_EQ(parse(args).error, std::string(c.option) + " given twice");
  }
}

// The words are the caller's: the report takes none of its own.
TEST(ReportOptions, WordsAreLeftToTheCaller) {
  report::ReportRequest r;
  std::vector<std::string> words;
  EXPECT_EQ(
      report::parse_report_options({"sonovia", "a.snv", "--export-png", "b.snv", "2"}, &r, &words),
      "");
  // The words keep their order. Neither the program's name nor b.snv is among them, the latter
  // having been taken as the value of --export-png.
  EXPECT_EQ(words, (std::vector<std::string>{"a.snv", "2"}));
  // The request also keeps the run's option as it was typed.
  EXPECT_EQ(r.option, "--export-png");
  EXPECT_EQ(r.file, "b.snv");
}

// The usage's entries of the report say how large a calibration file it
// takes, as its refusal does.
TEST(ReportOptions, TheUsageSaysTheLimitOfTheCalibrationFile) {
  const std::string help = base::usage_entries(report::report_options());
  // The size is built from the parser's own constant, so a changed limit needs no edit here, while
  // the words before it must stay as they are.
  EXPECT_NE(help.find("is skipped), at most " + base::size_text(report::kMaxMicCalBytes)),
            std::string::npos)
      << help;
  // Spaces count in these searches: two before the option and three before its description.
  EXPECT_NE(help.find("  --check FILE.snv --limits MASK   check each sweep"), std::string::npos);
  EXPECT_NE(help.find("  --export-png FILE.snv, --export-svg FILE.snv   plot every sweep"),
            std::string::npos);
}

}  // namespace
