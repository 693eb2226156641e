// The known-frequency sine fit against signals whose every figure is known:
// tones synthesised here in long double, a DFT over whole periods, the
// closed forms of a cubic's and the Fourier integrals of a clipper's
// harmonics, and a delay applied to the analytic signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include "base/sine_fit.h"

namespace {

using base::kMaxHarmonics;
using base::SineFit;
using base::SineFitSetup;

constexpr double kPi = std::numbers::pi;
constexpr long double kPiL = std::numbers::pi_v<long double>;

struct Tone {
  double dc = 0;
  std::array<double, kMaxHarmonics> amplitude{}, phase{};
};

// A tone with all five harmonics, each of its own size and phase.
Tone rich_tone() {
  return {0.3, {0.8, 0.05, 0.02, 0.01, 0.005}, {1.1, -2.0, 0.4, 3.0, -0.7}};
}

// The tone's value at t seconds since the origin.
double value_at(const Tone& tone, double f, long double t) {
  long double v = tone.dc;
  for (int k = 1; k <= kMaxHarmonics; ++k)
    v += tone.amplitude[k - 1] * std::cos(2 * kPiL * k * f * t + tone.phase[k - 1]);
  return static_cast<double>(v);
}

// `n` samples of the tone, the first at `start` seconds, delayed by `delay`.
std::vector<double> synthesize(const Tone& tone, double f, double fs, std::size_t n,
                               double start = 0, double delay = 0) {
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i)
    x[i] = value_at(tone, f, start + static_cast<long double>(i) / fs - delay);
  return x;
}

// The tone without the harmonics at or above half the rate or too near it
// for the window to tell (as the fit leaves them out).
Tone only_harmonics(Tone tone, int present) {
  for (int k = present + 1; k <= kMaxHarmonics; ++k) tone.amplitude[k - 1] = 0;
  return tone;
}

// Adds Gaussian noise of rms `sigma`; returns the rms of what it added.
double add_noise(std::vector<double>& x, double sigma, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> gauss(0, sigma);
  double squares = 0;
  for (double& v : x) {
    const double e = sigma > 0 ? gauss(random) : 0;
    squares += e * e;
    v += e;
  }
  return std::sqrt(squares / x.size());
}

double phase_error(double a, double b) {
  return std::abs(base::wrap_phase(a - b));
}

// Cases at the edges of what the fit is for: few periods, whole and
// fractional periods, harmonics dropped at or near half the rate, rates
// from 8 kHz to 192 kHz, a time origin far from the first sample.
TEST(SineFit, RecoversEveryFigureOfACleanTone) {
  struct Case {
    double fs, f;
    std::size_t samples;
    double start;
    int present;
  } cases[] = {
      {8000, 5, 1600, 0, 5},             // exactly one period
      {8000, 5, 2080, 0, 5},             // 1.3 periods at the lowest frequency
      {8000, 1234.5, 7, 0, 2},           // 1.08 periods; 3 f too near 4000 for the window
      {44100, 1000, 150, 0, 5},          // 3.4 periods, the detector's short window
      {48000, 997, 7370, 0.25, 5},       // 153.08 periods
      {48000, 21600, 1000, 0, 1},        // 0.45 fs: harmonic 2 above half the rate
      {48000, 11990, 150, 0, 1},         // harmonic 2 at 23980: its mirror beat too slow
      {48000, 11990, 4800, 0, 2},        // the same over a window that tells it
      {96000, 12000, 1234, 0, 3},        // harmonic 4 exactly at half the rate
      {192000, 19000, 2500, 0, 5},       // harmonic 5 at 95 kHz
      {192000, 5, 38400 * 3 + 7, 0, 5},  // the lowest frequency at the highest rate
      {22050, 100, 66150, 12.345, 5},    // three seconds, origin 12 s before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fs << " Hz, " << c.f << " Hz, " << c.samples);
    const Tone tone = only_harmonics(rich_tone(), c.present);
    const std::vector<double> x = synthesize(tone, c.f, c.fs, c.samples, c.start);
    const std::optional<SineFit> fit = base::fit_sine(x, {c.f, c.fs, c.start, kMaxHarmonics});
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->samples, c.samples);
    EXPECT_NEAR(fit->periods, c.samples * c.f / c.fs, 1e-12);
    EXPECT_NEAR(fit->dc, tone.dc, 1e-10);
    ASSERT_EQ(fit->harmonics_present, c.present);
    for (int k = 1; k <= kMaxHarmonics; ++k) {
      SCOPED_TRACE(k);
      const base::Harmonic& h = fit->harmonics[k - 1];
      ASSERT_EQ(h.present, k <= c.present);
      if (!h.present) continue;
      EXPECT_NEAR(h.amplitude, tone.amplitude[k - 1], 1e-9 * tone.amplitude[k - 1]);
      EXPECT_LT(phase_error(h.phase, tone.phase[k - 1]), 1e-9);
      EXPECT_GT(h.phase, -kPi);
      EXPECT_LE(h.phase, kPi);
    }
    // The sums' rounding leaves a floor some 150 dB under the tone.
    EXPECT_LT(fit->residual_rms, 1e-7);
    EXPECT_LT(fit->condition, 100);
  }
}

// The noise estimate over a long window, and THD+N with it.
TEST(SineFit, MeasuresTheNoiseOverALongWindow) {
  const double fs = 48000, f = 1000.7, sigma = 0.003;
  const Tone tone = rich_tone();
  std::vector<double> x = synthesize(tone, f, fs, 4 * 48000);
  const double noise_rms = add_noise(x, sigma, 20270104);
  const std::optional<SineFit> fit = base::fit_sine(x, {f, fs});
  ASSERT_TRUE(fit);
  EXPECT_NEAR(fit->noise(), noise_rms, 0.01 * noise_rms);
  EXPECT_NEAR(fit->noise(), sigma, 0.01 * sigma);
  // A harmonic's estimate scatters by sigma sqrt(2 / N).
  const double scatter = sigma * std::sqrt(2.0 / x.size());
  for (int k = 1; k <= kMaxHarmonics; ++k)
    EXPECT_NEAR(fit->harmonics[k - 1].amplitude, tone.amplitude[k - 1], 5 * scatter) << k;

  double harmonics = 0;
  for (int k = 2; k <= kMaxHarmonics; ++k) harmonics += std::pow(tone.amplitude[k - 1], 2);
  const double thd = std::sqrt(harmonics) / tone.amplitude[0];
  const double thd_n =
      std::sqrt(harmonics / 2 + sigma * sigma) / (tone.amplitude[0] / std::sqrt(2));
  EXPECT_NEAR(*fit->thd(), thd, 1e-3 * thd);
  EXPECT_NEAR(*fit->thd_plus_noise(), thd_n, 1e-3 * thd_n);
}

// Over whole periods the basis is orthogonal, so the fit is the DFT at the
// harmonics, of any signal: here a clipped, noisy one with harmonics above
// the fifth.
TEST(SineFit, EqualsTheDftOverWholePeriods) {
  struct Case {
    double fs;
    int periods;
    std::size_t samples;
  } cases[] = {{8000, 1, 160}, {48000, 7, 1001}, {44100, 3, 150}, {192000, 40, 2500}};
  std::mt19937_64 random(7);
  std::normal_distribution<double> gauss(0, 0.05);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fs);
    const double f = c.fs * c.periods / static_cast<double>(c.samples);
    std::vector<double> x(c.samples);
    for (std::size_t n = 0; n < x.size(); ++n)
      x[n] = std::clamp(0.1 + std::sin(2 * kPi * f * n / c.fs + 0.3), -0.7, 0.9) + gauss(random);

    const std::optional<SineFit> fit = base::fit_sine(x, {f, c.fs});
    ASSERT_TRUE(fit);
    EXPECT_NEAR(fit->condition, 1, 1e-9);
    double mean = 0;
    for (double v : x) mean += v;
    EXPECT_NEAR(fit->dc, mean / x.size(), 1e-12);
    for (int k = 1; k <= fit->harmonics_present; ++k) {
      SCOPED_TRACE(k);
      std::complex<double> sum = 0;
      for (std::size_t n = 0; n < x.size(); ++n) {
        const double w = 2 * kPi * k * f * n / c.fs;
        sum += x[n] * std::complex<double>(std::cos(w), -std::sin(w));
      }
      const std::complex<double> bin = 2.0 / x.size() * sum;
      EXPECT_NEAR(fit->harmonics[k - 1].amplitude, std::abs(bin), 1e-12);
      if (std::abs(bin) > 1e-6) {
        EXPECT_LT(phase_error(fit->harmonics[k - 1].phase, std::arg(bin)), 1e-9);
      }
    }
  }
}

TEST(SineFit, GivesNoValuesForLessThanOnePeriodOrAnUnusableSetup) {
  const double fs = 48000, f = 480;  // 100 samples a period
  const std::vector<double> x = synthesize(rich_tone(), f, fs, 100);
  EXPECT_FALSE(base::fit_sine(std::span(x).first(99), {f, fs}));
  EXPECT_TRUE(base::fit_sine(x, {f, fs}));
  EXPECT_FALSE(base::fit_sine({}, {f, fs}));

  const double nan = std::nan("");
  const SineFitSetup unusable[] = {
      {0, fs},   {-f, fs}, {f, 0},       {fs / 2, fs},  {fs, fs},
      {nan, fs}, {f, nan}, {f, fs, nan}, {f, fs, 0, 0}, {f, fs, 0, kMaxHarmonics + 1},
  };
  for (const SineFitSetup& s : unusable) {
    SCOPED_TRACE(testing::Message() << s.frequency_hz << " Hz at " << s.sample_rate_hz);
    EXPECT_FALSE(base::fit_sine(x, s));
  }

  for (double bad : {nan, double{INFINITY}, -double{INFINITY}}) {
    std::vector<double> y = x;
    y[37] = bad;
    EXPECT_FALSE(base::fit_sine(y, {f, fs})) << bad;
  }
}

TEST(SineFit, AnAllZeroWindowIsSilenceWithoutNaN) {
  const std::vector<double> x(1000, 0.0);
  const std::optional<SineFit> fit = base::fit_sine(x, {440, 8000});
  ASSERT_TRUE(fit);
  EXPECT_EQ(fit->dc, 0);
  EXPECT_EQ(fit->residual_rms, 0);
  for (const base::Harmonic& h : fit->harmonics) {
    EXPECT_EQ(h.amplitude, 0);
    EXPECT_FALSE(std::isnan(h.phase));
  }
  EXPECT_FALSE(fit->thd());
  EXPECT_FALSE(fit->thd_plus_noise());
  EXPECT_FALSE(fit->harmonic_db(2));
  EXPECT_FALSE(base::fundamentals_agree(*fit, *fit, 1, 1));
}

// The samples' own rounding at the DC sets the limit, not the fit's sums;
// nor do the DC's squares swamp the noise's in the residual.
TEST(SineFit, AHugeDcOffsetLeavesTheToneAndTheNoiseAlone) {
  struct Case {
    double dc, sigma, tolerance;
  } cases[] = {{1e6, 0, 1e-9}, {-3e9, 0, 1e-6}, {1e6, 1e-4, 1e-5}, {-3e9, 1e-3, 1e-4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dc << ", noise " << c.sigma);
    Tone tone = rich_tone();
    tone.dc = c.dc;
    const double fs = 44100, f = 441.7;
    std::vector<double> x = synthesize(tone, f, fs, 20000);
    const double noise = add_noise(x, c.sigma, 3);
    const std::optional<SineFit> fit = base::fit_sine(x, {f, fs});
    ASSERT_TRUE(fit);
    EXPECT_NEAR(fit->dc, c.dc, std::abs(c.dc) * 1e-15 + c.tolerance);
    for (int k = 1; k <= kMaxHarmonics; ++k)
      EXPECT_NEAR(fit->harmonics[k - 1].amplitude, tone.amplitude[k - 1], c.tolerance) << k;
    EXPECT_LT(phase_error(fit->fundamental().phase, tone.phase[0]), c.tolerance);
    EXPECT_NEAR(fit->noise(), noise, 0.01 * noise + 1e-6);
  }
}

// The detector feeds the samples as they come: the fit must not depend on
// the pieces, and a fit taken midway leaves the accumulator as it was.
TEST(SineFitter, GivesTheSameFitHoweverTheSamplesAreCut) {
  const double fs = 48000, f = 1234.5;
  const std::vector<double> x = synthesize(rich_tone(), f, fs, 3001);
  const SineFit whole = *base::fit_sine(x, {f, fs});
  for (std::size_t piece : {1, 7, 128, 255, 256, 257, 1000}) {
    SCOPED_TRACE(piece);
    base::SineFitter fitter({f, fs});
    for (std::size_t at = 0; at < x.size(); at += piece) {
      fitter.add(std::span(x).subspan(at, std::min(piece, x.size() - at)));
      EXPECT_EQ(fitter.fit().has_value(), fitter.samples() >= 39);  // a period is 38.9
    }
    const SineFit cut = *fitter.fit();
    EXPECT_EQ(cut.dc, whole.dc);
    EXPECT_EQ(cut.residual_rms, whole.residual_rms);
    for (int k = 0; k < kMaxHarmonics; ++k) {
      EXPECT_EQ(cut.harmonics[k].amplitude, whole.harmonics[k].amplitude);
      EXPECT_EQ(cut.harmonics[k].phase, whole.harmonics[k].phase);
    }
  }
}

TEST(SineFitter, TakesIntegerAndFloatSamplesAsTheirValues) {
  const double fs = 22050, f = 300.123;
  std::vector<std::int16_t> pcm(20000);
  std::vector<float> floats(pcm.size());
  std::vector<double> doubles(pcm.size());
  for (std::size_t n = 0; n < pcm.size(); ++n) {
    pcm[n] = static_cast<std::int16_t>(std::lround(20000 * std::sin(2 * kPi * f * n / fs)));
    floats[n] = pcm[n] / 32768.0f;
    doubles[n] = pcm[n];
  }
  base::SineFitter from_pcm({f, fs}), from_floats({f, fs});
  from_pcm.add(pcm);
  from_floats.add(floats);
  const SineFit exact = *base::fit_sine(doubles, {f, fs});
  EXPECT_EQ(from_pcm.fit()->fundamental().amplitude, exact.fundamental().amplitude);
  EXPECT_NEAR(from_floats.fit()->fundamental().amplitude * 32768, exact.fundamental().amplitude,
              1e-9);
  // The rounding to 16 bits: a uniform error of 1 / sqrt 12 LSB.
  EXPECT_NEAR(exact.noise(), 1 / std::sqrt(12.0), 0.02);
}

// Two channels share the basis: each fits as it would alone; and what came
// after a mark fits as a window of its own on the same time origin.
TEST(SineFitter, AChannelAndAMarkedStretchFitAsTheyWouldAlone) {
  const double fs = 49716, f = 987.65;
  Tone other = rich_tone();
  other.amplitude[0] = 0.2;
  other.phase[0] = -2.5;
  other.dc = -40;
  const std::vector<double> x = synthesize(rich_tone(), f, fs, 1500, 3.25);
  std::vector<double> y = synthesize(other, f, fs, 1500, 3.25);
  add_noise(y, 0.01, 5);
  const SineFitSetup setup{f, fs, 3.25};
  base::SineFitter both(setup, 2);
  both.add(std::span(x).first(600), std::span(y).first(600));
  const base::SineFitter::Mark mark = both.mark();
  both.add(std::span(x).subspan(600), std::span(y).subspan(600));

  const SineFitSetup later{f, fs, 3.25 + 600 / fs};
  const struct {
    const char* what;
    std::optional<SineFit> got, alone;
  } cases[] = {
      {"the first channel", both.fit(0), base::fit_sine(x, setup)},
      {"the second channel", both.fit(1), base::fit_sine(y, setup)},
      {"the first after the mark", both.fit_since(mark, 0),
       base::fit_sine(std::span(x).subspan(600), later)},
      {"the second after the mark", both.fit_since(mark, 1),
       base::fit_sine(std::span(y).subspan(600), later)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.got && c.alone);
    EXPECT_EQ(c.got->samples, c.alone->samples);
    EXPECT_NEAR(c.got->dc, c.alone->dc, 1e-9);
    EXPECT_NEAR(c.got->residual_rms, c.alone->residual_rms, 1e-7);
    for (int k = 0; k < kMaxHarmonics; ++k) {
      EXPECT_NEAR(c.got->harmonics[k].amplitude, c.alone->harmonics[k].amplitude, 1e-9);
      EXPECT_NEAR(phase_error(c.got->harmonics[k].phase, c.alone->harmonics[k].phase), 0, 1e-8);
    }
  }
  EXPECT_FALSE(both.fit(2).has_value());
  base::SineFitter one(setup);
  one.add(x, y);
  EXPECT_EQ(one.samples(), 0u) << "a single channel takes no pair";
}

// y = x + A x^3 of x = a cos wt holds a + 3 A a^3 / 4 at w and A a^3 / 4 at 3 w.
TEST(SineFit, DistortionOfACubicIsItsClosedForm) {
  const double fs = 48000, f = 1000.3, a = 0.9;
  for (double cubic : {0.001, 0.05, -0.3}) {
    SCOPED_TRACE(cubic);
    std::vector<double> y(4096);
    for (std::size_t n = 0; n < y.size(); ++n) {
      const double x = a * std::cos(2 * kPi * f * n / fs);
      y[n] = x + cubic * x * x * x;
    }
    const SineFit fit = *base::fit_sine(y, {f, fs});
    const double h1 = a + 3 * cubic * a * a * a / 4, h3 = std::abs(cubic) * a * a * a / 4;
    EXPECT_NEAR(fit.fundamental().amplitude, std::abs(h1), 1e-9 * std::abs(h1));
    EXPECT_NEAR(fit.harmonics[2].amplitude, h3, 1e-9 * h3);
    EXPECT_NEAR(*fit.thd(), h3 / std::abs(h1), 1e-9 * h3 / std::abs(h1));
    EXPECT_NEAR(*fit.harmonic_db(3), 20 * std::log10(h3 / std::abs(h1)), 1e-8);
    EXPECT_LT(*fit.harmonic_db(2), -200);
    EXPECT_LT(*fit.harmonic_db(4), -200);
    // Nothing but odd harmonics up to the third: THD+N is THD.
    EXPECT_NEAR(*fit.thd_plus_noise(), *fit.thd(), 1e-9);
  }
}

// The Fourier sine coefficient of a sine of amplitude 1 clipped at +-c, by
// Simpson's rule on each smooth piece of the period between the clip points.
double clipped_coefficient(double clip, int k) {
  const double onset = std::asin(clip);
  const auto clipped = [&](double t) {
    return std::clamp(std::sin(t), -clip, clip) * std::sin(k * t);
  };
  const double edges[] = {0, onset, kPi - onset, kPi + onset, 2 * kPi - onset, 2 * kPi};
  double integral = 0;
  for (int piece = 0; piece < 5; ++piece) {
    const int steps = 4000;
    const double lo = edges[piece], h = (edges[piece + 1] - lo) / steps;
    double sum = clipped(lo) + clipped(edges[piece + 1]);
    for (int i = 1; i < steps; ++i) sum += (i % 2 ? 4 : 2) * clipped(lo + i * h);
    integral += sum * h / 3;
  }
  return integral / kPi;
}

TEST(SineFit, DistortionOfAClippedSineIsItsFourierSeries) {
  // 10 Hz at 192 kHz over whole periods: the harmonics above the fifth
  // fall on none of the fitted ones until the 19195th, 1e-8 of the
  // fundamental by then.
  const double fs = 192000, f = 10;
  for (double clip : {0.95, 0.7, 0.3}) {
    SCOPED_TRACE(clip);
    std::vector<double> y(static_cast<std::size_t>(fs / f) * 3);
    for (std::size_t n = 0; n < y.size(); ++n)
      y[n] = std::clamp(std::sin(2 * kPi * f * n / fs), -clip, clip);
    const SineFit fit = *base::fit_sine(y, {f, fs});
    std::array<double, kMaxHarmonics> b{};
    for (int k = 1; k <= kMaxHarmonics; ++k) b[k - 1] = std::abs(clipped_coefficient(clip, k));
    const double thd = std::hypot(b[2], b[4]) / b[0];  // the even ones are 0
    EXPECT_NEAR(*fit.thd(), thd, 1e-6 * thd);
    EXPECT_NEAR(*fit.harmonic_db(3), 20 * std::log10(b[2] / b[0]), 1e-5);
    EXPECT_NEAR(*fit.harmonic_db(5), 20 * std::log10(b[4] / b[0]), 1e-5);
    EXPECT_LT(*fit.harmonic_db(2), -150);
    // What lies above the fifth harmonic is the residual: THD+N exceeds THD.
    EXPECT_GT(*fit.thd_plus_noise(), *fit.thd());
  }
}

// A device that only delays, fitted on one clock: the phase difference is
// -2 pi k f d at each harmonic, also when the stimulus and the response
// are sampled at different rates, and the window does not start at 0.
TEST(SineFit, APureDelayShowsAsItsPhase) {
  struct Case {
    double stimulus_fs, response_fs, f, delay, start;
  } cases[] = {
      {48000, 48000, 1000, 0.1 / 48000, 0}, {48000, 48000, 997, 3.7 / 48000, 0.5},
      {49716, 48000, 440, 0.001, 2.0},      {44100, 96000, 5000, 0.0213, 0.01},
      {8000, 8000, 10, 0.0123, 0},
  };
  const Tone tone = rich_tone();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.f << " Hz, delay " << c.delay);
    const double seconds = std::max(0.05, 3 / c.f);
    const auto samples = [&](double fs) { return static_cast<std::size_t>(seconds * fs); };
    const int present = c.f * 5 < 20000 ? 5 : 4;
    const Tone t = only_harmonics(tone, present);
    const SineFit stimulus =
        *base::fit_sine(synthesize(t, c.f, c.stimulus_fs, samples(c.stimulus_fs), c.start),
                        {c.f, c.stimulus_fs, c.start});
    const SineFit response =
        *base::fit_sine(synthesize(t, c.f, c.response_fs, samples(c.response_fs), c.start, c.delay),
                        {c.f, c.response_fs, c.start});
    for (int k = 1; k <= present; ++k) {
      SCOPED_TRACE(k);
      ASSERT_TRUE(response.harmonics[k - 1].present);
      EXPECT_LT(phase_error(response.harmonics[k - 1].phase - stimulus.harmonics[k - 1].phase,
                            -2 * kPi * k * c.f * c.delay),
                1e-9);
    }
  }
}

// The two halves of a window, each fitted on the window's own origin.
TEST(SineFit, HalvesOfASteadyWindowAgree) {
  const double fs = 48000, f = 777.7;
  const std::size_t half = 1200;
  Tone tone = rich_tone();
  const std::vector<double> first = synthesize(tone, f, fs, half);
  const auto second_half = [&](const Tone& t) {
    return *base::fit_sine(synthesize(t, f, fs, half, half / fs), {f, fs, half / fs});
  };
  const SineFit a = *base::fit_sine(first, {f, fs});
  EXPECT_TRUE(base::fundamentals_agree(a, second_half(tone), 1e-9, 1e-9));

  Tone louder = tone;
  louder.amplitude[0] *= std::pow(10, 0.5 / 20);
  EXPECT_TRUE(base::fundamentals_agree(a, second_half(louder), 0.51, 0.1));
  EXPECT_FALSE(base::fundamentals_agree(a, second_half(louder), 0.49, 0.1));

  // Turned by 2 degrees, across the wrap at pi.
  Tone turned = tone;
  tone.phase[0] = kPi - 0.01;
  turned.phase[0] = tone.phase[0] + 2 * kPi / 180;
  const SineFit b = *base::fit_sine(synthesize(tone, f, fs, half), {f, fs});
  EXPECT_TRUE(base::fundamentals_agree(b, second_half(turned), 0.01, 2.01));
  EXPECT_FALSE(base::fundamentals_agree(b, second_half(turned), 0.01, 1.99));
}

TEST(SineFit, LevelsInDbReAFullScale) {
  struct Case {
    double level, full_scale;
    std::optional<double> db;
  } cases[] = {
      {32767, 32767, 0},
      {16383.5, 32767, -20 * std::log10(2.0)},
      {0.01, 1, -40},
      {0, 1, base::kDbFloor},
      {1e-300, 1e10, base::kDbFloor},
      {1, 0, std::nullopt},
      {1, -1, std::nullopt},
      {-1, 1, std::nullopt},
      {std::nan(""), 1, std::nullopt},
      {1, INFINITY, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " re " << c.full_scale);
    const std::optional<double> db = base::db_re(c.level, c.full_scale);
    ASSERT_EQ(db.has_value(), c.db.has_value());
    if (db) {
      EXPECT_NEAR(*db, *c.db, 1e-12);
    }
  }
}

}  // namespace
