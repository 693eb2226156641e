/*
 * Turns the report's command line into one ReportRequest and describes the same options for the
 * usage and the man page. A constant table holds the options; the parser hands each one it meets
 * to take_option, which checks its value alone and stores it. Only when all are read does
 * refused_options judge them together, since they may come in any order. The request then yields
 * the narrower request of an export, a plot or a check. The table's form bits serve the synopsis,
 * while the clashes are coded by hand, so a new option needs both.
 */
#include "report/report_options.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>

namespace report {

namespace {

using Run = ReportRequest::Run;

// The rows' ids, in the table's order (the usage's).
enum Id {
  kExportCsv,
  kExportFrd,
  kExportPng,
  kExportSvg,
  kOutput,
  kSweep,
  kMicCal,
  kSmooth,
  kDetector,
  kLabel,
  kPlot,
  kLimits,
  kCheck,
  // Last, so that its value is the number of rows and sizes the table.
  kRows,
};

// The forms of the command in the synopsis, a bit each: the runs.
enum Form : unsigned {
  // Single bits, so that a row can list several forms: kPlots is 4 | 8 = 12, and a row belongs to
  // a form when the two share a bit.
  kCsv = 1,
  kFrd = 2,
  kPng = 4,
  kSvg = 8,
  kChecked = 16,
  kExports = kCsv | kFrd | kPng | kSvg,
  kPlots = kPng | kSvg,
  kEvery = kExports | kChecked,
};

constexpr base::OptionRun kReport = base::OptionRun::Report;

// A row's place must equal its id. The rows that start a run have `once` false, which leaves a
// second one to take_option and its own message. A run row with no help shares the text of the row
// after it, and add_synopsis then joins the two in one form, so such a pair must stay adjacent.
constexpr std::array<base::Option, kRows> kOptions = {{
    {.id = kExportCsv,
     .name = "--export-csv",
     .value = "FILE.snv",
     .help = "write a measurement file as CSV to standard output\n"
             "and exit: frequency in Hz, then each sweep's level\n"
             "and dB re full scale (and the detector's phase,\n"
             "distortion, noise and settling where it read them)",
     .run = kReport,
     .once = false,
     .forms = kCsv},
    {.id = kExportFrd,
     .name = "--export-frd",
     .value = "FILE.snv",
     .help = "write one sweep as FRD text (Hz, dB, phase: the\n"
             "detector's, else 0) to standard output and exit;\n"
             "points with no signal are left out",
     .run = kReport,
     .once = false,
     .forms = kFrd},
    {.id = kExportPng,
     .name = "--export-png",
     .value = "FILE.snv",
     .run = kReport,
     .once = false,
     .forms = kPng},
    {.id = kExportSvg,
     .name = "--export-svg",
     .value = "FILE.snv",
     .help = "plot every sweep of a\n"
             "measurement file (log frequency, dB re full scale)\n"
             "as a PNG picture or an SVG drawing and exit",
     .run = kReport,
     .once = false,
     .forms = kSvg},
    {.id = kOutput,
     .name = "-o",
     .value = "FILE",
     .help = "write the export to FILE instead of standard output",
     .run = kReport,
     .forms = kExports},
    {.id = kSweep,
     .name = "--sweep",
     .value = "N",
     .help = "the sweep of --export-frd, 1 to 7 (default 1), or the\n"
             "one sweep --check checks (default: every one)",
     .run = kReport,
     .forms = kFrd | kChecked},
    {.id = kMicCal,
     .name = "--mic-cal",
     .value = "FILE",
     .help = "subtract a microphone calibration file from the dB of\n"
             "the exports, plots and checks: Hz and dB a line (a\n"
             "third column, the phase, is skipped), at most 4 MiB",
     .run = kReport,
     .forms = kEvery},
    {.id = kSmooth,
     .name = "--smooth",
     .value = "1/N",
     .help = "smooth the exported or plotted dB over 1/N octave, in\n"
             "power: N is 1, 3, 6, 12, 24 or 48 (default: none)",
     .run = kReport,
     .forms = kEvery},
    {.id = kDetector,
     .name = "--detector",
     .value = "full|peak",
     .help = "full (the default): level, phase and distortion from\n"
             "the detector's readings in NAME.json beside the file\n"
             "where there are; peak: the file's 8-bit levels alone",
     .run = kReport,
     .forms = kEvery},
    // Once for each sweep: the part refuses a second one of a sweep.
    {.id = kLabel,
     .name = "--label",
     .value = "N=TEXT",
     .help = "name sweep N in a plot's legend (default: Sweep N)",
     .run = kReport,
     .once = false,
     .forms = kPlots},
    {.id = kPlot,
     .name = "--plot",
     .value = "level|phase|thd|noise",
     .help = "what a plot draws:\n"
             "level (the default), phase in degrees, THD in dB re\n"
             "the fundamental over the stimulus's own, or noise in\n"
             "dB re full scale; all but level need the detector's\n"
             "readings",
     .run = kReport,
     .forms = kPlots},
    {.id = kLimits,
     .name = "--limits",
     .value = "MASK",
     .help = "draw a mask's limit lines in a plot (lines of\n"
             "'upper HZ DB' and 'lower HZ DB', and 'thd HZ DB' of\n"
             "THD re the fundamental; two at one frequency a\n"
             "step; '#' comments), at most 1 MiB\n"
             "An export exits with status 1 and one line on\n"
             "standard error for a measurement, calibration or\n"
             "mask file it cannot use (a bad calibration or mask\n"
             "line by its number), or a sweep the file does not\n"
             "hold",
     .run = kReport,
     .forms = kPlots | kChecked},
    {.id = kCheck,
     .name = "--check",
     .value = "FILE.snv",
     .help = "check each sweep against the mask and\n"
             "print pass or fail with its worst point; exit 0\n"
             "when all pass, 1 when one fails, 2 for a file it\n"
             "cannot use or thd lines with no THD readings",
     .run = kReport,
     .once = false,
     .needs = "--limits",
     .forms = kChecked},
}};

// Run at compile time: a row added or moved without its id stops the build.
constexpr bool ids_in_order() {
  for (std::size_t i = 0; i < kOptions.size(); ++i)
    if (kOptions[i].id != static_cast<int>(i)) return false;
  return true;
}
static_assert(ids_in_order());

// The rows that name the measurement file, each starting a run of its own.
Run run_of(int id) {
  // None marks a row that only modifies a run; take_option and add_synopsis tell the two kinds of
  // row apart by it.
  switch (id) {
    case kExportCsv:
      return Run::Csv;
    case kExportFrd:
      return Run::Frd;
    case kExportPng:
      return Run::Png;
    case kExportSvg:
      return Run::Svg;
    case kCheck:
      return Run::Check;
    default:
      return Run::None;
  }
}

// Empty, or why the options of an export or a check do not go together.
std::string plot_options_clash(const ReportRequest& r) {
  // A check names a measurement file too, so a file alone does not mean an export.
  const bool check = r.run == Run::Check;
  const bool exporting = !r.file.empty() && !check;
  const bool plot = exporting && r.plot();
  if (r.smoothing > 0 && r.file.empty()) return "--smooth goes with an export or --check";
  if (!r.limits.empty() && !plot && !check)
    return "--limits goes with --export-png, --export-svg or --check";
  if (check && r.limits.empty()) return "--check needs --limits MASK";
  const bool labelled =
      std::any_of(r.labels.begin(), r.labels.end(), [](const auto& l) { return !l.empty(); });
  if (labelled && !plot) return "--label goes with --export-png or --export-svg";
  // Tested by the flag and not the value, so that an explicit `--plot level` without a plot is
  // refused although level is the default.
  if (r.quantity_given && !plot) return "--plot goes with --export-png or --export-svg";
  if (r.detector_given && r.file.empty()) return "--detector goes with an export or --check";
  // A quantity other than Level has passed the test above, so a plot is certain here.
  if (r.quantity != Quantity::Level && r.detector == Detector::Peak)
    return "--plot level alone goes with --detector peak: the 8-bit levels have no phase, THD "
           "or noise";
  // A check is refused here as well: its file is set, but it is no export.
  if (!r.output.empty() && !exporting) return "-o goes with an export";
  if (r.output.empty()) return {};
  // An export reads these files, so its output must be none of them. Inputs not given are empty
  // and skipped.
  for (const std::string* input : {&r.file, &r.mic_cal, &r.limits})
    if (!input->empty() && base::same_file(r.output, *input))
      return "-o " + r.output + " is the input " + *input + ": the export would write over it";
  return {};
}

}  // namespace

ExportRequest ReportRequest::export_request() const {
  ExportRequest request;
  // Any run but Frd becomes Csv, so the caller must have made sure that the run is one of the two.
  request.format = run == Run::Frd ? ExportRequest::Format::Frd : ExportRequest::Format::Csv;
  request.file = file;
  request.sweep = sweep;
  request.mic_cal = mic_cal;
  request.smoothing = smoothing;
  request.detector = detector;
  return request;
}

PlotRequest ReportRequest::plot_request() const {
  PlotRequest request;
  // Any run but Png becomes Svg; ask for this only when plot() holds.
  request.format = run == Run::Png ? PlotRequest::Format::Png : PlotRequest::Format::Svg;
  request.file = file;
  request.mic_cal = mic_cal;
  request.limits = limits;
  request.smoothing = smoothing;
  request.labels = labels;
  request.quantity = quantity;
  request.detector = detector;
  return request;
}

CheckRequest ReportRequest::check_request() const {
  CheckRequest request;
  request.file = file;
  request.mic_cal = mic_cal;
  request.limits = limits;
  request.smoothing = smoothing;
  // 0 stands for every sweep. Without the flag, the default of 1, meant for the FRD export, would
  // limit a check to the first sweep.
  request.sweep = sweep_given ? sweep : 0;
  request.detector = detector;
  return request;
}

std::span<const base::Option> report_options() {
  return kOptions;
}

// Stores one option's value, or gives the message that refuses it and leaves that field as it was.
// It looks at other options only to catch a second run or a second label of one sweep; what
// depends on the whole line waits for refused_options.
std::string take_option(ReportRequest& r, const base::Option& option, const std::string& v) {
  if (const Run run = run_of(option.id); run != Run::None) {
    // A file already set means a run was already chosen, so `--export-csv a.snv --check a.snv`
    // ends here.
    if (!r.file.empty()) return "one export at a time";
    r.file = v;
    r.option = option.name;
    r.run = run;
    return {};
  }
  switch (static_cast<Id>(option.id)) {
    case kOutput:
      r.output = v;
      break;
    case kLimits:
      r.limits = v;
      break;
    case kMicCal:
      r.mic_cal = v;
      break;
    case kSweep: {
      std::size_t n = 0;
      // The range is tested before the cast, so the int always holds 1 to 7.
      if (!base::parse_size(v, n) || n < 1 || n > 7) return "--sweep takes 1 to 7";
      r.sweep = static_cast<int>(n);
      r.sweep_given = true;
      break;
    }
    case kSmooth: {
      std::size_t n = 0;
      // The prefix is tested first, since substr(2) would throw on a value shorter than two
      // characters. "1/12" leaves "12" and stores 12; "1/5" parses but is not among the widths
      // offered.
      const bool offered = v.starts_with("1/") && base::parse_size(v.substr(2), n) &&
                           (n == 1 || n == 3 || n == 6 || n == 12 || n == 24 || n == 48);
      if (!offered) return "--smooth takes 1/1, 1/3, 1/6, 1/12, 1/24 or 1/48";
      r.smoothing = static_cast<int>(n);
      break;
    }
    case kDetector:
      if (v != "full" && v != "peak") return "--detector takes full or peak";
      r.detector = v == "full" ? Detector::Full : Detector::Peak;
      r.detector_given = true;
      break;
    case kPlot: {
      // The names are matched whole and in lower case; the message below lists them again and must
      // change with them.
      constexpr std::pair<const char*, Quantity> kQuantities[] = {{"level", Quantity::Level},
                                                                  {"phase", Quantity::Phase},
                                                                  {"thd", Quantity::Thd},
                                                                  {"noise", Quantity::Noise}};
      const auto* q = std::find_if(std::begin(kQuantities), std::end(kQuantities),
                                   [&](const auto& e) { return v == e.first; });
      if (q == std::end(kQuantities)) return "--plot takes level, phase, thd or noise";
      r.quantity = q->second;
      r.quantity_given = true;
      break;
    }
    case kLabel: {
      // The plot's stroked font has printable ASCII, and a legend room for 32.
      const std::size_t equals = v.find('=');
      // Split at the first '=', so the text may hold more of them: "2=Left=A" gives sweep 2 the
      // name "Left=A".
      std::size_t n = 0;
      // With no '=', equals + 1 would wrap to 0 and take the whole value as text, hence the test.
      const std::string text = equals == std::string::npos ? "" : v.substr(equals + 1);
      if (equals == std::string::npos || !base::parse_size(v.substr(0, equals), n) || n < 1 ||
          n > 7 || text.empty() || text.size() > 32 ||
          !std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; }))
        return "--label takes N=TEXT: a sweep from 1 to 7 and up to 32 printable ASCII characters";
      // An empty text was refused above, so a filled slot can only mean an earlier label for this
      // sweep. Sweeps count from 1 and the slots from 0.
      if (!r.labels[n - 1].empty()) return "--label " + std::to_string(n) + " given twice";
      r.labels[n - 1] = text;
      break;
    }
    default:
      break;
  }
  return {};
}

std::string refused_options(const ReportRequest& r) {
  // An FRD export takes one sweep and a check can be narrowed to one; the other runs take every
  // sweep. The flag is needed because `sweep` is 1 even when the option was not given.
  if (r.sweep_given && (r.file.empty() || (r.run != Run::Frd && r.run != Run::Check)))
    return "--sweep goes with --export-frd or --check";
  if (!r.mic_cal.empty() && r.file.empty()) return "--mic-cal goes with an export or --check";
  return plot_options_clash(r);
}

std::string parse_report_options(const std::vector<std::string>& argv, ReportRequest* request,
                                 std::vector<std::string>* words) {
  const std::span<const base::Option> tables[] = {kOptions};
  // Values go straight into `request`, which is not cleared first, so pass a fresh one. After a
  // refusal it may hold part of the line.
  const base::OptionsParsed parsed =
      base::parse_options(argv, tables, [&](const base::Option& option, const std::string& value) {
        return take_option(*request, option, value);
      });
  // Filled even when the line is refused; null when the caller does not want the words.
  if (words) *words = parsed.words;
  // An error in a single option comes before any clash, as a half-read line could report clashes
  // that are not there.
  return parsed.error.empty() ? refused_options(*request) : parsed.error;
}

// Writes one form for each run, with its file first, then the option it needs, then the optional
// ones that share a form bit with it.
void add_synopsis(base::Synopsis& synopsis) {
  for (std::size_t i = 0; i < kOptions.size(); ++i) {
    const base::Option& first = kOptions[i];
    if (run_of(first.id) == Run::None) continue;
    synopsis.form("sonovia");
    unsigned forms = first.forms;
    // Two runs that share their text in the usage share their form.
    if (first.help.empty() && i + 1 < kOptions.size()) {
      // Steps past the second row so that the loop does not give it a form of its own. For PNG and
      // SVG the bits become 4 | 8 = 12, which brings in --label (12) but not --sweep (1's
      // neighbour 2, with 16: 18).
      const base::Option& second = kOptions[++i];
      synopsis.either(first, second);
      forms |= second.forms;
    } else {
      synopsis.needed(first);
    }
    // Only the first row of a pair is asked for what it needs.
    const base::Option* needed = base::find_option(kOptions, first.needs);
    if (needed) synopsis.needed(*needed);
    // The needed option is left out by its address: --limits carries the check's bit and would
    // otherwise appear in that form twice, as needed and as optional.
    for (const base::Option& option : kOptions)
      if (run_of(option.id) == Run::None && &option != needed && (option.forms & forms))
        synopsis.optional(option);
  }
}

}  // namespace report
