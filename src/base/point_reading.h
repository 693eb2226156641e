// What the full-resolution detector read at one point of a sweep: the tone
// as the chip sounded it, and the fits of the digitizer's input and of the
// line out over the point's settled stretch. Kept with a measurement file
// beside the 8-bit levels of its store.
#pragma once

#include <array>
#include <optional>

namespace base {

struct PointReading {
  int fnumber = 0;  // voice 1's F-number and block as sounded
  int block = 0;
  double frequency_hz = 0;  // the chip's frequency for them
  // No values: the stretch held less than a period, or nothing to fit.
  bool has_values = false;
  double periods = 0;    // periods of the tone in the fitted stretch
  double level_db = 0;   // the fundamental's peak, dB re the converter's full-scale peak
  double gain_db = 0;    // the fundamental over the line out's, a unity loop 0 dB
  std::optional<double> phase_deg;  // the response's phase re the line out's, (-180, 180]
  // Harmonics 2 to 5 in dB re the fundamental; none where a harmonic lies
  // too near half the sample rate to be told apart.
  std::array<std::optional<double>, 4> harmonics_db{};
  std::optional<double> thd_db;   // harmonics 2 to 5 re the fundamental
  std::optional<double> thdn_db;  // all but the fundamental and DC re the fundamental
  double noise_db = 0;            // the residual's rms, dB re the converter's full-scale peak
  std::optional<double> stimulus_thd_db;  // the line out's own THD: the floor
  // The fits of the stretch's two halves agree: the device had settled.
  bool settled = false;

  bool operator==(const PointReading&) const = default;
};

}  // namespace base
