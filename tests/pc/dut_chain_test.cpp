// The loopback's device under test: filter responses measured with sines,
// the chain's parser and its refusals, the seeded noise, the distortion of
// cubic and clip against their Fourier series, the delay's phase.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "pc/digitizer/dut_chain.h"
#include "pc/digitizer/loopback_input.h"
#include "pc/machine/machine.h"
#include "pc/sound/sample_sink.h"
#include "thread_allocations.h"

namespace {

constexpr double kPi = std::numbers::pi;
// The chain works in converter steps, as the noise test shows with its rms of 2 for noise:2. This
// constant is the value in those steps that cubic and clip treat as 1.
constexpr double kFullScale = pc::DutChain::kFullScale;

// Builds a chain from text that should parse. A refusal is recorded with the parser's message and
// an empty chain is returned, so the calling test goes on instead of reading an empty optional.
pc::DutChain chain(const std::string& text) {
  std::string error;
  std::optional<pc::DutChain> c = pc::DutChain::parse(text, error);
  EXPECT_TRUE(c) << text << ": " << error;
  return c ? std::move(*c) : pc::DutChain{};
}

// Gain in dB of the chain for a steady sine at `hz` (rms out / rms in, after
// the filters have settled).
double gain_db(const std::string& text, double hz) {
  pc::DutChain c = chain(text);
  // Half a second lets the start-up transient of the filters die away. The measurement then spans
  // one second, which holds a whole number of periods of any whole frequency, so no part period
  // skews the sums.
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
  // Both sums cover the same samples, so their ratio is a ratio of mean powers and takes 10 log10,
  // not 20.
  return 10 * std::log10(out / in);
}

struct Response {
  const char* chain;
  double hz;
  double low_db, high_db;
};

TEST(DutChainTest, FilterResponsesMeasuredWithSines) {
  // The bounds follow from second-order theory. One octave below the cutoff, highpass:80 at 40 Hz
  // loses 10 log10(1 + 2^4) = 12.3 dB, inside -12.8 to -11.5. A decade past the cutoff the loss is
  // about 40 dB, so -38 leaves some room.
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

// Messages are compared whole, so a change of wording in the parser, or a new element in its list
// of names, has to be made here too. The quoted part is the one element at fault, not the entire
// chain.
TEST(DutChainTest, BadChainsAreRefusedNamingTheElement) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The cases also fix which ends of a range belong to it: 0 and 24858 Hz, half the line out's
  // rate, are themselves refused, while the limits of cubic, clip and delay are accepted in
  // TheNewElementsTakeTheirWholeRanges.
  const Case cases[] = {
      {"", "bad element \"\": empty element"},
      {"flat,,gain:1", "bad element \"\": empty element"},
      {"lowpas:1000",
       "bad element \"lowpas:1000\": unknown element (flat, gain, lowpass, highpass, bandpass, "
       "notch, "
       "peak, noise, cubic, clip, delay)"},
      {"highpass:80,lowpas:5000",
       "bad element \"lowpas:5000\": unknown element (flat, gain, lowpass, highpass, bandpass, "
       "notch, "
       "peak, noise, cubic, clip, delay)"},
      {"LOWPASS:1000",
       "bad element \"LOWPASS:1000\": unknown element (flat, gain, lowpass, highpass, bandpass, "
       "notch, "
       "peak, noise, cubic, clip, delay)"},
      {"flat:1", "bad element \"flat:1\": flat takes no values"},
      {"gain", "bad element \"gain\": gain takes DB"},
      {"lowpass", "bad element \"lowpass\": lowpass takes HZ[:Q]"},
      {"lowpass:1000:0.7:3", "bad element \"lowpass:1000:0.7:3\": lowpass takes HZ[:Q]"},
      {"bandpass:1000", "bad element \"bandpass:1000\": bandpass takes HZ:Q"},
      {"notch:1000", "bad element \"notch:1000\": notch takes HZ:Q"},
      {"peak:1000:1", "bad element \"peak:1000:1\": peak takes HZ:Q:DB"},
      {"noise", "bad element \"noise\": noise takes LSB"},
      {"lowpass:abc", "bad element \"lowpass:abc\": \"abc\" is not a number"},
      {"lowpass:1000x", "bad element \"lowpass:1000x\": \"1000x\" is not a number"},
      {"gain: 3", "bad element \"gain: 3\": \" 3\" is not a number"},
      {"gain:inf", "bad element \"gain:inf\": \"inf\" is not a number"},
      {"noise:nan", "bad element \"noise:nan\": \"nan\" is not a number"},
      {"lowpass:", "bad element \"lowpass:\": \"\" is not a number"},
      {"lowpass:0", "bad element \"lowpass:0\": the frequency must lie between 0 and 24858 Hz"},
      {"highpass:24858",
       "bad element \"highpass:24858\": the frequency must lie between 0 and 24858 Hz"},
      {"lowpass:-5", "bad element \"lowpass:-5\": the frequency must lie between 0 and 24858 Hz"},
      {"notch:1000:0", "bad element \"notch:1000:0\": Q must lie between 0.01 and 1000"},
      {"bandpass:1000:5000",
       "bad element \"bandpass:1000:5000\": Q must lie between 0.01 and 1000"},
      {"peak:1000:1:61", "bad element \"peak:1000:1:61\": the peak gain must lie within +-60 dB"},
      {"gain:101", "bad element \"gain:101\": the gain must lie within +-100 dB"},
      {"noise:-1", "bad element \"noise:-1\": the noise must lie between 0 and 128 LSB"},
      {"cubic", "bad element \"cubic\": cubic takes A"},
      {"cubic:1:2", "bad element \"cubic:1:2\": cubic takes A"},
      {"cubic:10.001", "bad element \"cubic:10.001\": the cubic term must lie within +-10"},
      {"cubic:-11", "bad element \"cubic:-11\": the cubic term must lie within +-10"},
      {"cubic:x", "bad element \"cubic:x\": \"x\" is not a number"},
      {"clip", "bad element \"clip\": clip takes LEVEL"},
      {"clip:0", "bad element \"clip:0\": the clip level must lie between 0.01 and 2"},
      {"clip:0.009", "bad element \"clip:0.009\": the clip level must lie between 0.01 and 2"},
      {"clip:2.01", "bad element \"clip:2.01\": the clip level must lie between 0.01 and 2"},
      {"clip:-0.5", "bad element \"clip:-0.5\": the clip level must lie between 0.01 and 2"},
      {"delay", "bad element \"delay\": delay takes MS"},
      {"delay:1:2", "bad element \"delay:1:2\": delay takes MS"},
      {"delay:-1", "bad element \"delay:-1\": the delay must lie between 0 and 100 ms"},
      {"delay:100.01", "bad element \"delay:100.01\": the delay must lie between 0 and 100 ms"},
      {"delay:0.01",
       "bad element \"delay:0.01\": a delay of a fraction of a sample must be at least 0.1408 ms"},
      {"delay:0.14",
       "bad element \"delay:0.14\": a delay of a fraction of a sample must be at least 0.1408 ms"},
      {"flat,Delay:1",
       "bad element \"Delay:1\": unknown element (flat, gain, lowpass, highpass, bandpass, notch, "
       "peak, noise, cubic, clip, delay)"},
  };
  for (const Case& c : cases) {
    // A fresh string for each case, so a message left by the case before cannot pass for this
    // one's.
    std::string error;
    EXPECT_FALSE(pc::DutChain::parse(c.text, error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
  }
  // One element plus 64 more makes 65, one over the limit. Each of them is valid alone, so only
  // the count can be the reason for the refusal.
  std::string many = "flat";
  for (int i = 0; i < 64; ++i) many += ",flat";
  std::string error;
  EXPECT_FALSE(pc::DutChain::parse(many, error));
  EXPECT_EQ(error, "too many elements (at most 64)");
}

TEST(DutChainTest, TheMachineRefusesABadChainAtStart) {
  pc::MachineConfig config;
  config.dut = "highpass:80,lowpas:5000";
  try {
    pc::Machine m(config);
    // FAIL returns from the test at once. It is reached only if the constructor did not throw.
    FAIL() << "a bad chain was taken";
  } catch (const pc::ConfigError& e) {
    // Only two parts of the message are required: the option to correct and the quoted element.
    // The text around them may change freely.
    EXPECT_NE(std::string(e.what()).find("--dut"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("\"lowpas:5000\""), std::string::npos) << e.what();
  }
}

TEST(DutChainTest, NoiseHasItsRmsAndRepeatsRunToRun) {
  // Two chains parsed separately from the same text must give bit-identical noise, so the seed may
  // not depend on time or on how many chains exist.
  pc::DutChain a = chain("noise:2"), b = chain("noise:2");
  double sum = 0, squares = 0;
  const int n = 200000;
  for (int i = 0; i < n; ++i) {
    // With zero going in, what comes out is the noise alone, in converter steps.
    const double x = a.process(0);
    ASSERT_EQ(x, b.process(0)) << "sample " << i;
    sum += x;
    squares += x * x;
  }
  // The mean of 200000 independent samples of rms 2 strays by about 2 / sqrt(200000) = 0.0045, so
  // 0.03 leaves a wide margin. The sequence repeats, so the result does not vary between runs.
  EXPECT_NEAR(sum / n, 0.0, 0.03);
  EXPECT_NEAR(std::sqrt(squares / n), 2.0, 0.03);
  // Two noise stages of one chain are not the same noise (3 dB more, not 6).
  pc::DutChain two = chain("noise:1,noise:1");
  squares = 0;
  for (int i = 0; i < n; ++i) {
    const double x = two.process(0);
    squares += x * x;
  }
  // Independent noises add their powers, 1 + 1 = 2. The same noise twice would double the
  // amplitude and give 4.
  EXPECT_NEAR(squares / n, 2.0, 0.05);
}

// The sine and cosine amplitudes of harmonic `h` of `y`, which holds a whole
// number of periods of `cycles` in its length.
std::complex<double> harmonic(const std::vector<double>& y, int cycles, int h) {
  // Correlates y with a sine and a cosine at h times the base frequency. Over whole periods the
  // other harmonics cancel out of the sums, and the factor 2/n turns a sum into an amplitude. The
  // real part is the sine's share, the imaginary part the cosine's, so an output in phase with the
  // input has an imaginary part of 0.
  const double n = static_cast<double>(y.size());
  double sine = 0, cosine = 0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    const double phase = 2 * kPi * h * cycles * static_cast<double>(i) / n;
    sine += y[i] * std::sin(phase);
    cosine += y[i] * std::cos(phase);
  }
  return {2 * sine / n, 2 * cosine / n};
}

// A sine of `amplitude` of full scale through `text`, over 41 periods in
// 4096 samples (498 Hz), in full scale units; the input alongside.
struct SineThrough {
  // 41 is odd and 4096 a power of two, so they share no factor and the samples fall on 4096
  // different, evenly spaced phases of the sine.
  static constexpr int kLength = 4096, kCycles = 41;
  // The two are on different scales: `in` holds what the chain was given, in converter steps, and
  // `out` is divided by full scale. A comparison of the two has to scale one of them first.
  std::vector<double> in, out;
  // Nothing is skipped at the start, so this suits stages without memory, such as cubic and clip.
  // The transient of a filter or a delay would end up in the harmonics.
  SineThrough(const std::string& text, double amplitude) {
    pc::DutChain c = chain(text);
    for (int n = 0; n < kLength; ++n) {
      const double x = amplitude * kFullScale * std::sin(2 * kPi * kCycles * n / kLength);
      in.push_back(x);
      out.push_back(c.process(x) / kFullScale);
    }
  }
};

TEST(DutChainTest, CubicHasTheThirdHarmonicOfItsClosedForm) {
  struct Case {
    double amplitude, a;
  };
  // Amplitude 1 with a term of 10 gives a first harmonic of 1 + 7.5 = 8.5, far above full scale,
  // so the stage itself must not limit its output. The term 0 must leave the sine as it was.
  const Case cases[] = {{0.5, 1}, {0.8, -0.5}, {1.0, 10}, {0.3, -10}, {0.7, 0}};
  for (const Case& c : cases) {
    char text[32];
    std::snprintf(text, sizeof text, "cubic:%g", c.a);
    const SineThrough s(text, c.amplitude);
    // For y = x + a x^3 this is the cube's amplitude. With amplitude 0.5 and a = 1 it is 0.125, so
    // the first harmonic is 0.5 + 0.09375 = 0.59375 and the third -0.03125.
    const double a3 = c.a * c.amplitude * c.amplitude * c.amplitude;
    // sin^3 = (3 sin - sin 3) / 4
    const std::complex<double> first = harmonic(s.out, s.kCycles, 1);
    const std::complex<double> third = harmonic(s.out, s.kCycles, 3);
    EXPECT_NEAR(first.real(), c.amplitude + 3 * a3 / 4, 1e-9) << text << " at " << c.amplitude;
    EXPECT_NEAR(first.imag(), 0, 1e-9) << text;
    EXPECT_NEAR(third.real(), -a3 / 4, 1e-9) << text << " at " << c.amplitude;
    EXPECT_NEAR(third.imag(), 0, 1e-9) << text;
    for (int h : {2, 4, 5, 6}) EXPECT_LT(std::abs(harmonic(s.out, s.kCycles, h)), 1e-9) << text;
  }
}

// Harmonic h's sine amplitude of a sine of `amplitude` clipped at +-level,
// by the midpoint rule over one period.
double clipped_sine_harmonic(double amplitude, double level, int h) {
  const int steps = 200000;
  double sum = 0;
  for (int i = 0; i < steps; ++i) {
    const double t = 2 * kPi * (i + 0.5) / steps;
    sum += std::clamp(amplitude * std::sin(t), -level, level) * std::sin(h * t);
  }
  // The same 2/n scaling as in harmonic(), so the two results compare directly.
  return sum * 2 / steps;
}

TEST(DutChainTest, ClipCutsEachSampleAndHasTheClippedSinesHarmonics) {
  struct Case {
    const char* text;
    double level, amplitude;
  };
  const Case cases[] = {
      {"clip:0.5", 0.5, 1.0},   {"clip:0.1", 0.1, 0.8},
      {"clip:0.01", 0.01, 0.9}, {"clip:0.5", 0.5, 0.3},  // below the level: untouched
      {"clip:2", 2, 1.5},                                // above the converter's own clip
      {"clip:1", 1, 1.2},
  };
  for (const Case& c : cases) {
    const SineThrough s(c.text, c.amplitude);
    for (std::size_t n = 0; n < s.in.size(); ++n) {
      // Equality is exact, so dividing by kFullScale in SineThrough and multiplying by it here
      // must round nothing, as is the case with a power of two.
      ASSERT_EQ(s.out[n] * kFullScale,
                std::clamp(s.in[n], -c.level * kFullScale, c.level * kFullScale))
          << c.text << " sample " << n;
    }
    for (int h = 1; h <= 9; ++h) {
      const std::complex<double> got = harmonic(s.out, s.kCycles, h);
      // Clipping at equal levels above and below keeps the two half waves mirror images, which
      // leaves no even harmonics. The sampled tone also folds harmonics from around order 4096
      // back onto these, hence a tolerance of 1e-6 where cubic has 1e-9.
      const double want = h % 2 ? clipped_sine_harmonic(c.amplitude, c.level, h) : 0;
      EXPECT_NEAR(got.real(), want, 1e-6) << c.text << " at " << c.amplitude << ", harmonic " << h;
      EXPECT_NEAR(got.imag(), 0, 1e-6) << c.text << " at " << c.amplitude << ", harmonic " << h;
    }
  }
}

// The text that delays by `samples` of the line out exactly, as far as the
// number's digits go.
std::string delay_of_samples(double samples) {
  char text[48];
  // Seventeen significant digits bring back the same double when parsed. With fewer, a delay meant
  // as a whole number of samples could be read as a fractional one.
  std::snprintf(text, sizeof text, "delay:%.17g", samples * 1000 / pc::kLineOutRate);
  return text;
}

TEST(DutChainTest, DelayIsAPureDelayOfWholeAndFractionalSamples) {
  // `ms` repeats the delay written in the text as a number, and `gain_db` is the gain of the
  // chain's other stages, which the test divides out.
  struct Case {
    std::string text;
    double ms;
    double gain_db = 0;
  };
  const Case cases[] = {
      {"delay:1", 1},
      {"delay:2.5", 2.5},
      {"delay:0.1408", 0.1408},  // the shortest fractional delay
      {"delay:100", 100},
      {delay_of_samples(7.5), 7.5 * 1000 / pc::kLineOutRate},
      {delay_of_samples(100.25), 100.25 * 1000 / pc::kLineOutRate},
      {delay_of_samples(1000.999), 1000.999 * 1000 / pc::kLineOutRate},
      {"gain:-6,delay:3.3", 3.3, -6},
  };
  for (const Case& c : cases) {
    // The delay in samples, seldom a whole number: 1 ms is about 49.7 samples and 100 ms about
    // 4971.6.
    const double delay = c.ms / 1000 * pc::kLineOutRate;
    pc::DutChain dut = chain(c.text);
    std::vector<double> impulse_response;
    const double gain = std::pow(10.0, c.gain_db / 20);
    // The 64 samples past the delay go well beyond the interpolator's reach, so the recording
    // holds the entire response and the sums below miss nothing.
    for (int n = 0; n < static_cast<int>(delay) + 64; ++n)
      impulse_response.push_back(dut.process(n == 0 ? 1 : 0) / gain);
    // Steps of 20 Hz up to 100, of 100 Hz up to 1000 and of 500 Hz up to 10000.
    for (double hz = 20; hz <= 10000; hz += hz < 100 ? 20 : hz < 1000 ? 100 : 500) {
      const double w = 2 * kPi * hz / pc::kLineOutRate;
      std::complex<double> response = 0;
      for (std::size_t n = 0; n < impulse_response.size(); ++n)
        response += impulse_response[n] * std::polar(1.0, -w * static_cast<double>(n));
      // What is left of the phase once the delay's own is taken out.
      const double residual = std::arg(response * std::polar(1.0, w * delay));
      // The allowance is 1 % of the delay's own phase, so it is tightest at low frequencies: for
      // 0.1408 ms, or 7 samples, at 20 Hz the phase is about 0.0177 rad and the allowance 0.00018.
      EXPECT_LE(std::abs(residual), 0.01 * w * delay) << c.text << " at " << hz << " Hz";
      EXPECT_NEAR(20 * std::log10(std::abs(response)), 0, 0.01) << c.text << " at " << hz << " Hz";
    }
    // The interpolator's 16 taps reach 8 samples either side of the delay.
    for (std::size_t n = 0; n < impulse_response.size(); ++n) {
      if (std::abs(static_cast<double>(n) - delay) > 8) {
        ASSERT_EQ(impulse_response[n], 0) << c.text << " at " << n;
      }
    }
  }
}

TEST(DutChainTest, WholeSampleDelaysMoveEachSampleUnchanged) {
  // 4971 is the largest whole number of samples within 100 ms. 1 and 3 lie below the shortest
  // fractional delay and are still allowed.
  for (const double samples : {0.0, 1.0, 3.0, 1000.0, 4971.0}) {
    const std::string text = delay_of_samples(samples);
    pc::DutChain dut = chain(text);
    const int d = static_cast<int>(samples);
    std::vector<double> in;
    for (int n = 0; n < d + 500; ++n) {
      // The sine plus a sawtooth of period 7 makes neighbouring samples differ, so a shift wrong
      // by one sample shows at once.
      in.push_back(100 * std::sin(n * 0.37) + (n % 7));
      // Until the first input comes through, the delay line gives exact zeros.
      const double want = n >= d ? in[n - d] : 0;
      ASSERT_EQ(dut.process(in[n]), want) << text << " sample " << n;
    }
  }
}

// Each limit is taken, and a whole number of samples below the
// interpolator's latency (one sample, 0.0201 ms).
TEST(DutChainTest, TheNewElementsTakeTheirWholeRanges) {
  // delay:0.0201142489 is one sample only to ten digits, so the parser has to take a value this
  // close to a whole number as whole. Otherwise it would refuse it as a fraction below 0.1408 ms.
  for (const char* good : {"cubic:0", "cubic:-10", "cubic:10", "cubic:+0.25", "clip:0.01", "clip:2",
                           "clip:1", "delay:0", "delay:100", "delay:0.1408", "delay:0.0201142489",
                           "delay:3.7", "highpass:80,cubic:0.5,clip:0.9,delay:2.5,noise:1"}) {
    std::string error;
    EXPECT_TRUE(pc::DutChain::parse(good, error)) << good << ": " << error;
  }
}

// Full scale in cubic and clip is the converter's: a loud tone clipped at
// half of it spans half the codes about the zero level.
TEST(DutChainTest, ClipLevelsAreOfTheConvertersFullScale) {
  // The codes follow from a zero level of 128: clip:0.5 allows 64 steps each way, 64 to 192. At
  // clip:1 the upper end would be 256, which the converter holds at 255.
  for (const auto& [text, low, high] : {std::tuple{"clip:0.5", 64, 192},
                                        {"clip:0.25", 96, 160},
                                        {"clip:1", 0, 255},
                                        {"clip:2", 0, 255}}) {
    pc::LoopbackInput in(chain(text));
    // The callback renders nothing because the whole tone is handed over by consume() before the
    // first read.
    in.set_line_out([](pc::Nanos) {});
    std::vector<std::int16_t> tone;
    for (int n = 0; n < 2000; ++n)
      tone.push_back(static_cast<std::int16_t>(30000 * std::sin(n * 0.05)));
    in.consume(0, tone.data(), tone.size());
    // Each starts at the opposite extreme, so the first code read replaces both.
    int lowest = 255, highest = 0;
    for (int n = 0; n < 2000; ++n) {
      const int code = in.sample(static_cast<pc::Nanos>(n) * pc::kSecond / pc::kLineOutRate);
      lowest = std::min(lowest, code);
      highest = std::max(highest, code);
    }
    EXPECT_EQ(lowest, low) << text;
    EXPECT_EQ(highest, high) << text;
  }
}

TEST(DutChainTest, StagesAllocateNothingAsTheyRun) {
  // One stage of each kind that does work per sample, with the longest delay, a short fractional
  // one and none at all.
  pc::DutChain dut = chain("highpass:80,cubic:0.5,noise:1,clip:0.9,delay:100,delay:2.5,delay:0");
  // Counted after parsing, so the chain may allocate its buffers while it is built but not in
  // process().
  const std::uint64_t before = testing_support::allocations_on_this_thread();
  double sum = 0;
  // 20000 samples are about four times the longest delay, so its buffer is filled and reused
  // several times within the count.
  for (int n = 0; n < 20000; ++n) sum += dut.process(100 * std::sin(n * 0.1));
  EXPECT_EQ(testing_support::allocations_on_this_thread(), before);
  EXPECT_TRUE(std::isfinite(sum));
}

}  // namespace
