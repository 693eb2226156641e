/*
 * Turns the text of a chain, such as "gain:-6,lowpass:1000", into a list of processing stages.
 * Commas separate the elements and colons their values; a table gives each element's value count,
 * limits and kind, and parse() adds the matching stage. The first mistake ends the parse with a
 * message and no chain. The delay's interpolating taps and the noise's random numbers are made
 * here as well.
 */
#include "pc/digitizer/dut_chain.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "pc/sound/sample_sink.h"

namespace pc {

namespace {

// About 0.7071, the Q of a second-order Butterworth filter.
constexpr double kDefaultQ = std::numbers::sqrt2 / 2;
constexpr double kNyquistHz = kLineOutRate / 2.0;
constexpr std::uint64_t kNoiseSeed = 0x5D0A1E5EEDull;
// The interpolator: 16 taps under a Kaiser window of beta 12 are flat within
// 0.0001 dB and of linear phase within 1e-6 of the delay up to 10 kHz.
constexpr double kKaiserBeta = 12;
// A delay this near a whole number of samples is that number.
constexpr double kWholeSample = 1e-6;

// Always gives at least one part, so that fields[0] exists in parse(): an empty string gives one
// empty part, and "a,,b" gives three. The parts are views into the text.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = s.find(sep);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

bool parse_number(std::string_view s, double& out) {
  // from_chars takes no leading plus, so one is removed; "+-3" keeps its plus and fails.
  if (s.size() > 1 && s[0] == '+' && s[1] != '-') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole field has to be used up, so "3x" fails; infinities and NaN, which from_chars
  // accepts, fail as well.
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

struct Limits {
  const char* what;
  double low, high;
  bool inclusive;  // both limits allowed
};

enum class Kind { Flat, Gain, Filter, Noise, Cubic, Clip, Delay };

struct Element {
  std::string_view name;
  const char* usage;
  std::size_t min_args, max_args;
  Limits limits[3];  // one for each value
  Kind kind;
  Biquad::Kind filter = Biquad::Kind::Lowpass;  // of Kind::Filter
};

constexpr Limits kFrequency{"the frequency must lie between 0 and 24858 Hz", 0, kNyquistHz, false};
constexpr Limits kQ{"Q must lie between 0.01 and 1000", 0.01, 1000, true};
constexpr Limits kGain{"the gain must lie within +-100 dB", -100, 100, true};
constexpr Limits kPeakGain{"the peak gain must lie within +-60 dB", -60, 60, true};
constexpr Limits kNoise{"the noise must lie between 0 and 128 LSB", 0, 128, true};
constexpr Limits kCubic{"the cubic term must lie within +-10", -10, 10, true};
constexpr Limits kClip{"the clip level must lie between 0.01 and 2", 0.01, 2, true};
constexpr Limits kDelay{"the delay must lie between 0 and 100 ms", 0, 100, true};

using F = Biquad::Kind;
constexpr Element kElements[] = {
    {"flat", "flat takes no values", 0, 0, {}, Kind::Flat},
    {"gain", "gain takes DB", 1, 1, {kGain}, Kind::Gain},
    {"lowpass", "lowpass takes HZ[:Q]", 1, 2, {kFrequency, kQ}, Kind::Filter, F::Lowpass},
    {"highpass", "highpass takes HZ[:Q]", 1, 2, {kFrequency, kQ}, Kind::Filter, F::Highpass},
    {"bandpass", "bandpass takes HZ:Q", 2, 2, {kFrequency, kQ}, Kind::Filter, F::Bandpass},
    {"notch", "notch takes HZ:Q", 2, 2, {kFrequency, kQ}, Kind::Filter, F::Notch},
    {"peak", "peak takes HZ:Q:DB", 3, 3, {kFrequency, kQ, kPeakGain}, Kind::Filter, F::Peak},
    {"noise", "noise takes LSB", 1, 1, {kNoise}, Kind::Noise},
    {"cubic", "cubic takes A", 1, 1, {kCubic}, Kind::Cubic},
    {"clip", "clip takes LEVEL", 1, 1, {kClip}, Kind::Clip},
    {"delay", "delay takes MS", 1, 1, {kDelay}, Kind::Delay},
};

const Element* find_element(std::string_view name) {
  for (const Element& e : kElements) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

std::string unknown_element() {
  std::string names;
  for (const Element& e : kElements) names += (names.empty() ? "" : ", ") + std::string(e.name);
  return "unknown element (" + names + ")";
}

bool within(const Limits& l, double v) {
  // A frequency of 0 is refused, since its limits are exclusive; a clip level of exactly 2 passes.
  return l.inclusive ? v >= l.low && v <= l.high : v > l.low && v < l.high;
}

}  // namespace

std::uint64_t DutChain::Noise::next() {
  // splitmix64: small, fast, the same sequence everywhere.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double DutChain::Noise::gaussian() {
  // Each pair of uniforms yields two values; the second is kept for the next call.
  if (has_spare_) {
    has_spare_ = false;
    return spare_;
  }
  // Box-Muller on two uniforms in (0, 1].
  const double u1 = (static_cast<double>(next() >> 11) + 1) / 9007199254740992.0;
  // u1 has one added so that the logarithm never sees 0; u2 is only an angle and may be 0.
  const double u2 = static_cast<double>(next() >> 11) / 9007199254740992.0;
  const double r = std::sqrt(-2 * std::log(u1));
  spare_ = r * std::sin(2 * std::numbers::pi * u2);
  has_spare_ = true;
  return r * std::cos(2 * std::numbers::pi * u2);
}

bool DutChain::Delay::whole(double samples) {
  return std::abs(samples - std::round(samples)) < kWholeSample;
}

DutChain::Delay::Delay(double samples) {
  if (whole(samples)) {
    // A delay of 3 samples needs one tap of weight 1 and room for 4 samples, the newest and the
    // three before it.
    taps_ = {1.0};
    size_ = static_cast<std::size_t>(std::round(samples)) + 1;
  } else {
    // A delay of 49.716 samples splits into 49 whole ones and a fraction of 0.716, which puts the
    // sinc's centre between two taps.
    const double start = std::floor(samples);
    const double centre = kLatency + (samples - start);
    taps_.resize(kTaps);
    double sum = 0;
    for (int k = 0; k < kTaps; ++k) {
      const double t = k - centre, r = t / (kTaps / 2);
      // t is never 0 here: whole delays went the other way, so the centre lies between whole
      // numbers and the division is defined.
      const double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
      const double window = std::cyl_bessel_i(0.0, kKaiserBeta * std::sqrt(1 - r * r)) /
                            std::cyl_bessel_i(0.0, kKaiserBeta);
      // The sinc weighs the sample k before the newest the taps read; taps_
      // holds the oldest's weight first.
      taps_[static_cast<std::size_t>(kTaps - 1 - k)] = sinc * window;
      sum += sinc * window;
    }
    for (double& tap : taps_) tap /= sum;  // 0 dB at 0 Hz exactly
    // parse() lets fractional delays through only from kLatency samples up, so the line is never
    // shorter than the taps.
    size_ = static_cast<std::size_t>(start) - kLatency + kTaps;
  }
  line_.assign(2 * size_, 0.0);
}

std::optional<DutChain> DutChain::parse(std::string_view text, std::string& error) {
  DutChain chain;
  const std::vector<std::string_view> elements = split(text, ',');
  if (elements.size() > kMaxElements) {
    error = "too many elements (at most " + std::to_string(kMaxElements) + ")";
    return std::nullopt;
  }
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const std::string_view element = elements[index];
    const std::vector<std::string_view> fields = split(element, ':');
    const std::size_t given = fields.size() - 1;
    auto fail = [&](const std::string& why) {
      error = "bad element \"" + std::string(element) + "\": " + why;
      return std::nullopt;
    };

    const Element* e = find_element(fields[0]);
    // An empty text arrives here as one empty element and is refused; "flat" is the chain that
    // changes nothing.
    if (!e) return fail(element.empty() ? "empty element" : unknown_element());
    if (given < e->min_args || given > e->max_args) return fail(e->usage);

    // The values in order, each checked against its limits.
    double values[3] = {0, kDefaultQ, 0};
    // A value left out keeps its default: "lowpass:1000" runs with kDefaultQ.
    for (std::size_t i = 0; i < given; ++i) {
      if (!parse_number(fields[i + 1], values[i]))
        return fail("\"" + std::string(fields[i + 1]) + "\" is not a number");
    }
    // Limits are checked in a second pass, so "peak:0:x:3" is reported for the x, not for the
    // frequency.
    for (std::size_t i = 0; i < given; ++i) {
      if (!within(e->limits[i], values[i])) return fail(e->limits[i].what);
    }

    switch (e->kind) {
      case Kind::Flat:
        break;
      case Kind::Gain:
        chain.stages_.emplace_back(Gain{std::pow(10.0, values[0] / 20)});
        break;
      case Kind::Noise:
        // The element's place in the chain varies the seed: two noise elements get different
        // sequences, yet the same chain starts from the same seeds in each run.
        chain.stages_.emplace_back(Noise(values[0], kNoiseSeed + index));
        break;
      case Kind::Cubic:
        chain.stages_.emplace_back(Cubic{values[0]});
        break;
      case Kind::Clip:
        chain.stages_.emplace_back(Clip{values[0] * kFullScale});
        break;
      case Kind::Delay: {
        const double samples = values[0] / 1000 * kLineOutRate;
        // 0 ms is a whole number of samples and passes; 0.1 ms is about 4.97 samples, less than
        // the interpolator's latency, and is refused.
        if (!Delay::whole(samples) && samples < Delay::kLatency)
          return fail("a delay of a fraction of a sample must be at least 0.1408 ms");
        chain.stages_.emplace_back(Delay(samples));
        break;
      }
      case Kind::Filter:
        chain.stages_.emplace_back(
            Biquad::design(e->filter, kLineOutRate, values[0], values[1], values[2]));
        break;
    }
  }
  return chain;
}

}  // namespace pc
