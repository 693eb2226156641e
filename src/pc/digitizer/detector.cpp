/*
 * Turns the stream of register writes, converter reads and line-out samples into fitted readings.
 * The samples go into a ring indexed by absolute sample number, the same scale that times the
 * writes and reads. A change of tone closes the open stretch and queues it if it was read; the
 * queue is worked off at once or later from serve(), when the input can supply the samples. The
 * result goes to the store cell named by keep(), which has to be called before the tone changes.
 */
#include "pc/digitizer/detector.h"

#include <algorithm>
#include <numbers>

#include "base/sine_fit.h"

namespace pc {

namespace {

// Voice 1: its frequency registers, and its carrier's (operator 4) multiple.
constexpr std::uint8_t kFnumLow = 0xA0, kFnumHighKeyBlock = 0xB0, kCarrierParams = 0x23;
constexpr std::uint8_t kKeyOn = 0x20;
// The chip's frequency multiples, times two (0.5 is the first).
constexpr int kMultiples[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
// The converter's full-scale peak, in its steps: the 8-bit readings' 0 dB.
constexpr double kFullScale = 127;

double db(double ratio) {
  return base::db_re(ratio, 1).value_or(base::kDbFloor);
}

std::optional<double> db(std::optional<double> ratio) {
  return ratio ? base::db_re(*ratio, 1) : std::nullopt;
}

double degrees(double radians) {
  return radians * 180 / std::numbers::pi;
}

}  // namespace

Detector::Detector(Input input)
    : input_(std::move(input)),
      line_out_(kHistory, 0),
      store_(static_cast<std::size_t>(base::kPoints) * (base::kColumns + 1)) {}

void Detector::consume(std::int64_t first, const std::int16_t* samples, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t n = first + static_cast<std::int64_t>(i);
    line_out_[static_cast<std::size_t>(n) % kHistory] = samples[i];
  }
  next_ = std::max(next_, first + static_cast<std::int64_t>(count));
}

void Detector::silence(std::int64_t first, std::size_t count) {
  // A silence longer than the history only overwrites all of it.
  const std::int64_t end = first + static_cast<std::int64_t>(count);
  // With 200000 silent samples from 0 the loop starts at 68928 and writes each slot once.
  for (std::int64_t n = std::max(first, end - static_cast<std::int64_t>(kHistory)); n < end; ++n)
    line_out_[static_cast<std::size_t>(n) % kHistory] = 0;
  next_ = std::max(next_, end);
}

// Decodes the tone from the copy of the registers. With 44h in A0h and 32h in B0h the F-number is
// 244h (580), the block is 4 and the key is on.
Detector::Tone Detector::tone() const {
  Tone t;
  t.fnumber = regs_[kFnumLow] | (regs_[kFnumHighKeyBlock] & 3) << 8;
  t.block = (regs_[kFnumHighKeyBlock] >> 2) & 7;
  t.keyed = (regs_[kFnumHighKeyBlock] & kKeyOn) != 0;
  t.multiple = kMultiples[regs_[kCarrierParams] & 15];
  return t;
}

void Detector::register_written(std::int64_t at, std::uint8_t index, std::uint8_t value) {
  regs_[index] = value;
  const Tone now = tone();
  // A write that leaves the tone as it was does not end the stretch. Otherwise close() has to run
  // first, because it still needs the old tone and its start.
  if (now == sounding_) return;
  close(at);
  sounding_ = now;
  since_ = at;
}

void Detector::converted(std::int64_t at) {
  if (!first_conversion_) first_conversion_ = at;
}

std::optional<std::size_t> Detector::cell(int point, int column) {
  if (point < 0 || point >= base::kPoints || column < 0 || column > kReference) return std::nullopt;
  return static_cast<std::size_t>(point) * (base::kColumns + 1) + static_cast<std::size_t>(column);
}

void Detector::keep(int point, int column) {
  if (cell(point, column)) place_ = {point, column};
}

const std::optional<base::PointReading>& Detector::reading(int point, int column) const {
  static const std::optional<base::PointReading> kNone;
  const std::optional<std::size_t> at = cell(point, column);
  return at ? store_[*at] : kNone;
}

void Detector::place(int point, int column, const std::optional<base::PointReading>& reading) {
  if (const std::optional<std::size_t> at = cell(point, column)) store_[*at] = reading;
}

void Detector::clear() {
  for (int p = 0; p < base::kPoints; ++p)
    for (int c = 0; c < base::kColumns; ++c) place(p, c, std::nullopt);
}

// A stretch the program read: its settled part read, now or once a real
// loop has answered it.
void Detector::close(std::int64_t at) {
  // Stretches with the key off or without a converter read are dropped. That also discards the
  // passing tone between the writes of the F-number's two registers, if nothing was read there.
  if (first_conversion_ && sounding_.keyed) {
    // A tone from sample 1000 first read at 1200 is fitted from 1100; one first read at 1010 skips
    // 24 samples, the least allowed.
    const std::int64_t settling = std::max((*first_conversion_ - since_) / 2, kLeastSettling);
    closed_.push_back(
        {since_ + settling, at, sounding_.fnumber, sounding_.block, sounding_.multiple, place_});
    read_closed();
  }
  // Cleared even when nothing was queued, so that a read or a place never passes to the next
  // stretch.
  first_conversion_.reset();
  place_.reset();
}

void Detector::serve(Nanos) {
  if (!closed_.empty()) read_closed();
}

void Detector::read_closed() {
  std::size_t done = 0;
  for (; done < closed_.size(); ++done) {
    const Stretch& s = closed_[done];
    // An empty result means the input has not delivered yet. The loop then stops, to keep the
    // order, unless 65536 line-out samples have arrived since the stretch ended; after that the
    // wait is given up.
    std::optional<base::PointReading> r = read(s);
    // Samples the line out no longer keeps will not be fitted: the point
    // gets no values.
    if (!r && next_ - s.to < static_cast<std::int64_t>(kHistory) / 2) break;
    if (!r) {
      r.emplace();
      r->fnumber = s.fnumber;
      r->block = s.block;
    }
    if (s.place) place(s.place->first, s.place->second, r);
  }
  closed_.erase(closed_.begin(), closed_.begin() + static_cast<std::ptrdiff_t>(done));
}

bool Detector::stimulus(std::int64_t first, std::span<double> out) const {
  const auto count = static_cast<std::int64_t>(out.size());
  // Fails for samples that have not arrived and for those the ring has overwritten: with next_ at
  // 200000 the oldest one still held is 68928.
  if (first < 0 || first + count > next_ || next_ - first > static_cast<std::int64_t>(kHistory))
    return false;
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = line_out_[static_cast<std::size_t>(first + static_cast<std::int64_t>(i)) % kHistory] *
             input_.steps_per_unit;
  return true;
}

std::optional<base::PointReading> Detector::read(const Stretch& s) {
  const std::int64_t from = s.from, to = s.to;
  base::PointReading r;
  r.fnumber = s.fnumber;
  r.block = s.block;
  // The chip's phase increment: F-number x 2^block x multiple over 2^20.
  r.frequency_hz =
      s.fnumber * static_cast<double>(kLineOutRate) * (1 << s.block) * s.multiple / 2 / (1 << 20);
  // These cases are final, so they return a reading without values rather than an empty result,
  // which would be tried again.
  if (to <= from || r.frequency_hz <= 0 || !input_.levels) return r;
  std::vector<double>& response = response_;
  response.resize(static_cast<std::size_t>(to - from));
  if (!input_.levels(from, response)) return std::nullopt;

  std::vector<double>& line_out = stimulus_;
  line_out.resize(response.size());
  // Without the line out the response is still fitted, but alone, and gain, phase and stimulus
  // distortion are not set.
  const bool heard = input_.steps_per_unit > 0 && stimulus(from, line_out);

  // One pass over both: the response's first half marked, for the check of
  // its settling against its second.
  base::SineFitSetup setup;
  // For F-number 580, block 4 and a stored multiple of 2 this is about 440 Hz; the division by 2
  // above undoes the doubled multiple.
  setup.frequency_hz = r.frequency_hz;
  setup.sample_rate_hz = kLineOutRate;
  setup.start_s = static_cast<double>(from) / kLineOutRate;
  base::SineFitter fitter(setup, heard ? 2 : 1);
  const std::size_t half = response.size() / 2;
  const auto part = [&](std::size_t at, std::size_t n) {
    if (heard) {
      fitter.add(std::span<const double>(response).subspan(at, n),
                 std::span<const double>(line_out).subspan(at, n));
    } else {
      fitter.add(std::span<const double>(response).subspan(at, n));
    }
  };
  part(0, half);
  // This fit has to be taken before the second half is added, since the fitter accumulates; the
  // next one covers the whole stretch.
  const std::optional<base::SineFit> first = fitter.fit(0);
  const base::SineFitter::Mark middle = fitter.mark();
  part(half, response.size() - half);
  const std::optional<base::SineFit> fit = fitter.fit(0);
  if (!fit || fit->fundamental().amplitude <= 0) return r;

  r.has_values = true;
  r.periods = fit->periods;
  r.level_db = db(fit->fundamental().amplitude / kFullScale);
  for (int k = 2; k <= base::kMaxHarmonics; ++k) r.harmonics_db[k - 2] = fit->harmonic_db(k);
  r.thd_db = db(fit->thd());
  r.thdn_db = db(fit->thd_plus_noise());
  r.noise_db = db(fit->noise() / kFullScale);
  if (heard) {
    if (const std::optional<base::SineFit> s = fitter.fit(1); s && s->fundamental().amplitude > 0) {
      r.gain_db = db(fit->fundamental().amplitude / s->fundamental().amplitude);
      if (input_.phase)
        r.phase_deg = degrees(base::wrap_phase(fit->fundamental().phase - s->fundamental().phase));
      r.stimulus_thd_db = db(s->thd());
    }
  }
  const std::optional<base::SineFit> second = fitter.fit_since(middle, 0);
  // A half that yields no fit counts as not settled.
  r.settled =
      first && second && base::fundamentals_agree(*first, *second, kSettledDb, kSettledDegrees);
  return r;
}

}  // namespace pc
