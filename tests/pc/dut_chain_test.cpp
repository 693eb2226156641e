// The loopback's device under test: filter responses measured with sines,
// the chain's parser and its refusals, the seeded noise.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "pc/digitizer/dut_chain.h"
#include "pc/machine/machine.h"
#include "pc/sound/sample_sink.h"

namespace {

// Builds device chains from their text form and judges them by the samples that process() gives
// back. chain() records a test failure when the text does not parse and hands back a default
// chain, so the caller can run on. gain_db() drives a new chain with a sine and compares the power
// going in with the power coming out, while the refusal tests call parse directly and look for a
// fragment of its error text. The noise test feeds zeros, so that what comes out is the noise
// alone.
pc::DutChain chain(const std::string& text) {
  std::string error;
  std::optional<pc::DutChain> c = pc::DutChain::parse(text, error);
  EXPECT_TRUE(c) << text << ": " << error;
  return c ? std::move(*c) : pc::DutChain{};
}

// Gain in dB of the chain for a steady sine at `hz` (rms out / rms in, after
// the filters have settled).
double gain_db(const std::string& text, double hz) {
  // A new chain for each measurement, so no filter state is left over from an earlier frequency.
  pc::DutChain c = chain(text);
  // Half a second to settle, then one second measured. A sine of a whole number of Hz completes
  // whole cycles in that second, so no part cycle skews the sums.
  const int settle = pc::kLineOutRate / 2, measure = pc::kLineOutRate;
  double in = 0, out = 0;
  for (int n = 0; n < settle + measure; ++n) {
    const double x = std::sin(2 * std::numbers::pi * hz * n / pc::kLineOutRate);
    const double y = c.process(x);
    if (n >= settle) {
      in += x * x;
      out += y * y;
    }
  }
  // The sums are of squares, hence 10 and not 20 before the logarithm; the sample count cancels
  // out. Half the power gives -3.01 dB.
  return 10 * std::log10(out / in);
}

struct Response {
  const char* chain;
  double hz;
  // Both bounds are inclusive, in dB.
  double low_db, high_db;
};

TEST(DutChainTest, FilterResponsesMeasuredWithSines) {
  // The bounds follow from the filter formulas. highpass:80 at 40 Hz passes 0.25 / sqrt(1 +
  // 0.0625) = 0.243 of the amplitude, or -12.3 dB; a low pass of Q 2 has gain 2 at its cutoff, or
  // 6.02 dB; two low passes in a row lose 3.01 dB each. The notch's lower bound is very deep
  // because its null can come close to nothing at all.
  const Response cases[] = {
      {"flat", 1000, -0.01, 0.01},
      {"gain:-6", 440, -6.01, -5.99},
      {"gain:+3", 440, 2.99, 3.01},
      // Second-order low and high pass: -3 dB at the cutoff with the default
      // Q, the pass band flat, the stop band falling 12 dB an octave or more.
      {"lowpass:1000", 1000, -3.11, -2.91},
      {"lowpass:1000", 100, -0.05, 0.05},
      {"lowpass:1000", 10000, -120, -38},
      {"lowpass:1000:2", 1000, 5.9, 6.1},  // the resonance of Q 2
      {"highpass:1000", 1000, -3.11, -2.91},
      {"highpass:1000", 10000, -0.1, 0.1},
      {"highpass:1000", 100, -120, -38},
      {"highpass:80", 40, -12.8, -11.5},
      // Band pass: 0 dB at its centre.
      {"bandpass:1000:2", 1000, -0.05, 0.05},
      {"bandpass:1000:2", 100, -120, -25},
      {"bandpass:1000:2", 10000, -120, -25},
      {"notch:1000:2", 1000, -400, -60},
      {"notch:1000:2", 100, -0.1, 0.0},
      {"notch:1000:2", 5000, -0.3, 0.0},
      {"peak:1000:1:6", 1000, 5.95, 6.05},
      {"peak:1000:1:-6", 1000, -6.05, -5.95},
      {"peak:1000:1:6", 30, 0.0, 0.1},
      {"highpass:80,lowpass:5000:0.7,gain:-3", 1000, -3.2, -3.0},
      {"lowpass:1000,lowpass:1000", 1000, -6.2, -5.8},  // stages multiply
  };
  for (const Response& r : cases) {
    const double db = gain_db(r.chain, r.hz);
    EXPECT_GE(db, r.low_db) << r.chain << " at " << r.hz << " Hz";
    EXPECT_LE(db, r.high_db) << r.chain << " at " << r.hz << " Hz";
  }
}

TEST(DutChainTest, BadChainsAreRefusedNamingTheElement) {
  struct Case {
    std::string text;
    const char* message;
  };
  // Each message is only a part of the error that must appear. Both ends of the frequency range
  // are outside it: 0 and 24858 are refused themselves.
  const Case cases[] = {
      {"", "empty element"},
      {"flat,,gain:1", "empty element"},
      {"lowpas:1000", "bad element \"lowpas:1000\": unknown element"},
      {"highpass:80,lowpas:5000", "\"lowpas:5000\""},
      {"flat:1", "flat takes no values"},
      {"gain", "gain takes DB"},
      {"lowpass", "lowpass takes HZ[:Q]"},
      {"lowpass:1000:0.7:3", "lowpass takes HZ[:Q]"},
      {"bandpass:1000", "bandpass takes HZ:Q"},
      {"notch:1000", "notch takes HZ:Q"},
      {"peak:1000:1", "peak takes HZ:Q:DB"},
      {"noise", "noise takes LSB"},
      {"lowpass:abc", "\"abc\" is not a number"},
      {"lowpass:1000x", "\"1000x\" is not a number"},
      {"gain: 3", "\" 3\" is not a number"},
      {"gain:inf", "is not a number"},
      {"noise:nan", "is not a number"},
      {"lowpass:", "\"\" is not a number"},
      {"lowpass:0", "the frequency must lie between 0 and 24858 Hz"},
      {"highpass:24858", "the frequency"},
      {"lowpass:-5", "the frequency"},
      {"notch:1000:0", "Q must lie between"},
      {"bandpass:1000:5000", "Q must lie between"},
      {"peak:1000:1:61", "the peak gain"},
      {"gain:101", "the gain"},
      {"noise:-1", "the noise"},
      {"LOWPASS:1000", "unknown element"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(pc::DutChain::parse(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
  }
  std::string many = "flat";
  // Makes 65 elements, each of them valid alone, so only their number can be the reason for the
  // refusal.
  for (int i = 0; i < 64; ++i) many += ",flat";
  std::string error;
  EXPECT_FALSE(pc::DutChain::parse(many, error));
  EXPECT_NE(error.find("too many elements"), std::string::npos);
}

TEST(DutChainTest, TheMachineRefusesABadChainAtStart) {
  pc::MachineConfig config;
  config.dut = "highpass:80,lowpas:5000";
  try {
    pc::Machine m(config);
    FAIL() << "a bad chain was taken";
  } catch (const pc::ConfigError& e) {
    // The error must name both the option and the faulty element, not the valid highpass before
    // it.
    EXPECT_NE(std::string(e.what()).find("--dut"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("\"lowpas:5000\""), std::string::npos) << e.what();
  }
}

TEST(DutChainTest, NoiseHasItsRmsAndRepeatsRunToRun) {
  pc::DutChain a = chain("noise:2"), b = chain("noise:2");
  double sum = 0, squares = 0;
  const int n = 200000;
  for (int i = 0; i < n; ++i) {
    const double x = a.process(0);
    // Compared exactly: two chains of the same text must draw the same noise sample for sample.
    ASSERT_EQ(x, b.process(0)) << "sample " << i;
    sum += x;
    squares += x * x;
  }
  // For independent samples the mean strays by about 2 / sqrt(200000) = 0.0045, so 0.03 leaves
  // ample room.
  EXPECT_NEAR(sum / n, 0.0, 0.03);
  EXPECT_NEAR(std::sqrt(squares / n), 2.0, 0.03);
  // Two noise stages of one chain are not the same noise (3 dB more, not 6).
  pc::DutChain two = chain("noise:1,noise:1");
  squares = 0;
  for (int i = 0; i < n; ++i) {
    const double x = two.process(0);
    squares += x * x;
  }
  // Powers of unrelated noises add, 1 + 1 = 2. The same noise twice would double the amplitude and
  // give 4.
  EXPECT_NEAR(squares / n, 2.0, 0.05);
}

}  // namespace
