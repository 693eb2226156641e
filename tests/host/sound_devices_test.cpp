// Sound devices chosen by name on SDL's dummy driver: the names the list
// gives open, an output that is not there is one line on standard error (the
// output silent), an input that is not there an error, and the default still
// opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "host/sdl_audio.h"
#include "host/sdl_capture.h"
#include "pc/digitizer/digitizer_input.h"
#include "pc/machine/clock.h"
#include "pc/machine/machine.h"

namespace {

// Runs each test on one SDL audio driver and puts the caller's back after.
class SoundDevicesTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* before = std::getenv("SDL_AUDIODRIVER")) saved_ = before;
    use_driver("dummy");
  }
  void TearDown() override {
    if (saved_) {
      setenv("SDL_AUDIODRIVER", saved_->c_str(), 1);
    } else {
      unsetenv("SDL_AUDIODRIVER");
    }
  }
  static void use_driver(const char* name) { setenv("SDL_AUDIODRIVER", name, 1); }

 private:
  std::optional<std::string> saved_;
};

long lines(const std::string& text) {
  return std::count(text.begin(), text.end(), '\n');
}

// A window's host, as the machine sees it, without a window.
class RealTimeHost final : public host::Host {
 public:
  bool real_time() const override { return true; }
  void pump(std::vector<base::Event>&) override {}
  void present(const host::Presentation&) override {}
  void warp_pointer(int, int) override {}
  std::unique_ptr<host::SoundInput> open_sound_input(const std::string& device,
                                                     std::string* error) override {
    return host::open_sdl_capture(device, error);
  }
};

TEST_F(SoundDevicesTest, TheListNamesTheDriversDevices) {
  host::SoundDevices devices;
  ASSERT_EQ(host::list_sdl_audio_devices(devices), "");
  EXPECT_EQ(devices.driver, "dummy");
  EXPECT_EQ(devices.outputs, std::vector<std::string>{"System audio output device"});
  EXPECT_EQ(devices.inputs, std::vector<std::string>{"System audio capture device"});

  use_driver("no-such-driver");
  host::SoundDevices none;
  EXPECT_NE(host::list_sdl_audio_devices(none), "");
  EXPECT_TRUE(none.outputs.empty() && none.inputs.empty());
}

TEST_F(SoundDevicesTest, AnOutputOpensByItsListedNameOrByDefault) {
  host::SoundDevices devices;
  ASSERT_EQ(host::list_sdl_audio_devices(devices), "");
  std::vector<std::string> names = devices.outputs;
  names.push_back("");  // the system's default
  for (const std::string& name : names) {
    SCOPED_TRACE("device \"" + name + "\"");
    testing::internal::CaptureStderr();
    auto out = host::open_sdl_audio(name);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(out, nullptr);
    const std::vector<std::int16_t> tone(4096, 1000);
    out->push(tone.data(), tone.size());
    EXPECT_GT(host::sound_output_stats(*out).device_rate, 0);
  }
}

TEST_F(SoundDevicesTest, AnOutputThatIsNotThereIsOneLineAndSilence) {
  // An input's name is no output's: each kind is looked up among its own.
  for (const char* name : {"Speakers in the next room", "System audio capture device"}) {
    SCOPED_TRACE(name);
    testing::internal::CaptureStderr();
    EXPECT_EQ(host::open_sdl_audio(name), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no sound output \"" + std::string(name) + "\" ("), std::string::npos)
        << said;
    EXPECT_NE(said.find("the tone is silent"), std::string::npos) << said;
    EXPECT_EQ(lines(said), 1) << said;
  }
}

TEST_F(SoundDevicesTest, ACaptureOpensByItsListedNameAndRefusesAnOther) {
  host::SoundDevices devices;
  ASSERT_EQ(host::list_sdl_audio_devices(devices), "");
  ASSERT_FALSE(devices.inputs.empty());
  std::string error;
  EXPECT_NE(host::open_sdl_capture(devices.inputs[0], &error), nullptr) << error;
  EXPECT_EQ(host::open_sdl_capture("Microphone in the next room", &error), nullptr);
  EXPECT_NE(error, "") << "the reason";
}

struct InputCase {
  const char* name;
  const char* driver;
  const char* device;   // "" for the default
  const char* refusal;  // what the error says, "" when the input opens
};

// The host input of a window's machine opens its device, or is an error at
// start: never a quiet switch to the loopback.
TEST_F(SoundDevicesTest, AnInputThatCannotBeOpenedIsAnErrorNotTheLoopback) {
  const InputCase cases[] = {
      {"a listed name", "dummy", "System audio capture device", ""},
      {"the default", "dummy", "", ""},
      {"a name not there", "dummy", "Microphone in the next room",
       "--input host: no sound input \"Microphone in the next room\" ("},
      // The disk driver lists a capture device but has no file to read.
      {"a default that fails", "disk", "", "--input host: no sound input ("},
  };
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.name);
    use_driver(c.driver);
    pc::MachineConfig config;
    config.input = "host";
    config.input_device = c.device;
    pc::VirtualClock clock;
    RealTimeHost host;
    testing::internal::CaptureStderr();
    try {
      const pc::DigitizerInput in = pc::make_digitizer_input(config, clock, host);
      ASSERT_NE(in.adc, nullptr);
      EXPECT_EQ(in.loopback, nullptr);
      EXPECT_STREQ(c.refusal, "") << "opened";
    } catch (const pc::InputDeviceError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.refusal, 0), 0u) << e.what();
      EXPECT_STRNE(c.refusal, "") << e.what();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the caller says it";
  }
}

}  // namespace
