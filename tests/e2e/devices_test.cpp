// The host's sound devices as the user meets them: --list-devices without a
// display, and the device options of a window run, on SDL's dummy video
// driver so that no display is needed either. SDL's disk audio driver writes
// what its device gets to a file, which shows whether the output was opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run.h"

namespace {

long lines(const std::string& text) {
  return std::count(text.begin(), text.end(), '\n');
}

e2e::RunOptions without_display(const char* audio_driver) {
  e2e::RunOptions o;
  o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  o.set_env = {{"SDL_AUDIODRIVER", audio_driver}};
  o.timeout = std::chrono::seconds(20);
  return o;
}

TEST(Devices, ListShowsTheOutputsAndInputsUnderTheirHeadings) {
  const e2e::RunResult r = e2e::run({"--list-devices"}, without_display("dummy"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Sound outputs (dummy):\n"
            "  System audio output device\n"
            "Sound inputs (dummy):\n"
            "  System audio capture device\n");
  EXPECT_EQ(r.err, "");
}

TEST(Devices, ListWithoutASoundSystemSaysSoInOneLine) {
  const e2e::RunResult r = e2e::run({"--list-devices"}, without_display("no-such-driver"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("sonovia: no sound system (", 0), 0u) << r.err;
  EXPECT_EQ(lines(r.err), 1) << r.err;
}

// ALSA with a configuration of nothing has no device of either kind: the
// lists say so, and the status is 1.
TEST(Devices, ListWithNoDeviceOfEitherKindExitsWithStatus1) {
  e2e::TempDir dir;
  dir.write("empty.conf", "\n");
  e2e::RunOptions o = without_display("alsa");
  o.set_env.push_back({"ALSA_CONFIG_PATH", dir.file("empty.conf")});
  const e2e::RunResult r = e2e::run({"--list-devices"}, o);
  if (r.err.find("no sound system") != std::string::npos)
    GTEST_SKIP() << "SDL has no ALSA driver here: " << r.err;
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "Sound outputs (alsa):\n"
            "  none\n"
            "Sound inputs (alsa):\n"
            "  none\n");
  EXPECT_EQ(r.err, "sonovia: the sound system (alsa) has no devices\n");
}

struct WindowCase {
  const char* name;
  const char* driver;
  std::vector<std::string> args;
  const char* says;  // the one line on standard error, "" for none
  bool played;       // the disk driver's device got sound
  int status = 0;
};

TEST(Devices, AWindowRunOpensTheNamedDevicesOrSaysWhyNot) {
  const WindowCase cases[] = {
      {"the default output", "disk", {}, "", true},
      {"a listed output", "disk", {"--output-device", "System audio output device"}, "", true},
      {"an output not listed",
       "dummy",
       {"--output-device", "Speakers in the next room"},
       "sonovia: no sound output \"Speakers in the next room\" (",
       false},
      // The disk driver takes any name as its file's: one it cannot write is
      // a device that will not open.
      {"an output that will not open",
       "disk",
       {"--output-device", "/no/such/dir/sound.raw"},
       "sonovia: no sound output \"/no/such/dir/sound.raw\" (",
       false},
      // An input that cannot be opened ends the run at its start.
      {"an input not listed",
       "disk",
       {"--input", "host", "--input-device", "Microphone in the next room"},
       "sonovia: --input host: no sound input \"Microphone in the next room\" (",
       false,
       1},
      {"no input at all",
       "disk",
       {"--input", "host"},
       "sonovia: --input host: no sound input (",
       false,
       1},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::TempDir dir;
    dir.write("s.txt", "wait 300\nquit\n");
    e2e::RunOptions o = without_display(c.driver);
    o.dir = dir.path();
    o.set_env.push_back({"SDL_VIDEODRIVER", "dummy"});
    o.set_env.push_back({"SDL_DISKAUDIOFILE", dir.file("sound.raw")});
    std::vector<std::string> args{"--script", "s.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const e2e::RunResult r = e2e::run(args, o);
    EXPECT_EQ(r.status, c.status) << r.err;
    // The disk driver announces itself on standard error; ours are the
    // program's lines.
    std::string ours;
    for (std::size_t at = r.err.find("sonovia: "); at != std::string::npos;
         at = r.err.find("sonovia: ", at + 1))
      ours += r.err.substr(at, r.err.find('\n', at) + 1 - at);
    if (*c.says) {
      EXPECT_EQ(ours.rfind(c.says, 0), 0u) << r.err;
      EXPECT_EQ(lines(ours), 1) << r.err;
    } else {
      EXPECT_EQ(ours, "");
    }
    const std::string sound = dir.file("sound.raw");
    if (c.status == 0) {
      EXPECT_EQ(std::filesystem::exists(sound) && std::filesystem::file_size(sound) > 0, c.played);
    }
  }
}

}  // namespace
