/*
 * Turns the program's arguments into a `CommandLine`: a `MachineConfig`, the action to take, and
 * an error text when the line is refused. Constant tables describe the options, and both the
 * parser and the usage text read them. `parse_command_line` has `take_option` store each value as
 * it is parsed, then checks the line as a whole, since some rules depend on options that may come
 * in either order. The checking functions return an empty string for acceptance and otherwise the
 * message to show. `clashing_files` is a separate check on the finished configuration, which
 * `parse_command_line` does not call.
 */
#include "pc/machine/command_line.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace pc {

namespace {

using base::OptionRun;

// The rows' ids, in the table's order (the usage's).
enum Id {
  kHeadless,
  kScript,
  kDut,
  kInput,
  kOutput,
  kListDevices,
  kOutputDevice,
  kInputDevice,
  kInputGain,
  kNoFm,
  kRecord,
  kNoMouse,
  kHeap,
  kScale,
  kFullscreen,
  kLpt1,
  kLpt2,
  kTracePorts,
  // Counts the rows above it, so it sizes `kMachine`; a new machine option goes before it. `kHelp`
  // takes the same value, which lets the program's own ids carry on where the machine's stop.
  kMachineRows,
  kHelp = kMachineRows,
  kVersion,
};

constexpr std::array<base::Option, kMachineRows> kMachine = {{
    {.id = kHeadless,
     .name = "--headless",
     .help = "no window, virtual clock, no sound device",
     .anywhere = true},
    {.id = kScript,
     .name = "--script",
     .value = "FILE",
     .help = "input script, at most 4 MiB: a file, a pipe or a\n"
             "FIFO (waited for until its writer comes); '-'\n"
             "reads standard input (headless without a script,\n"
             "the program ends at once)"},
    {.id = kDut,
     .name = "--dut",
     .value = "CHAIN",
     .help = "device under test of the loopback (default flat):\n"
             "flat, gain:DB, lowpass:HZ[:Q], highpass:HZ[:Q],\n"
             "bandpass:HZ:Q, notch:HZ:Q, peak:HZ:Q:DB, noise:LSB,\n"
             "cubic:A, clip:LEVEL, delay:MS,\n"
             "joined by commas"},
    {.id = kInput,
     .name = "--input",
     .value = "loopback|host|FILE.wav",
     .help = "digitizer input (default loopback); a\n"
             "WAV file of at most 1 GiB"},
    {.id = kOutput,
     .name = "--output",
     .value = "host|none",
     .help = "sound output (default host)"},
    {.id = kListDevices,
     .name = "--list-devices",
     .help = "list the host's sound outputs and inputs by name and\n"
             "exit (status 1 when there is no sound system or\n"
             "no device of either kind)",
     .run = OptionRun::Alone},
    {.id = kOutputDevice,
     .name = "--output-device",
     .value = "NAME",
     .help = "the sound output to play on (default: the\n"
             "system's default); with --output host, in a window"},
    {.id = kInputDevice,
     .name = "--input-device",
     .value = "NAME",
     .help = "the sound input of --input host (default: the\n"
             "system's default)\n"
             "An output that cannot be opened is one line on\n"
             "standard error and the tone is silent; an input\n"
             "that cannot be opened ends the run with status 1"},
    {.id = kInputGain,
     .name = "--input-gain",
     .value = "DB",
     .help = "with --input host: a gain on what the input hears,\n"
             "-60 to 60 (default 0: a unity loop reads as the\n"
             "loopback does; a chain that loses 6 dB reads so\n"
             "with --input-gain 6)"},
    {.id = kNoFm, .name = "--no-fm", .help = "no FM chip: the program runs silent"},
    {.id = kRecord,
     .name = "--record",
     .value = "FILE.wav",
     .help = "also write the line out, in device time"},
    {.id = kNoMouse,
     .name = "--no-mouse",
     .help = "no mouse driver: the keyboard drives the pointer"},
    {.id = kHeap,
     .name = "--heap",
     .value = "BYTES",
     .help = "size of the far heap (default 8388608)"},
    {.id = kScale,
     .name = "--scale",
     .value = "N",
     .help = "window scale factor (default: the largest that fits)"},
    {.id = kFullscreen, .name = "--fullscreen", .help = "fill the display"},
    {.id = kLpt1, .name = "--lpt1", .value = "DEST"},
    {.id = kLpt2,
     .name = "--lpt2",
     .value = "DEST",
     .help = "printer destination: a device or file path,\n"
             "lp:QUEUE for a print queue, or FILE.png for a page\n"
             "image (default: a new numbered page image for each\n"
             "printout in the current directory)"},
    {.id = kTracePorts,
     .name = "--trace-ports",
     .value = "FILE",
     .help = "write every port write: time in us, port, value"},
}};

// These ids start at `kMachineRows`, so neither option gets a bit in `cl.given`, and a table of
// their own lets the usage list them last.
constexpr std::array<base::Option, 2> kProgram = {{
    {.id = kHelp, .name = "--help", .run = OptionRun::Alone, .ends = true, .alias = "-h"},
    {.id = kVersion, .name = "--version", .run = OptionRun::Alone, .ends = true},
}};

// A row's id is its place in the table: take_option finds it so.
constexpr bool ids_in_order() {
  for (std::size_t i = 0; i < kMachine.size(); ++i)
    if (kMachine[i].id != static_cast<int>(i)) return false;
  return kProgram[0].id == kHelp && kProgram[1].id == kVersion;
}
// A row moved without its id stops the build. Otherwise lookups such as `kMachine[kScale].name`
// would put the wrong option's name in a message.
static_assert(ids_in_order());

// The program's one argument, the printer port.
constexpr std::array<std::string_view, 2> kPorts = {"1", "2"};

// Tells an option that was typed from one left at its default, which the stored value cannot
// always do: `--input-gain 0` stores the default gain. It answers for machine options only, as no
// others set a bit.
bool given(const CommandLine& cl, Id id) {
  return (cl.given >> id) & 1u;
}

// A word of the program's own: the printer port, read as a decimal number
// as the program reads it.
bool port_argument(const std::string& a) {
  // `digits` is where the digits must start, 1 after a sign and 0 otherwise. The strict size test
  // below refuses an empty word and a lone "-", and the emptiness test here must come before
  // `a[0]`. Only the form is judged, so "+1" and "12" both pass.
  const std::size_t digits = !a.empty() && (a[0] == '-' || a[0] == '+') ? 1 : 0;
  return a.size() > digits && std::all_of(a.begin() + static_cast<long>(digits), a.end(),
                                          [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::span<const base::Option> machine_options() {
  return kMachine;
}

std::span<const base::Option> program_options() {
  return kProgram;
}

// Stores one parsed option in `cl` and returns an empty string, or the message when its value is
// out of range. Only rules about a single value belong here; those that join two options wait
// until the whole line is read.
std::string take_option(CommandLine& cl, const base::Option& option, const std::string& v) {
  // Keeps the first option that makes sense only in a run of the program, for `unused_words` to
  // name if the line asks for something else. Options marked `anywhere`, such as `--headless`, are
  // left out and so never cause that refusal.
  if (option.run == OptionRun::Machine && !option.anywhere && cl.run_option.empty())
    cl.run_option = option.name;
  // The bit is the row's id, so the test keeps the program's own options, numbered from
  // `kMachineRows`, out of the mask.
  if (option.id < kMachineRows) cl.given |= 1u << option.id;
  MachineConfig& config = cl.config;
  switch (static_cast<Id>(option.id)) {
    case kHeadless:
      config.headless = true;
      break;
    case kNoFm:
      config.fm = false;
      break;
    case kNoMouse:
      config.mouse = false;
      break;
    case kFullscreen:
      config.fullscreen = true;
      break;
    case kListDevices:
      cl.list_devices = true;
      break;
    case kScript:
      config.script = v;
      break;
    case kDut:
      config.dut = v;
      break;
    case kInput:
      config.input = v;
      break;
    case kRecord:
      config.record = v;
      break;
    case kLpt1:
      config.lpt[0] = v;
      break;
    case kLpt2:
      config.lpt[1] = v;
      break;
    case kTracePorts:
      config.trace_ports = v;
      break;
    case kOutputDevice:
      config.output_device = v;
      break;
    case kInputDevice:
      config.input_device = v;
      break;
    case kOutput:
      if (v != "host" && v != "none") return "--output takes host or none";
      config.output = v;
      break;
    case kHeap: {
      std::size_t n = 0;
      // Both bounds are inclusive: 65536 and 1073741824 are taken, 65535 is not. The configuration
      // is written only after the test, so a refused size leaves the default in place.
      if (!base::parse_size(v, n) || n < 64 * 1024 || n > (std::size_t(1) << 30))
        return "--heap takes a size in bytes from 65536 to 1073741824";
      config.heap_bytes = n;
      break;
    }
    case kInputGain: {
      double db = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), db);
      // Comparing `p` with the end refuses trailing text such as "6dB". The range test is written
      // as a negation so that "nan", which `from_chars` accepts, fails it too. A leading plus is
      // refused, since `from_chars` takes only a minus sign.
      if (ec != std::errc() || p != v.data() + v.size() || !(db >= -60 && db <= 60))
        return "--input-gain takes a gain in dB from -60 to 60";
      config.input_gain_db = db;
      break;
    }
    case kScale: {
      std::size_t n = 0;
      if (!base::parse_size(v, n) || n < 1 || n > 8) return "--scale takes 1 to 8";
      config.scale = static_cast<int>(n);
      break;
    }
    // Nothing to store: `take_parsed` picks the action from `parsed.ended`.
    case kHelp:
    case kVersion:
      break;
  }
  return {};
}

// Returns true when the line still has to be checked, and false when the action is already
// settled. An error is looked at before `ended`, so it wins over a request for help or the
// version.
bool take_parsed(CommandLine& cl, const base::OptionsParsed& parsed) {
  cl.args = parsed.words;
  if (!parsed.error.empty()) {
    cl.action = CommandLine::Action::Error;
    cl.error = parsed.error;
    return false;
  }
  if (parsed.ended) {
    cl.action =
        parsed.ended->id == kVersion ? CommandLine::Action::Version : CommandLine::Action::Help;
    return false;
  }
  return true;
}

// Judges `--input` once the line is complete, because "host" is refused with `--headless`, which
// may come after it.
std::string refused_values(const CommandLine& cl) {
  const MachineConfig& config = cl.config;
  // The size test asks for a name before the extension: "a.wav" passes and ".wav" does not. The
  // match is case-sensitive, so "A.WAV" is refused, and no file is opened here.
  if (config.input != "loopback" && config.input != "host" &&
      !(config.input.size() > 4 && config.input.ends_with(".wav")))
    return "--input takes loopback, host or a .wav file";
  if (config.headless && config.input == "host")
    return "--input host needs a real-time run (not --headless)";
  return {};
}

// Refuses words and options that the chosen run would ignore. `other_run` names a run other than
// the program's own and is empty for the program itself; `takes` says what that run accepts and
// serves only the message.
std::string unused_words(const CommandLine& cl, std::string_view other_run,
                         std::string_view takes) {
  // Listing devices counts as such a run and replaces what the caller passed. With `--list-devices
  // foo` the message becomes "foo would go unused: --list-devices takes no argument".
  if (cl.list_devices) {
    other_run = kMachine[kListDevices].name;
    takes = "no argument";
  }
  const std::string alone(other_run);
  if (!alone.empty() && !cl.run_option.empty())
    return cl.run_option + " goes with a run of the program, not with " + alone;
  if (!alone.empty() && !cl.args.empty())
    return cl.args[0] + " would go unused: " + alone + " takes " + std::string(takes);
  // With another run named, `cl.args` is empty by now, so these last two tests concern the program
  // alone. The first word is judged before the count: "x 2" complains of x, while "1 2" complains
  // of the 2.
  if (!cl.args.empty() && !port_argument(cl.args[0]))
    return "unknown argument " + cl.args[0] +
           " (the program's one argument is the printer port, 1 or 2)";
  if (cl.args.size() > 1)
    return cl.args[1] + " would go unused: the program's one argument is the printer port";
  return {};
}

std::string unused_options(const CommandLine& cl) {
  // A device option that would go unused is refused, so a misspelt run is
  // not taken for one on the device.
  const MachineConfig& config = cl.config;
  if (!config.output_device.empty() && (config.headless || config.output == "none"))
    return "--output-device needs the sound output of a window (--output host)";
  if (!config.input_device.empty() && config.input != "host")
    return "--input-device goes with --input host";
  // The mark is tested and not the value, as a gain of 0 typed by the user equals the default. The
  // same holds for `--dut` below, where an explicit "flat" with another input is still refused.
  if (given(cl, kInputGain) && config.input != "host") return "--input-gain goes with --input host";
  if (given(cl, kDut) && config.input != "loopback")
    return "--dut goes with the loopback input (--input loopback)";
  for (const Id window : {kScale, kFullscreen})
    if (given(cl, window) && config.headless)
      return std::string(kMachine[window].name) + " goes with a window (not --headless)";
  return {};
}

CommandLine parse_command_line(const std::vector<std::string>& argv) {
  CommandLine cl;
  const std::span<const base::Option> tables[] = {kMachine, kProgram};
  const base::OptionsParsed parsed =
      base::parse_options(argv, tables, [&](const base::Option& option, const std::string& value) {
        return take_option(cl, option, value);
      });
  if (!take_parsed(cl, parsed)) return cl;
  // The first refusal wins, and the order counts: `unused_options` compares `config.input` with
  // names that `refused_values` has already checked. The lambda supplies the default arguments of
  // `unused_words`, which a function pointer would lose, and its plus sign turns it into a pointer
  // so that the three entries have one type.
  for (auto refusal :
       {refused_values, +[](const CommandLine& c) { return unused_words(c); }, unused_options})
    if (std::string why = refusal(cl); !why.empty()) {
      cl.action = CommandLine::Action::Error;
      cl.error = std::move(why);
      return cl;
    }
  // Set only after the checks, so a line with leftover words is reported as an error and lists
  // nothing.
  if (cl.list_devices) cl.action = CommandLine::Action::ListDevices;
  return cl;
}

// Finds a file that the run would both read and write, or write for two purposes, and returns the
// message or an empty string. `written` holds the files the script writes. An empty path among the
// inputs and outputs means no file and is skipped.
std::string clashing_files(const MachineConfig& config, const std::vector<NamedFile>& written) {
  // Any input other than the two reserved names is a WAV path. Likewise a script of "-" is
  // standard input, so it becomes an empty path below.
  const bool wav_input = config.input != "loopback" && config.input != "host";
  const std::vector<NamedFile> inputs = {
      {"--input", wav_input ? config.input : std::string()},
      {"--script", config.script == "-" ? std::string() : config.script}};
  // A print queue is no file, and the default pages are new files.
  auto printer_file = [](const std::string& lpt) {
    return lpt.starts_with("lp:") ? std::string() : lpt;
  };
  // The order matters to the loop below: its `j < 2` compares each output with the first two only.
  // So `--lpt1` and `--lpt2`, at 2 and 3, are checked against the recording and the trace but
  // never against each other.
  const std::vector<NamedFile> outputs = {{"--record", config.record},
                                          {"--trace-ports", config.trace_ports},
                                          {"--lpt1", printer_file(config.lpt[0])},
                                          {"--lpt2", printer_file(config.lpt[1])}};
  auto over = [](const NamedFile& out, const std::vector<NamedFile>& files) -> std::string {
    for (const NamedFile& f : files)
      if (!f.path.empty() && base::same_file(out.path, f.path))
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
      if (!outputs[j].path.empty() && base::same_file(outputs[j].path, out.path))
        return outputs[j].name + " and " + out.name + " name one file (" + out.path + ")";
  }
  // What the script writes may replace what it wrote before, nothing else.
  for (const NamedFile& shot : written) {
    // Inputs come first, so a shot that matches both an input and an output is reported as
    // overwriting the input.
    if (std::string why = over(shot, inputs); !why.empty()) return why;
    if (std::string why = over(shot, outputs); !why.empty()) return why;
  }
  return {};
}

// The port names come from `kPorts`, which the usage entry and the synopsis share; the line reads
// "usage: sonovia [1|2] [options]".
std::string usage_line() {
  return "usage: sonovia [" + std::string(kPorts[0]) + "|" + std::string(kPorts[1]) + "] [options]";
}

// `others` are further options supplied by the caller, listed after the machine's and before
// `--help` and `--version`.
std::string usage_text(std::span<const base::Option> others) {
  return usage_line() + "\n" +
         base::usage_entry(std::string(kPorts[0]) + "|" + std::string(kPorts[1]),
                           "printer port of the graph printout (default 1)") +
         base::usage_entries(kMachine) + base::usage_entries(others) +
         base::usage_entries(kProgram) +
         "Each option is given once (--label once for each sweep); a word or an\n"
         "option that the run would not use is refused.\n"
         "Script commands: wait MS, key NAME, type TEXT, lock scroll|caps on|off,\n"
         "  mouse X Y, press|release|click left|right|middle, shot FILE.png, quit\n"
         "  (key F12 measures the sound loop again, as F12 does in the window)\n";
}

void add_synopsis(base::Synopsis& synopsis) {
  synopsis.form("sonovia");
  synopsis.optional_words(kPorts);
  synopsis.more("options");
  // The second form shows `--headless` and `--script` as needed together, since a headless run
  // without a script ends at once.
  synopsis.form("sonovia");
  synopsis.needed(kMachine[kHeadless]);
  synopsis.needed(kMachine[kScript]);
  synopsis.more("options");
}

}  // namespace pc
