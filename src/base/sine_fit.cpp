#include "base/sine_fit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace base {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Beyond this condition number of the equilibrated normal equations the
// solution's rounding (about the condition times 1e-16) or the noise it
// amplifies would be taken for a measurement.
constexpr double kMaxCondition = 1e8;

constexpr int kTerms = SineFitter::kMaxTerms;
using Vector = std::array<double, kTerms>;
using Matrix = std::array<Vector, kTerms>;

// The fraction of a * b above its floor, keeping the bits the rounded
// product loses: a phase of many cycles stays exact to its last cycle.
double fraction_of_product(double a, double b) {
  const double p = a * b;
  const double error = std::fma(a, b, -p);
  const double f = (p - std::floor(p)) + error;
  return f - std::floor(f);
}

struct Solution {
  Vector x;
  double condition;
};

// Solves the first `n` normal equations a x = b. They are scaled to a unit
// diagonal first, so that the check sees the basis' geometry and not the
// window's length; the inverse gives the exact 1-norm condition, cheap at
// this size. None for a matrix not positive definite or too ill-conditioned.
std::optional<Solution> solve(Matrix a, Vector b, int n) {
  Vector scale{};
  for (int i = 0; i < n; ++i) {
    if (!(a[i][i] > 0)) return std::nullopt;
    scale[i] = 1 / std::sqrt(a[i][i]);
  }
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) a[i][j] *= scale[i] * scale[j];
    b[i] *= scale[i];
  }
  double norm = 0;
  for (int j = 0; j < n; ++j) {
    double column = 0;
    for (int i = 0; i < n; ++i) column += std::abs(a[i][j]);
    norm = std::max(norm, column);
  }

  Matrix l{};  // a = l l^T
  for (int j = 0; j < n; ++j) {
    double d = a[j][j];
    for (int k = 0; k < j; ++k) d -= l[j][k] * l[j][k];
    if (!(d > 0)) return std::nullopt;
    l[j][j] = std::sqrt(d);
    for (int i = j + 1; i < n; ++i) {
      double s = a[i][j];
      for (int k = 0; k < j; ++k) s -= l[i][k] * l[j][k];
      l[i][j] = s / l[j][j];
    }
  }
  const auto substitute = [&](Vector v) {
    for (int i = 0; i < n; ++i) {
      for (int k = 0; k < i; ++k) v[i] -= l[i][k] * v[k];
      v[i] /= l[i][i];
    }
    for (int i = n - 1; i >= 0; --i) {
      for (int k = i + 1; k < n; ++k) v[i] -= l[k][i] * v[k];
      v[i] /= l[i][i];
    }
    return v;
  };

  double inverse_norm = 0;
  for (int j = 0; j < n; ++j) {
    Vector unit{};
    unit[j] = 1;
    const Vector column = substitute(unit);
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += std::abs(column[i]);
    inverse_norm = std::max(inverse_norm, sum);
  }
  const double condition = norm * inverse_norm;
  if (!(condition <= kMaxCondition)) return std::nullopt;

  Vector x = substitute(b);
  for (int i = 0; i < n; ++i) x[i] *= scale[i];
  return Solution{x, condition};
}

// The squared amplitudes of the harmonics above the fundamental, summed.
double overtone_squares(const SineFit& fit) {
  double sum = 0;
  for (int k = 2; k <= fit.harmonics_present; ++k)
    sum += std::pow(fit.harmonics[k - 1].amplitude, 2);
  return sum;
}

}  // namespace

SineFitter::SineFitter(const SineFitSetup& setup, int channels)
    : setup_(setup), channels_(channels) {
  const double f = setup.frequency_hz, fs = setup.sample_rate_hz;
  valid_ = std::isfinite(f) && std::isfinite(fs) && std::isfinite(setup.start_s) && f > 0 &&
           2 * f < fs && setup.harmonics >= 1 && setup.harmonics <= kMaxHarmonics &&
           channels >= 1 && channels <= kMaxChannels;
  if (!valid_) return;
  accumulated_ = 1;
  while (accumulated_ < setup.harmonics && 2 * (accumulated_ + 1) * f < fs) ++accumulated_;
  terms_ = 1 + 2 * accumulated_;
  step_hi_ = f / fs;
  step_lo_ = std::fma(-step_hi_, fs, f) / fs;
  start_cycles_ = fraction_of_product(f, setup.start_s);
  const double step = kTwoPi * (step_hi_ + step_lo_);
  rotate_cos_ = std::cos(step);
  rotate_sin_ = std::sin(step);
}

// Sets the fundamental's phase at the next sample from its exact time: the
// rotation by one sample's angle drifts by its own rounding each step.
void SineFitter::anchor() {
  const double n = static_cast<double>(count_);
  double cycles = start_cycles_ + fraction_of_product(n, step_hi_) + n * step_lo_;
  cycles -= std::floor(cycles);
  cos_ = std::cos(kTwoPi * cycles);
  sin_ = std::sin(kTwoPi * cycles);
}

template <class T>
void SineFitter::add_samples(std::span<const T> first, std::span<const T> second) {
  if (!valid_) return;
  const int terms = terms_;
  const bool two = channels_ == 2;
  Vector basis{};
  basis[0] = 1;
  for (std::size_t s = 0; s < first.size(); ++s) {
    const double x = static_cast<double>(first[s]);
    const double y = two ? static_cast<double>(second[s]) : 0.0;
    if (count_ % kBlock == 0) {
      if (count_ == 0) offset_ = {x, y};
      for (int i = 0; i < kGramSize; ++i) total_.gram[i] += block_.gram[i];
      for (int c = 0; c < kMaxChannels; ++c) {
        for (int i = 0; i < kMaxTerms; ++i) total_.projection[c][i] += block_.projection[c][i];
        total_.squares[c] += block_.squares[c];
      }
      block_ = Sums{};
      anchor();
    }
    // Harmonic k's cosine and sine from k - 1's and the fundamental's.
    basis[1] = cos_;
    basis[2] = sin_;
    for (int i = 3; i < terms; i += 2) {
      basis[i] = basis[i - 2] * cos_ - basis[i - 1] * sin_;
      basis[i + 1] = basis[i - 1] * cos_ + basis[i - 2] * sin_;
    }
    // Taken from the first sample, a large DC leaves the sums their digits.
    const double d = x - offset_[0], e = y - offset_[1];
    int g = 0;
    for (int i = 0; i < terms; ++i) {
      const double bi = basis[i];
      for (int j = i; j < terms; ++j) block_.gram[g++] += bi * basis[j];
      block_.projection[0][i] += bi * d;
    }
    block_.squares[0] += d * d;
    if (two) {
      for (int i = 0; i < terms; ++i) block_.projection[1][i] += basis[i] * e;
      block_.squares[1] += e * e;
    }
    const double c = cos_;
    cos_ = c * rotate_cos_ - sin_ * rotate_sin_;
    sin_ = sin_ * rotate_cos_ + c * rotate_sin_;
    ++count_;
  }
}

// One channel's samples go in alone; a second channel's would be missing.
void SineFitter::add(std::span<const double> samples) {
  if (channels_ == 1) add_samples(samples, samples);
}
void SineFitter::add(std::span<const float> samples) {
  if (channels_ == 1) add_samples(samples, samples);
}
void SineFitter::add(std::span<const std::int16_t> samples) {
  if (channels_ == 1) add_samples(samples, samples);
}
void SineFitter::add(std::span<const double> first, std::span<const double> second) {
  if (channels_ == 2 && first.size() == second.size()) add_samples(first, second);
}

SineFitter::Sums SineFitter::sums() const {
  Sums s;
  for (int i = 0; i < kGramSize; ++i) s.gram[i] = total_.gram[i] + block_.gram[i];
  for (int c = 0; c < kMaxChannels; ++c) {
    for (int i = 0; i < kMaxTerms; ++i)
      s.projection[c][i] = total_.projection[c][i] + block_.projection[c][i];
    s.squares[c] = total_.squares[c] + block_.squares[c];
  }
  return s;
}

std::optional<SineFit> SineFitter::fit(int channel) const {
  return fit_of(sums(), count_, channel);
}

std::optional<SineFit> SineFitter::fit_since(const Mark& mark, int channel) const {
  if (mark.count > count_) return std::nullopt;
  Sums s = sums();
  for (int i = 0; i < kGramSize; ++i) s.gram[i] -= mark.sums.gram[i];
  for (int c = 0; c < kMaxChannels; ++c) {
    for (int i = 0; i < kMaxTerms; ++i) s.projection[c][i] -= mark.sums.projection[c][i];
    s.squares[c] -= mark.sums.squares[c];
  }
  return fit_of(s, count_ - mark.count, channel);
}

std::optional<SineFit> SineFitter::fit_of(const Sums& sums, std::size_t count, int channel) const {
  const double f = setup_.frequency_hz, fs = setup_.sample_rate_hz;
  const double n = static_cast<double>(count);
  if (!valid_ || channel < 0 || channel >= channels_ || n * f < fs) return std::nullopt;
  int present = 1;
  while (present < accumulated_ && (fs - 2 * (present + 1) * f) * n >= fs) ++present;
  const int unknowns = 1 + 2 * present;

  Matrix a{};
  Vector b{};
  int g = 0;
  for (int i = 0; i < terms_; ++i) {
    for (int j = i; j < terms_; ++j, ++g) {
      if (i < unknowns && j < unknowns) a[i][j] = a[j][i] = sums.gram[g];
    }
    if (i < unknowns) b[i] = sums.projection[channel][i];
  }
  const double squares = sums.squares[channel];
  if (!std::isfinite(squares)) return std::nullopt;
  const std::optional<Solution> solution = solve(a, b, unknowns);
  if (!solution) return std::nullopt;
  const Vector& x = solution->x;

  double explained = 0;
  for (int i = 0; i < unknowns; ++i) explained += x[i] * b[i];
  SineFit fit;
  fit.samples = count;
  fit.periods = n * f / fs;
  fit.dc = x[0] + offset_[channel];
  fit.harmonics_present = present;
  for (int k = 1; k <= present; ++k) {
    const double c = x[2 * k - 1], s = x[2 * k];
    // a cos + b sin = A cos(wt + phase) with a = A cos phase, b = -A sin phase.
    fit.harmonics[k - 1] = {true, std::hypot(c, s), wrap_phase(std::atan2(-s, c))};
  }
  fit.residual_rms = std::sqrt(std::max(0.0, squares - explained) / n);
  fit.condition = solution->condition;
  return fit;
}

std::optional<SineFit> fit_sine(std::span<const double> samples, const SineFitSetup& setup) {
  SineFitter fitter(setup);
  fitter.add(samples);
  return fitter.fit();
}

std::optional<double> SineFit::thd() const {
  if (!(fundamental().amplitude > 0)) return std::nullopt;
  return std::sqrt(overtone_squares(*this)) / fundamental().amplitude;
}

std::optional<double> SineFit::thd_plus_noise() const {
  if (!(fundamental().amplitude > 0)) return std::nullopt;
  // Both rms values taken against the fundamental's peak: a harmonic's rms
  // is its peak over sqrt 2, the residual's its own.
  return std::sqrt(overtone_squares(*this) + 2 * residual_rms * residual_rms) /
         fundamental().amplitude;
}

std::optional<double> SineFit::harmonic_db(int k) const {
  if (k < 2 || k > kMaxHarmonics || !harmonics[k - 1].present) return std::nullopt;
  if (!(fundamental().amplitude > 0)) return std::nullopt;
  return db_re(harmonics[k - 1].amplitude, fundamental().amplitude);
}

std::optional<double> db_re(double level, double reference) {
  if (!std::isfinite(level) || !std::isfinite(reference) || level < 0 || reference <= 0)
    return std::nullopt;
  if (level == 0) return kDbFloor;
  return std::max(kDbFloor, 20 * std::log10(level / reference));
}

double wrap_phase(double radians) {
  const double r = std::remainder(radians, kTwoPi);
  return r <= -std::numbers::pi ? r + kTwoPi : r;
}

bool fundamentals_agree(const SineFit& a, const SineFit& b, double tolerance_db,
                        double tolerance_deg) {
  const Harmonic &fa = a.fundamental(), &fb = b.fundamental();
  if (!(fa.amplitude > 0) || !(fb.amplitude > 0)) return false;
  const double level_db = std::abs(20 * std::log10(fa.amplitude / fb.amplitude));
  const double phase_deg = std::abs(wrap_phase(fa.phase - fb.phase)) * 180 / std::numbers::pi;
  return level_db <= tolerance_db && phase_deg <= tolerance_deg;
}

}  // namespace base
