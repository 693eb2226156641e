// Signals from outside: SIGTERM, and every other signal that would kill the
// program unannounced, end it as "STOP" does, its recording and trace whole;
// SIGINT is Ctrl-C, which the program's own break handler swallows. Even a
// SIGKILL leaves a recording that plays and a trace of whole lines.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "audio_probe.h"
#include "e2e/run.h"
#include "port_trace.h"

namespace {

constexpr std::uintmax_t kSecondOfSamples = 2 * 49716;
// The longest trace line: a time of 19 digits, the port and value, their
// spaces and the newline.
constexpr std::size_t kLongestLine = 19 + 1 + 3 + 1 + 2 + 1;

// Starts the program headless in `dir` on `first` and then a hundred days of
// device time, which an idle program takes minutes to pass, its port writes
// traced to trace.txt; with `record` the line out goes to rec.wav too.
std::unique_ptr<e2e::Background> start(const e2e::TempDir& dir, const std::string& first,
                                       bool record = false) {
  std::string days = first;
  for (int i = 0; i < 100; ++i) days += "wait 86400000\n";
  dir.write("day.txt", days);
  std::vector<std::string> args{"--headless", "--script", dir.file("day.txt"), "--trace-ports",
                                dir.file("trace.txt")};
  if (record) args.insert(args.end(), {"--record", dir.file("rec.wav")});
  e2e::RunOptions o;
  o.dir = dir.path();
  return std::make_unique<e2e::Background>(args, o);
}

// Idle on the main screen: the shot is the marker of the title's end.
const std::string kPastTitle = "wait 2700\nshot main.png\n";

// A response sweep, which runs until a key: the program keeps busy, and its
// device time goes by about as fast as a fast machine can measure.
const std::string kSweep =
    "wait 2700\nkey Down\nwait 50\nkey F2\nwait 700\n"
    "key Up\nkey Up\nwait 50\nkey F3\nwait 700\nkey F10\n";

// Waits until the recording holds 5 s of sound: past the title, and 0.8 s
// into the sweep, which starts at 4.2 s.
testing::AssertionResult into_the_sweep(e2e::Background& program, const e2e::TempDir& dir) {
  return program.wait_until("5 s of recorded sound (past the title, into the sweep)",
                            e2e::file_holds(dir.file("rec.wav"), 44 + 5 * kSecondOfSamples));
}

// The device time (us) of the last write in a trace, read from its end; -1
// while there is no whole line to read.
long long last_write_us(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in.tellg();
  if (size < 2) return -1;
  const std::streamoff from = std::max<std::streamoff>(0, size - 64);
  std::string tail(static_cast<std::size_t>(size - from), '\0');
  in.seekg(from);
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  // Read while a piece goes in, the file may end inside a line.
  if (!in || tail.back() != '\n') return -1;
  const std::size_t before = tail.rfind('\n', tail.size() - 2);
  if (before == std::string::npos && from > 0) return -1;
  long long t = 0;
  unsigned port = 0, value = 0;
  const char* line = tail.c_str() + (before == std::string::npos ? 0 : before + 1);
  return std::sscanf(line, "%lld %x %x", &t, &port, &value) == 3 ? t : -1;
}

// Empty when the trace is lines "time port value" and nothing else, the
// last one ended; else what is wrong. After a SIGKILL the last may be cut:
// the kernel ends a killed process's write between two pages of the file.
std::string whole_lines(const std::string& path, bool last_may_be_cut = false) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  if (last_may_be_cut && !text.empty() && text.back() != '\n') {
    const std::size_t end = text.rfind('\n') + 1;
    if (text.size() - end >= kLongestLine) return "more than a line past the last whole one";
    text.resize(end);
  }
  if (text.empty()) return "an empty trace";
  if (text.back() != '\n')
    return "the trace ends inside a line: " + text.substr(text.rfind('\n') + 1);
  // Digits, a space, three hexadecimal digits, a space, two.
  auto is_write = [](const std::string& l) {
    const std::size_t space = l.find(' ');
    if (space == 0 || space == std::string::npos || l.size() != space + 7 || l[space + 4] != ' ')
      return false;
    for (std::size_t i = 0; i < l.size(); ++i) {
      const bool hex = i > space && i != space + 4;
      const char c = l[i];
      if (i != space && i != space + 4 &&
          !(std::isdigit(static_cast<unsigned char>(c)) || (hex && c >= 'A' && c <= 'F')))
        return false;
    }
    return true;
  };
  std::istringstream lines(text);
  std::string l;
  while (std::getline(lines, l))
    if (!is_write(l)) return "a line that is no write: " + l;
  return {};
}

// A recording whose header tells exactly what the file holds, and more
// than `seconds` of it.
void expect_whole_recording(const std::string& path, int seconds) {
  const probe::Wav w = probe::read_wav(path);
  const std::uintmax_t bytes = std::filesystem::file_size(path);
  EXPECT_EQ(w.rate, 49716);
  EXPECT_EQ(w.data_size + 44, bytes) << "the header tells all the sound";
  EXPECT_EQ(w.riff_size + 8, bytes);
  EXPECT_GT(w.data_size, seconds * kSecondOfSamples);
}

// SIGTERM on the main screen, past the title: STOP's end keys voice 1 off
// (the main screen leaves it at 0Ah, its block without the key).
TEST(Signals, TerminateEndsTheProgramAsStopDoes) {
  e2e::TempDir dir;
  const auto program = start(dir, kPastTitle);
  ASSERT_TRUE(
      program->wait_until("the shot past the title", e2e::file_exists(dir.file("main.png"))));
  kill(program->pid(), SIGTERM);
  EXPECT_EQ(program->wait_for(e2e::kPatience), 0);
  EXPECT_EQ(e2e::last_fm_write(dir.file("trace.txt"), 0xB0), 0x00) << "stop keys voice 1 off";
}

// A response sweep runs until a key; SIGTERM ends it, and the program, as
// STOP does, and so does each signal whose default would kill the program:
// the recording's header tells all its sound and the trace ends with a
// whole line.
TEST(Signals, EachTerminatingSignalEndsASweepAndTheProgramAsStopDoes) {
  for (const int sig :
       {SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGXCPU}) {
    SCOPED_TRACE(strsignal(sig));
    e2e::TempDir dir;
    const auto program = start(dir, kSweep, true);
    ASSERT_TRUE(into_the_sweep(*program, dir));
    kill(program->pid(), sig);
    EXPECT_EQ(program->wait_for(e2e::kPatience), 0);
    EXPECT_EQ(e2e::last_fm_write(dir.file("trace.txt"), 0xB0), 0x00) << "stop keys voice 1 off";
    int samples = 0;
    for (const probe::PortWrite& w : probe::read_trace(dir.file("trace.txt")).writes)
      samples += w.port == 0x22C && w.value == 0x20;
    EXPECT_GT(samples, 1000) << "the sweep was measuring";
    expect_whole_recording(dir.file("rec.wav"), 5);
    EXPECT_EQ(whole_lines(dir.file("trace.txt")), "");
  }
}

// Nothing can be done at a SIGKILL: what the files hold then is whole. The
// header is at most a second behind the sound, and the trace holds whole
// lines, but for the end of the line that a kill cut short.
TEST(Signals, AKillLeavesARecordingThatPlaysAndATraceOfWholeLines) {
  e2e::TempDir dir;
  const auto program = start(dir, kSweep, true);
  ASSERT_TRUE(into_the_sweep(*program, dir));
  kill(program->pid(), SIGKILL);
  EXPECT_EQ(program->wait_for(e2e::kPatience), 128 + SIGKILL);
  const probe::Wav w = probe::read_wav(dir.file("rec.wav"));
  const std::uintmax_t bytes = std::filesystem::file_size(dir.file("rec.wav"));
  EXPECT_GT(w.data_size, 4 * kSecondOfSamples) << "the header keeps up with the sound";
  EXPECT_LE(w.data_size + 44, bytes) << "the header tells no more than is there";
  EXPECT_LE(bytes - 44 - w.data_size, kSecondOfSamples) << "at most a second behind";
  EXPECT_EQ(w.riff_size, w.data_size + 36);
  EXPECT_EQ(whole_lines(dir.file("trace.txt"), true), "");
}

// Ctrl-C on the main screen, past the title, with the program's own break
// handler in vector 23h (DOS's, there first, ends a program): the handler
// swallows it, device time goes on, and SIGTERM then ends the program as
// STOP does. The timer tick's end of interrupt is traced 18 times a second
// of device time, and the trace is at most a second behind: a write an hour
// later than the trace showed at the signal came after the signal was taken.
TEST(Signals, InterruptIsSwallowedByTheBreakHandler) {
  e2e::TempDir dir;
  const auto program = start(dir, kPastTitle);
  const std::string trace = dir.file("trace.txt");
  ASSERT_TRUE(
      program->wait_until("the shot past the title", e2e::file_exists(dir.file("main.png"))));
  kill(program->pid(), SIGINT);
  long long at_signal = -1;
  ASSERT_TRUE(program->wait_until("a whole line at the trace's end",
                                  [&] { return (at_signal = last_write_us(trace)) >= 0; }));
  constexpr long long kHourUs = 3'600'000'000;
  ASSERT_TRUE(program->wait_until("a traced write an hour past the signal", [&] {
    return last_write_us(trace) > at_signal + kHourUs;
  })) << "Ctrl-C does not end the program";
  kill(program->pid(), SIGTERM);
  EXPECT_EQ(program->wait_for(e2e::kPatience), 0);
  EXPECT_EQ(e2e::last_fm_write(trace, 0xB0), 0x00) << "stop keys voice 1 off";
}

}  // namespace
