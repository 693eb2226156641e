// Command line -> machine -> the program's own main.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <span>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "app/files.h"
#include "app/sonovia.h"
#include "base/options.h"
#include "base/script.h"
#include "base/write_signals.h"
#include "host/sdl_audio.h"
#include "host/sdl_host.h"
#include "pc/display/screen.h"
#include "pc/dos/replacing_file.h"
#include "pc/machine/command_line.h"
#include "pc/machine/machine.h"
#include "report/export.h"
#include "report/plot_export.h"
#include "report/report_options.h"

namespace {

// The window as the command line wants it, for the PC's screen: text mode
// first, the graphics mode the largest.
host::WindowOptions window_options(const pc::MachineConfig& config) {
  host::WindowOptions w;
  w.scale = config.scale;
  w.fullscreen = config.fullscreen;
  w.sound_output = config.output != "none";
  w.output_device = config.output_device;
  w.first_width = pc::Screen::kTextColumns * pc::Screen::kCellWidth;
  w.first_height = pc::Screen::kTextRows * pc::Screen::kCellHeight;
  w.largest_width = pc::Screen::kWidth;
  w.largest_height = pc::Screen::kHeight;
  return w;
}

std::unique_ptr<base::Script> load_script(const std::string& path) {
  try {
    std::string text;
    auto waiting = [&] {
      std::fprintf(stderr,
                   "sonovia: the script %s is a FIFO that nothing writes to yet: waiting for "
                   "its writer (SIGTERM ends the wait)\n",
                   path.c_str());
    };
    if (const std::string why = base::read_script(path, &text, waiting); !why.empty()) {
      std::fprintf(stderr, "sonovia: cannot read the script %s: %s\n", path.c_str(), why.c_str());
      return nullptr;
    }
    std::istringstream in(std::move(text));
    return std::make_unique<base::Script>(base::Script::parse(in));
  } catch (const base::ScriptError& e) {
    std::fprintf(stderr, "sonovia: %s: %s\n", path.c_str(), e.what());
    return nullptr;
  }
}

// What an export made, on standard output or whole in the file of -o.
bool deliver(const std::string& bytes, const std::string& output) {
  if (!output.empty()) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::string why = pc::replace_file(output, {data, bytes.size()});
    if (!why.empty()) std::fprintf(stderr, "sonovia: %s\n", why.c_str());
    return why.empty();
  }
  // Standard output may be a file under the size limit too.
  const base::WriteSignalsHeld write_signals;
  const base::EndingSignalsHeld ending_signals;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  if (std::fflush(stdout) != 0 || !written) {
    std::fprintf(stderr, "sonovia: cannot write the export to standard output: %s\n",
                 std::strerror(errno));
    return false;
  }
  return true;
}

// What the script's lines write, for the check that they write over no
// other file of the run.
std::vector<pc::NamedFile> shots_of(const base::Script& script, const std::string& path) {
  std::vector<pc::NamedFile> shots;
  for (const base::Script::Step& step : script.steps())
    if (const auto* shot = std::get_if<base::Screenshot>(&step.event))
      shots.push_back({path + ": line " + std::to_string(step.line) + ": shot", shot->path});
  return shots;
}

// Empty, or why a --label names a sweep that the measurement file does not
// hold. A file that cannot be read is left for the plot to tell.
std::string unused_label(const report::ReportRequest& r) {
  auto m = std::make_unique<app::Measurement>();
  if (!base::read_measurement(r.file, m.get())) return {};
  const int columns = report::columns_in_use(*m);
  for (int n = columns + 1; n <= static_cast<int>(r.labels.size()); ++n)
    if (!r.labels[static_cast<std::size_t>(n - 1)].empty())
      return r.file + ": --label " + std::to_string(n) + ": no sweep " + std::to_string(n) +
             " (it holds " + std::to_string(columns) + ")";
  return {};
}

// A measurement file as text or as a plot; nothing written unless the whole
// of it can be made, so a pipe never takes half an export for one.
int export_file(const report::ReportRequest& r) {
  std::string text, error;
  int status = 0;
  if (r.plot()) {
    if (const std::string why = unused_label(r); !why.empty()) {
      std::fprintf(stderr, "sonovia: %s\n", why.c_str());
      return 2;
    }
    status = report::run_plot(r.plot_request(), &text, &error);
  } else {
    status = report::run_export(r.export_request(), &text, &error);
  }
  if (status != 0) {
    std::fprintf(stderr, "sonovia: %s\n", error.c_str());
    return 1;
  }
  return deliver(text, r.output) ? 0 : 1;
}

// The sweeps against a mask, a verdict a line: 0 all pass, 1 one fails, 2
// when the check cannot be made.
int check_file(const report::ReportRequest& r) {
  std::string text, error;
  const int status = report::run_check(r.check_request(), &text, &error);
  if (status == 2) {
    std::fprintf(stderr, "sonovia: %s\n", error.c_str());
    return 2;
  }
  return deliver(text, "") ? status : 2;
}

// The names --output-device and --input-device take, under a heading each;
// status 1 when there is no device of either kind.
int list_devices() {
  host::SoundDevices devices;
  if (const std::string error = host::list_sdl_audio_devices(devices); !error.empty()) {
    std::fprintf(stderr, "sonovia: no sound system (%s): no devices to list\n", error.c_str());
    return 1;
  }
  auto section = [&](const char* heading, const std::vector<std::string>& names) {
    std::printf("%s (%s):\n", heading, devices.driver.c_str());
    if (names.empty()) std::printf("  none\n");
    for (const std::string& name : names) std::printf("  %s\n", name.c_str());
  };
  section("Sound outputs", devices.outputs);
  section("Sound inputs", devices.inputs);
  if (std::fflush(stdout) != 0) return 1;
  if (devices.outputs.empty() && devices.inputs.empty()) {
    std::fprintf(stderr, "sonovia: the sound system (%s) has no devices\n", devices.driver.c_str());
    return 1;
  }
  return 0;
}

int out_of_memory(int status) {
  std::fputs("sonovia: out of memory\n", stderr);
  return status;
}

// The command line, read in one pass against the tables of its parts: the
// machine's (with the program's --help and --version) and the report's.
// Either part's run or neither; the machine part's action says which
// (Run with a report request for an export or a check).
struct CommandLine {
  pc::CommandLine machine;
  report::ReportRequest report;
};

CommandLine parse_command_line(const std::vector<std::string>& argv) {
  CommandLine cl;
  pc::CommandLine& machine = cl.machine;
  report::ReportRequest& report = cl.report;
  const std::span<const base::Option> tables[] = {pc::machine_options(), report::report_options(),
                                                  pc::program_options()};
  const base::OptionsParsed parsed =
      base::parse_options(argv, tables, [&](const base::Option& option, const std::string& value) {
        return option.run == base::OptionRun::Report ? report::take_option(report, option, value)
                                                     : pc::take_option(machine, option, value);
      });
  if (!pc::take_parsed(machine, parsed)) return cl;
  const bool exporting = report.run != report::ReportRequest::Run::None;
  // The refusals in their order: the machine's values, which run the words
  // and options are for, the report's options, the machine's.
  std::string why = pc::refused_values(machine);
  if (why.empty() && machine.list_devices && exporting)
    why = "--list-devices and an export are two runs";
  if (why.empty()) why = pc::unused_words(machine, report.option, "one measurement file");
  if (why.empty()) why = report::refused_options(report);
  if (why.empty()) why = pc::unused_options(machine);
  if (!why.empty()) {
    machine.action = pc::CommandLine::Action::Error;
    machine.error = std::move(why);
  } else if (machine.list_devices) {
    machine.action = pc::CommandLine::Action::ListDevices;
  }
  return cl;
}

// The run of the command line; main adds the end of one out of memory.
int run(int argc, char** argv) {
  const CommandLine parsed = parse_command_line(std::vector<std::string>(argv, argv + argc));
  const pc::CommandLine& cl = parsed.machine;
  switch (cl.action) {
    case pc::CommandLine::Action::Help:
      std::fputs(pc::usage_text(report::report_options()).c_str(), stdout);
      return 0;
    case pc::CommandLine::Action::Version:
      std::printf("sonovia %s\n", SONOVIA_VERSION);
      return 0;
    case pc::CommandLine::Action::Error:
      std::fprintf(stderr, "sonovia: %s\n%s; try sonovia --help\n", cl.error.c_str(),
                   pc::usage_line().c_str());
      return 2;
    case pc::CommandLine::Action::ListDevices:
      return list_devices();
    case pc::CommandLine::Action::Run:
      break;
  }
  switch (parsed.report.run) {
    case report::ReportRequest::Run::None:
      break;
    case report::ReportRequest::Run::Check:
      // Its status 1 says that a sweep fails: a check that could not be
      // made is 2.
      try {
        return check_file(parsed.report);
      } catch (const std::bad_alloc&) {
        return out_of_memory(2);
      }
    default:
      return export_file(parsed.report);
  }
  if (const std::string clash = pc::clashing_files(cl.config); !clash.empty()) {
    std::fprintf(stderr, "sonovia: %s\n", clash.c_str());
    return 2;
  }

  std::unique_ptr<base::Script> script;
  if (!cl.config.script.empty() && !(script = load_script(cl.config.script))) return 2;
  if (script) {
    const std::string clash = pc::clashing_files(cl.config, shots_of(*script, cl.config.script));
    if (!clash.empty()) {
      std::fprintf(stderr, "sonovia: %s\n", clash.c_str());
      return 2;
    }
  }
  // Headless, nothing but a script can ever reach the program: without one it
  // ends at once, as at the end of an empty script, instead of running
  // through virtual time for ever.
  if (!script && cl.config.headless) {
    std::istringstream empty;
    script = std::make_unique<base::Script>(base::Script::parse(empty));
  }

  pc::MachineConfig config = cl.config;
  config.signals = true;
  std::unique_ptr<host::Host> host;
  if (!config.headless) {
    try {
      host = host::make_sdl_host(window_options(config));
    } catch (const host::Unavailable& e) {
      std::fprintf(stderr, "sonovia: no window: %s; run with --headless to go without one\n",
                   e.what());
      return 1;
    }
  }

  try {
    pc::Machine machine(config, std::move(host));
    pc::CurrentMachine current(machine);
    if (script) machine.set_script(std::move(script));
    std::vector<std::string> args{argv[0]};
    args.insert(args.end(), cl.args.begin(), cl.args.end());
    std::vector<char*> program_argv;
    for (auto& a : args) program_argv.push_back(a.data());
    program_argv.push_back(nullptr);
    int status = 0;
    try {
      app::main(static_cast<int>(args.size()), program_argv.data());
    } catch (const pc::ProgramExit& e) {
      status = e.status;
    }
    // A run whose recording, trace or screenshot could not all be written
    // went on to its end, and fails there.
    if (!machine.close_files() && status == 0) status = 1;
    return status;
  } catch (const pc::ConfigError& e) {
    std::fprintf(stderr, "sonovia: %s\n", e.what());
    return 2;
  } catch (const pc::InputDeviceError& e) {
    // The host's state, not a mistake in the options.
    std::fprintf(stderr, "sonovia: %s\n", e.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    return out_of_memory(1);
  }
}
