// Level, phase, distortion and noise of a tone whose frequency is known
// exactly: a linear least-squares fit of a constant and harmonics 1..K of
// that frequency to a window of samples (the known-frequency sine fit of
// IEEE 1057, with harmonics). A detector sees its samples in pieces, so the
// fit is an accumulator fed block by block; its result does not depend on
// how the window was cut.
//
// The model, t in seconds since the fit's time origin, sample n at
// t = start_s + n / fs:
//
//   x(t) = dc + sum over k of amplitude_k * cos(2 pi k f t + phase_k)
//
// so two fits over windows given on one clock (the stimulus and the
// response, or two halves of one window) give phases that compare directly:
// the device's phase is wrap_phase(response - stimulus).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace base {

inline constexpr int kMaxHarmonics = 5;

struct SineFitSetup {
  double frequency_hz = 0;  // the tone that sounded, known exactly
  double sample_rate_hz = 0;
  double start_s = 0;             // the first sample's time since the origin
  int harmonics = kMaxHarmonics;  // K, 1 to kMaxHarmonics
};

struct Harmonic {
  // Fitted: k f is below half the sample rate, and far enough below it
  // that the window tells the harmonic from its mirror image above (their
  // difference, fs - 2 k f, makes one cycle in the window at the least).
  // The fundamental needs only the first.
  bool present = false;
  double amplitude = 0;  // peak
  double phase = 0;      // radians, in (-pi, pi]
};

struct SineFit {
  std::size_t samples = 0;
  double periods = 0;  // of the fundamental in the window: samples * f / fs
  double dc = 0;
  std::array<Harmonic, kMaxHarmonics> harmonics{};  // [k - 1] is harmonic k
  int harmonics_present = 0;                        // 1 to K: harmonics 1 to this one
  // The rms over the window of what the model leaves. Found from the sums
  // (their squares less what the fit explains), it is exact to some 1e-8
  // of the signal's rms: a floor near 150 dB below the tone.
  double residual_rms = 0;
  // The 1-norm condition number of the normal equations scaled to a unit
  // diagonal: 1 for a basis orthogonal over the window (whole periods).
  double condition = 0;

  const Harmonic& fundamental() const { return harmonics[0]; }
  double noise() const { return residual_rms; }
  // sqrt(A2^2 + ... + AK^2) / A1 over the harmonics present; none when A1 is 0.
  std::optional<double> thd() const;
  // The rms of everything but the DC and the fundamental (the harmonics
  // present and the residual) over the rms of the fundamental:
  // sqrt(A2^2 / 2 + ... + AK^2 / 2 + noise^2) / (A1 / sqrt 2); none when A1 is 0.
  std::optional<double> thd_plus_noise() const;
  // Harmonic k (2 to kMaxHarmonics) in dB re the fundamental; none when it
  // is absent or A1 is 0.
  std::optional<double> harmonic_db(int k) const;
};

// The fit's accumulator: feed it the window's samples in order, in pieces
// of any size, and ask for the fit of what it holds at any time.
class SineFitter {
 public:
  // Unknowns of the fit: the DC and a cosine and a sine for each harmonic.
  static constexpr int kMaxTerms = 1 + 2 * kMaxHarmonics;
  // Two channels are two signals over the same samples (a response and its
  // stimulus): they share the basis and its normal equations, so the second
  // costs a fraction of the first.
  static constexpr int kMaxChannels = 2;

  explicit SineFitter(const SineFitSetup& setup, int channels = 1);

  void add(std::span<const double> samples);
  void add(std::span<const float> samples);
  void add(std::span<const std::int16_t> samples);
  // Both channels' next samples, as many of each.
  void add(std::span<const double> first, std::span<const double> second);

  std::size_t samples() const { return count_; }

  // None (never a guess) for less than one period of f, a setup that
  // cannot be fitted (a rate or frequency not above 0 or not finite, f not
  // below half the rate, K out of range), a sample that is not finite, or a
  // system too ill-conditioned to trust.
  std::optional<SineFit> fit(int channel = 0) const;

 private:
  static constexpr int kGramSize = kMaxTerms * (kMaxTerms + 1) / 2;
  // Samples between re-anchorings of the basis on the exact phase, and the
  // pieces of the sums: rounding grows over one block only.
  static constexpr std::size_t kBlock = 256;

 public:
  // Sums over samples of the basis' products (the normal equations' upper
  // triangle, row by row), of the basis times each channel's sample, of its
  // square.
  struct Sums {
    std::array<double, kGramSize> gram{};
    std::array<std::array<double, kMaxTerms>, kMaxChannels> projection{};
    std::array<double, kMaxChannels> squares{};
  };
  // Where the accumulator stood, to fit what came after it alone (the
  // second half of a window) on the same time origin.
  struct Mark {
    Sums sums;
    std::size_t count = 0;
  };
  Mark mark() const { return {sums(), count_}; }
  std::optional<SineFit> fit_since(const Mark& mark, int channel = 0) const;

 private:
  template <class T>
  void add_samples(std::span<const T> first, std::span<const T> second);
  void anchor();
  Sums sums() const;
  std::optional<SineFit> fit_of(const Sums& sums, std::size_t count, int channel) const;

  SineFitSetup setup_;
  bool valid_ = false;
  int channels_ = 1;
  int accumulated_ = 0;  // harmonics below half the rate, at most K
  int terms_ = 1;
  double step_hi_ = 0, step_lo_ = 0;  // f / fs as a sum of two doubles
  double start_cycles_ = 0;           // the fraction of a period at sample 0
  double rotate_cos_ = 1, rotate_sin_ = 0;
  double cos_ = 1, sin_ = 0;  // the fundamental's phase at the next sample
  std::size_t count_ = 0;
  // Each channel's first sample, taken from its every sample.
  std::array<double, kMaxChannels> offset_{};
  Sums total_, block_;
};

// The fit of one whole window: the accumulator fed once.
std::optional<SineFit> fit_sine(std::span<const double> samples, const SineFitSetup& setup);

// 20 log10(level / reference), for instance a peak amplitude in dB re a
// full-scale peak given by the caller; kDbFloor for a level of 0, none for a
// reference not above 0 or a level below 0 (or either not finite).
inline constexpr double kDbFloor = -400;
std::optional<double> db_re(double level, double reference);

// An angle brought into (-pi, pi].
double wrap_phase(double radians);

// Whether two fits (for instance of a window's two halves, on one time
// origin) found the same fundamental: amplitudes within `tolerance_db` and
// phases within `tolerance_deg`. A fundamental of amplitude 0 agrees with
// nothing, as its phase means nothing.
bool fundamentals_agree(const SineFit& a, const SineFit& b, double tolerance_db,
                        double tolerance_deg);

}  // namespace base
