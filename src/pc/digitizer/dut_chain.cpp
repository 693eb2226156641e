/*
 * Turns the text of a device chain into a list of stages and supplies the random numbers of its
 * noise stage. Parsing goes element by element: the name fixes how many values are allowed, the
 * values are read and checked against limits, and only then is a stage added. The first mistake
 * ends the parse with a message and no chain. Stages keep the order of the text, which matters:
 * noise written before a filter is filtered too.
 */
#include "pc/digitizer/dut_chain.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "pc/sound/sample_sink.h"

namespace pc {

namespace {

constexpr double kDefaultQ = std::numbers::sqrt2 / 2;
constexpr double kNyquistHz = kLineOutRate / 2.0;
constexpr double kMaxGainDb = 100, kMaxPeakDb = 60, kMinQ = 0.01, kMaxQ = 1000, kMaxNoise = 128;
constexpr std::uint64_t kNoiseSeed = 0x5D0A1E5EEDull;

// Always returns at least one part and keeps empty ones: "a,,b" gives three, and empty text gives
// one empty part, which parse() then reports as an empty element.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = s.find(sep);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

// std::from_chars takes no leading plus, so one is removed here, but not from "+-3", which must
// stay an error. A lone "+" fails as well.
bool parse_number(std::string_view s, double& out) {
  if (s.size() > 1 && s[0] == '+' && s[1] != '-') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole field must be used up, so "3x" is refused. from_chars also reads "inf" and "nan",
  // which the last test keeps out.
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

struct Limits {
  const char* what;
  double low, high;
  bool inclusive;  // both limits allowed
};

}  // namespace

std::uint64_t DutChain::Noise::next() {
  // splitmix64: small, fast, the same sequence everywhere.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Each pair of uniforms yields two independent values: the cosine one is returned now, the sine
// one is kept for the next call, which then draws nothing.
double DutChain::Noise::gaussian() {
  if (has_spare_) {
    has_spare_ = false;
    return spare_;
  }
  // Box-Muller on two uniforms in (0, 1].
  const double u1 = (static_cast<double>(next() >> 11) + 1) / 9007199254740992.0;
  const double u2 = static_cast<double>(next() >> 11) / 9007199254740992.0;
  // u1 is at least 2^-53, so the logarithm is finite and r stays below about 8.6.
  const double r = std::sqrt(-2 * std::log(u1));
  spare_ = r * std::sin(2 * std::numbers::pi * u2);
  has_spare_ = true;
  return r * std::cos(2 * std::numbers::pi * u2);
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
    const std::string_view name = fields[0];
    const std::size_t given = fields.size() - 1;
    // Sets the error for the current element; its nullopt result becomes parse()'s own return
    // value.
    auto fail = [&](const std::string& why) {
      error = "bad element \"" + std::string(element) + "\": " + why;
      return std::nullopt;
    };

    std::size_t min_args = 0, max_args = 0;
    const char* usage = "";
    if (name == "flat") {
      usage = "flat takes no values";
    } else if (name == "gain") {
      min_args = max_args = 1;
      usage = "gain takes DB";
    } else if (name == "lowpass" || name == "highpass") {
      min_args = 1;
      max_args = 2;
      usage = name == "lowpass" ? "lowpass takes HZ[:Q]" : "highpass takes HZ[:Q]";
    } else if (name == "bandpass" || name == "notch") {
      min_args = max_args = 2;
      usage = name == "bandpass" ? "bandpass takes HZ:Q" : "notch takes HZ:Q";
    } else if (name == "peak") {
      min_args = max_args = 3;
      usage = "peak takes HZ:Q:DB";
    } else if (name == "noise") {
      min_args = max_args = 1;
      usage = "noise takes LSB";
    } else {
      return fail(element.empty()
                      ? "empty element"
                      : "unknown element (flat, gain, lowpass, highpass, bandpass, notch, peak, "
                        "noise)");
    }
    // Must come before the values are read, since the array below has room for three.
    if (given < min_args || given > max_args) return fail(usage);

    // The values in order, each checked against its limits.
    double values[3] = {0, kDefaultQ, 0};
    for (std::size_t i = 0; i < given; ++i) {
      if (!parse_number(fields[i + 1], values[i]))
        return fail("\"" + std::string(fields[i + 1]) + "\" is not a number");
    }
    // Limits match the values by position, and only values actually given are checked:
    // "lowpass:1000" tests the frequency alone and keeps the default Q.
    std::vector<Limits> limits;
    if (name == "gain") {
      limits = {{"the gain must lie within +-100 dB", -kMaxGainDb, kMaxGainDb, true}};
    } else if (name == "noise") {
      limits = {{"the noise must lie between 0 and 128 LSB", 0, kMaxNoise, true}};
    } else if (name != "flat") {
      limits = {{"the frequency must lie between 0 and 24858 Hz", 0, kNyquistHz, false},
                {"Q must lie between 0.01 and 1000", kMinQ, kMaxQ, true},
                {"the peak gain must lie within +-60 dB", -kMaxPeakDb, kMaxPeakDb, true}};
    }
    for (std::size_t i = 0; i < given && i < limits.size(); ++i) {
      const Limits& l = limits[i];
      const bool above_low = l.inclusive ? values[i] >= l.low : values[i] > l.low;
      const bool below_high = l.inclusive ? values[i] <= l.high : values[i] < l.high;
      if (!above_low || !below_high) return fail(l.what);
    }

    if (name == "gain") {
      // Decibels to an amplitude factor: 20 dB gives 10, -20 dB gives 0.1.
      chain.stages_.emplace_back(Gain{std::pow(10.0, values[0] / 20)});
    } else if (name == "noise") {
      // Adding the position gives two noise elements in one chain different sequences, while the
      // same text still repeats exactly.
      chain.stages_.emplace_back(Noise(values[0], kNoiseSeed + index));
    } else if (name != "flat") {
      // "flat" adds no stage, so a chain of it alone passes samples unchanged.
      Biquad::Kind kind = Biquad::Kind::Lowpass;
      if (name == "highpass") kind = Biquad::Kind::Highpass;
      if (name == "bandpass") kind = Biquad::Kind::Bandpass;
      if (name == "notch") kind = Biquad::Kind::Notch;
      if (name == "peak") kind = Biquad::Kind::Peak;
      chain.stages_.emplace_back(
          Biquad::design(kind, kLineOutRate, values[0], values[1], values[2]));
    }
  }
  return chain;
}

}  // namespace pc
