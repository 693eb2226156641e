#include "pc/machine/command_line.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <set>

namespace pc {

namespace {

bool parse_size(const std::string& s, std::size_t& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// One file: the same device and inode when both are there, else the same
// path once made absolute and normalised (links in it followed).
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  std::error_code ec;
  auto normal = [&](const std::string& path) {
    return std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  };
  const auto pa = normal(a), pb = normal(b);
  return ec ? a == b : pa == pb;
}

// The options of the plots and the mask check: empty, or why `v` is wrong.
std::string take_plot_option(CommandLine& cl, const std::string& a, const std::string& v) {
  if (a == "-o") {
    cl.output = v;
  } else if (a == "--limits") {
    cl.limits = v;
  } else if (a == "--smooth") {
    std::size_t n = 0;
    const bool offered = v.starts_with("1/") && parse_size(v.substr(2), n) &&
                         (n == 1 || n == 3 || n == 6 || n == 12 || n == 24 || n == 48);
    if (!offered) return "--smooth takes 1/1, 1/3, 1/6, 1/12, 1/24 or 1/48";
    cl.smoothing = static_cast<int>(n);
  } else if (a == "--label") {
    // The plot's stroked font has printable ASCII, and a legend room for 32.
    const std::size_t equals = v.find('=');
    std::size_t n = 0;
    const std::string text = equals == std::string::npos ? "" : v.substr(equals + 1);
    if (equals == std::string::npos || !parse_size(v.substr(0, equals), n) || n < 1 || n > 7 ||
        text.empty() || text.size() > 32 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; }))
      return "--label takes N=TEXT: a sweep from 1 to 7 and up to 32 printable ASCII characters";
    if (!cl.labels[n - 1].empty()) return "--label " + std::to_string(n) + " given twice";
    cl.labels[n - 1] = text;
  }
  return {};
}

// Empty, or why the options of an export or a check do not go together.
std::string plot_options_clash(const CommandLine& cl, bool check) {
  const bool exporting = !cl.export_file.empty() && !check;
  const bool plot = exporting && (cl.export_format == CommandLine::Format::Png ||
                                  cl.export_format == CommandLine::Format::Svg);
  if (cl.smoothing > 0 && cl.export_file.empty()) return "--smooth goes with an export or --check";
  if (!cl.limits.empty() && !plot && !check)
    return "--limits goes with --export-png, --export-svg or --check";
  if (check && cl.limits.empty()) return "--check needs --limits MASK";
  const bool labelled =
      std::any_of(cl.labels.begin(), cl.labels.end(), [](const auto& l) { return !l.empty(); });
  if (labelled && !plot) return "--label goes with --export-png or --export-svg";
  if (!cl.output.empty() && !exporting) return "-o goes with an export";
  if (cl.output.empty()) return {};
  for (const std::string* input : {&cl.export_file, &cl.mic_cal, &cl.limits})
    if (!input->empty() && same_file(cl.output, *input))
      return "-o " + cl.output + " is the input " + *input + ": the export would write over it";
  return {};
}

// A word of the program's own: the printer port, read as a decimal number
// as the program reads it.
bool port_argument(const std::string& a) {
  const std::size_t digits = !a.empty() && (a[0] == '-' || a[0] == '+') ? 1 : 0;
  return a.size() > digits && std::all_of(a.begin() + static_cast<long>(digits), a.end(),
                                          [](char c) { return c >= '0' && c <= '9'; });
}

// Empty, or why a word or a machine's option would go unused: `alone` is
// the option of a run without the machine (an export, a check,
// --list-devices), empty for a run of the program.
std::string unused_words(const CommandLine& cl, const std::string& alone,
                         const std::string& run_option) {
  if (!alone.empty() && !run_option.empty())
    return run_option + " goes with a run of the program, not with " + alone;
  if (!alone.empty() && !cl.args.empty())
    return cl.args[0] + " would go unused: " + alone +
           (alone == "--list-devices" ? " takes no argument" : " takes one measurement file");
  if (!cl.args.empty() && !port_argument(cl.args[0]))
    return "unknown argument " + cl.args[0] +
           " (the program's one argument is the printer port, 1 or 2)";
  if (cl.args.size() > 1)
    return cl.args[1] + " would go unused: the program's one argument is the printer port";
  return {};
}

}  // namespace

std::string usage_line() {
  return "usage: sonovia [1|2] [options]";
}

std::string usage_text() {
  return usage_line() + "\n" +
         "  1|2                  printer port of the graph printout (default 1)\n"
         "  --headless           no window, virtual clock, no sound device\n"
         "  --script FILE        input script, at most 4 MiB: a file, a pipe or a\n"
         "                       FIFO (waited for until its writer comes); '-'\n"
         "                       reads standard input (headless without a script,\n"
         "                       the program ends at once)\n"
         "  --dut CHAIN          device under test of the loopback (default flat):\n"
         "                       flat, gain:DB, lowpass:HZ[:Q], highpass:HZ[:Q],\n"
         "                       bandpass:HZ:Q, notch:HZ:Q, peak:HZ:Q:DB, noise:LSB,\n"
         "                       joined by commas\n"
         "  --input loopback|host|FILE.wav   digitizer input (default loopback); a\n"
         "                       WAV file of at most 1 GiB\n"
         "  --output host|none   sound output (default host)\n"
         "  --list-devices       list the host's sound outputs and inputs by name and\n"
         "                       exit (status 1 when there is no sound system or\n"
         "                       no device of either kind)\n"
         "  --output-device NAME   the sound output to play on (default: the\n"
         "                       system's default); with --output host, in a window\n"
         "  --input-device NAME  the sound input of --input host (default: the\n"
         "                       system's default)\n"
         "                       An output that cannot be opened is one line on\n"
         "                       standard error and the tone is silent; an input\n"
         "                       that cannot be opened ends the run with status 1\n"
         "  --input-gain DB      with --input host: a gain on what the input hears,\n"
         "                       -60 to 60 (default 0: a unity loop reads as the\n"
         "                       loopback does; a chain that loses 6 dB reads so\n"
         "                       with --input-gain 6)\n"
         "  --no-fm              no FM chip: the program runs silent\n"
         "  --record FILE.wav    also write the line out, in device time\n"
         "  --no-mouse           no mouse driver: the keyboard drives the pointer\n"
         "  --heap BYTES         size of the far heap (default 8388608)\n"
         "  --scale N            window scale factor (default: the largest that fits)\n"
         "  --fullscreen         fill the display\n"
         "  --lpt1 DEST, --lpt2 DEST   printer destination: a device or file path,\n"
         "                       lp:QUEUE for a print queue, or FILE.png for a page\n"
         "                       image (default: a new numbered page image for each\n"
         "                       printout in the current directory)\n"
         "  --trace-ports FILE   write every port write: time in us, port, value\n"
         "  --export-csv FILE.snv   write a measurement file as CSV to standard output\n"
         "                       and exit: frequency in Hz, then each sweep's level\n"
         "                       and dB re full scale\n"
         "  --export-frd FILE.snv   write one sweep as FRD text (Hz, dB, phase 0) to\n"
         "                       standard output and exit; points with no signal\n"
         "                       are left out\n"
         "  --export-png FILE.snv, --export-svg FILE.snv   plot every sweep of a\n"
         "                       measurement file (log frequency, dB re full scale)\n"
         "                       as a PNG picture or an SVG drawing and exit\n"
         "  -o FILE              write the export to FILE instead of standard output\n"
         "  --sweep N            the sweep of --export-frd, 1 to 7 (default 1), or the\n"
         "                       one sweep --check checks (default: every one)\n"
         "  --mic-cal FILE       subtract a microphone calibration file from the dB of\n"
         "                       the exports, plots and checks: Hz and dB a line (a\n"
         "                       third column, the phase, is skipped), at most 4 MiB\n"
         "  --smooth 1/N         smooth the exported or plotted dB over 1/N octave, in\n"
         "                       power: N is 1, 3, 6, 12, 24 or 48 (default: none)\n"
         "  --label N=TEXT       name sweep N in a plot's legend (default: Sweep N)\n"
         "  --limits MASK        draw a mask's limit lines in a plot (lines of\n"
         "                       'upper HZ DB' and 'lower HZ DB', two at one\n"
         "                       frequency a step; '#' comments), at most 1 MiB\n"
         "                       An export exits with status 1 and one line on\n"
         "                       standard error for a measurement, calibration or\n"
         "                       mask file it cannot use (a bad calibration or mask\n"
         "                       line by its number), or a sweep the file does not\n"
         "                       hold\n"
         "  --check FILE.snv --limits MASK   check each sweep against the mask and\n"
         "                       print pass or fail with its worst point; exit 0\n"
         "                       when all pass, 1 when one fails, 2 for a file it\n"
         "                       cannot use\n"
         "  --help, --version\n"
         "Each option is given once (--label once for each sweep); a word or an\n"
         "option that the run would not use is refused.\n"
         "Script commands: wait MS, key NAME, type TEXT, lock scroll|caps on|off,\n"
         "  mouse X Y, press|release|click left|right|middle, shot FILE.png, quit\n"
         "  (key F12 measures the sound loop again, as F12 does in the window)\n";
}

CommandLine parse_command_line(const std::vector<std::string>& argv) {
  CommandLine cl;
  bool check = false;  // the measurement file is --check's
  bool list_devices = false;
  std::string export_option;  // the option that names the measurement file
  // The options given, each once: a second value would silently replace the
  // first. The machine's own go unused in a run of no machine.
  std::set<std::string> given;
  std::string first_run_option;
  auto fail = [&](std::string message) {
    cl.action = CommandLine::Action::Error;
    cl.error = std::move(message);
    return cl;
  };
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argv.size() || argv[i + 1].empty()) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      cl.action = CommandLine::Action::Help;
      return cl;
    } else if (a == "--version") {
      cl.action = CommandLine::Action::Version;
      return cl;
    } else if (a == "--headless") {
      cl.config.headless = true;
    } else if (a == "--no-fm" || a == "--no-mouse" || a == "--fullscreen") {
      if (first_run_option.empty()) first_run_option = a;
      given.insert(a);
      if (a == "--no-fm")
        cl.config.fm = false;
      else if (a == "--no-mouse")
        cl.config.mouse = false;
      else
        cl.config.fullscreen = true;
    } else if (a == "--list-devices") {
      list_devices = true;
    } else if (a == "-o" || a == "--smooth" || a == "--limits" || a == "--label") {
      if (!value(v)) return fail(a + " needs a value");
      if (a != "--label" && !given.insert(a).second) return fail(a + " given twice");
      if (const std::string why = take_plot_option(cl, a, v); !why.empty()) return fail(why);
    } else if (a == "--export-csv" || a == "--export-frd" || a == "--export-png" ||
               a == "--export-svg" || a == "--check") {
      if (!value(v)) return fail(a + " needs a value");
      if (!cl.export_file.empty()) return fail("one export at a time");
      cl.export_file = v;
      export_option = a;
      check = a == "--check";
      cl.export_format = a == "--export-frd"   ? CommandLine::Format::Frd
                         : a == "--export-png" ? CommandLine::Format::Png
                         : a == "--export-svg" ? CommandLine::Format::Svg
                                               : CommandLine::Format::Csv;
    } else if (a == "--script" || a == "--dut" || a == "--input" || a == "--output" ||
               a == "--record" || a == "--heap" || a == "--scale" || a == "--lpt1" ||
               a == "--lpt2" || a == "--trace-ports" || a == "--sweep" || a == "--mic-cal" ||
               a == "--output-device" || a == "--input-device" || a == "--input-gain") {
      if (!value(v)) return fail(a + " needs a value");
      if (!given.insert(a).second) return fail(a + " given twice");
      if (a != "--sweep" && a != "--mic-cal" && first_run_option.empty()) first_run_option = a;
      if (a == "--script")
        cl.config.script = v;
      else if (a == "--dut")
        cl.config.dut = v;
      else if (a == "--input")
        cl.config.input = v;
      else if (a == "--record")
        cl.config.record = v;
      else if (a == "--lpt1")
        cl.config.lpt[0] = v;
      else if (a == "--lpt2")
        cl.config.lpt[1] = v;
      else if (a == "--trace-ports")
        cl.config.trace_ports = v;
      else if (a == "--mic-cal")
        cl.mic_cal = v;
      else if (a == "--output-device")
        cl.config.output_device = v;
      else if (a == "--input-device")
        cl.config.input_device = v;
      else if (a == "--sweep") {
        std::size_t n = 0;
        if (!parse_size(v, n) || n < 1 || n > 7) return fail("--sweep takes 1 to 7");
        cl.sweep = static_cast<int>(n);
      } else if (a == "--output") {
        if (v != "host" && v != "none") return fail("--output takes host or none");
        cl.config.output = v;
      } else if (a == "--heap") {
        std::size_t n = 0;
        if (!parse_size(v, n) || n < 64 * 1024 || n > (std::size_t(1) << 30))
          return fail("--heap takes a size in bytes from 65536 to 1073741824");
        cl.config.heap_bytes = n;
      } else if (a == "--input-gain") {
        double db = 0;
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), db);
        if (ec != std::errc() || p != v.data() + v.size() || !(db >= -60 && db <= 60))
          return fail("--input-gain takes a gain in dB from -60 to 60");
        cl.config.input_gain_db = db;
      } else if (a == "--scale") {
        std::size_t n = 0;
        if (!parse_size(v, n) || n < 1 || n > 8) return fail("--scale takes 1 to 8");
        cl.config.scale = static_cast<int>(n);
      }
    } else if (a.size() > 1 && a[0] == '-' && !std::isdigit(static_cast<unsigned char>(a[1]))) {
      // A dash before a digit is the sign of the program's number argument.
      return fail("unknown option " + a);
    } else {
      cl.args.push_back(a);
    }
  }
  if (cl.config.input != "loopback" && cl.config.input != "host" &&
      !(cl.config.input.size() > 4 && cl.config.input.ends_with(".wav")))
    return fail("--input takes loopback, host or a .wav file");
  if (cl.config.headless && cl.config.input == "host")
    return fail("--input host needs a real-time run (not --headless)");
  if (list_devices && !cl.export_file.empty())
    return fail("--list-devices and an export are two runs");
  if (const std::string why =
          unused_words(cl, list_devices ? "--list-devices" : export_option, first_run_option);
      !why.empty())
    return fail(why);
  const bool sweep_given = given.contains("--sweep");
  if (sweep_given &&
      (cl.export_file.empty() || (cl.export_format != CommandLine::Format::Frd && !check)))
    return fail("--sweep goes with --export-frd or --check");
  if (check && sweep_given) cl.check_sweep = cl.sweep;
  if (!cl.mic_cal.empty() && cl.export_file.empty())
    return fail("--mic-cal goes with an export or --check");
  if (const std::string why = plot_options_clash(cl, check); !why.empty()) return fail(why);
  // A device option that would go unused is refused, so a misspelt run is
  // not taken for one on the device.
  if (!cl.config.output_device.empty() && (cl.config.headless || cl.config.output == "none"))
    return fail("--output-device needs the sound output of a window (--output host)");
  if (!cl.config.input_device.empty() && cl.config.input != "host")
    return fail("--input-device goes with --input host");
  if (given.contains("--input-gain") && cl.config.input != "host")
    return fail("--input-gain goes with --input host");
  if (given.contains("--dut") && cl.config.input != "loopback")
    return fail("--dut goes with the loopback input (--input loopback)");
  for (const char* window : {"--scale", "--fullscreen"})
    if (given.contains(window) && cl.config.headless)
      return fail(std::string(window) + " goes with a window (not --headless)");
  if (list_devices) cl.action = CommandLine::Action::ListDevices;
  if (!cl.export_file.empty())
    cl.action = check ? CommandLine::Action::Check : CommandLine::Action::Export;
  return cl;
}

std::string clashing_files(const MachineConfig& config, const std::vector<NamedFile>& written) {
  const bool wav_input = config.input != "loopback" && config.input != "host";
  const std::vector<NamedFile> inputs = {
      {"--input", wav_input ? config.input : std::string()},
      {"--script", config.script == "-" ? std::string() : config.script}};
  // A print queue is no file, and the default pages are new files.
  auto printer_file = [](const std::string& lpt) {
    return lpt.starts_with("lp:") ? std::string() : lpt;
  };
  const std::vector<NamedFile> outputs = {{"--record", config.record},
                                          {"--trace-ports", config.trace_ports},
                                          {"--lpt1", printer_file(config.lpt[0])},
                                          {"--lpt2", printer_file(config.lpt[1])}};
  auto over = [](const NamedFile& out, const std::vector<NamedFile>& files) -> std::string {
    for (const NamedFile& f : files)
      if (!f.path.empty() && same_file(out.path, f.path))
        return out.name + " " + out.path + " is the " + f.name +
               " file: the run would write over it";
    return {};
  };
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const NamedFile& out = outputs[i];
    if (out.path.empty()) continue;
    if (std::string why = over(out, inputs); !why.empty()) return why;
    // One port prints in a run: the two may share a destination.
    for (std::size_t j = 0; j < i && j < 2; ++j)
      if (!outputs[j].path.empty() && same_file(outputs[j].path, out.path))
        return outputs[j].name + " and " + out.name + " name one file (" + out.path + ")";
  }
  // What the script writes may replace what it wrote before, nothing else.
  for (const NamedFile& shot : written) {
    if (std::string why = over(shot, inputs); !why.empty()) return why;
    if (std::string why = over(shot, outputs); !why.empty()) return why;
  }
  return {};
}

}  // namespace pc
