// The full-resolution detector. It only watches: the program's 8-bit
// readings go on as they always did. Each stretch of the tone between two
// changes of voice 1's frequency in which the program read the converter is
// a point; the part of it after the tone settled (half the time to the
// first reading, at least 0.5 ms) is fitted: the digitizer's input at full
// resolution and the line out over the same samples, the tone and its
// harmonics 2 to 5 at the frequencies the chip sounded (see base/sine_fit.h).
// The program says which of its points a stretch was (keep()), and the
// detector keeps the stretch's reading in a store that mirrors the graph's.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "base/measurement.h"
#include "base/point_reading.h"
#include "pc/machine/service.h"
#include "pc/sound/sample_sink.h"

namespace pc {

class Detector final : public SampleSink, public ServiceClient {
 public:
  // Line-out samples kept for the fits: a point's stretch up to 2.6 s.
  static constexpr std::size_t kHistory = std::size_t{1} << 17;
  // The settling skipped at the least, in samples (0.5 ms).
  static constexpr std::int64_t kLeastSettling = kLineOutRate / 2000;
  // The two halves of a settled stretch agree within these.
  static constexpr double kSettledDb = 0.02, kSettledDegrees = 0.2;
  // The store's row for the reference sweep, after the graph's columns.
  static constexpr int kReference = base::kColumns;

  // The converter's input at full resolution, in converter steps around its
  // zero, for line-out samples first .. first + out.size() - 1; false when
  // the input no longer has them, or has no such thing.
  using InputLevels = std::function<bool(std::int64_t first, std::span<double> out)>;

  struct Input {
    InputLevels levels;
    // Converter steps per line-out unit through a unity loop: the line out
    // on the converter's scale, the stimulus of the gain and phase.
    double steps_per_unit = 0;
    // Whether the input's phase against the line out means anything (the
    // loopback: yes; a WAV file or an unreferenced sound card: no).
    bool phase = false;
  };

  explicit Detector(Input input);

  void consume(std::int64_t first, const std::int16_t* samples, std::size_t count) override;
  void silence(std::int64_t first, std::size_t count) override;

  // A stretch whose answer through a real loop had not arrived when it
  // closed is read once it has.
  void serve(Nanos now) override;

  // The chip's register `index` took `value` from line-out sample `at` on.
  void register_written(std::int64_t at, std::uint8_t index, std::uint8_t value);
  // The program read the converter at line-out sample `at`.
  void converted(std::int64_t at);
  // The stretch sounding now is the program's point `point` of the store's
  // column `column` (kReference for the reference sweep): its reading goes
  // there once the tone moves on.
  void keep(int point, int column);

  // The readings of the store, as keep() placed them: none where there is
  // none.
  const std::optional<base::PointReading>& reading(int point, int column) const;
  // The graph's columns emptied, as its store is when its limits change;
  // the reference sweep's stay.
  void clear();
  // A reading put in its place from elsewhere (a measurement's companion).
  void place(int point, int column, const std::optional<base::PointReading>& reading);

 private:
  struct Tone {
    int fnumber = 0, block = 0;
    bool keyed = false;
    int multiple = 1;  // the carrier's frequency multiple, times 2 (0.5 is 1)
    bool operator==(const Tone&) const = default;
  };
  Tone tone() const;
  // The store's index of a point's place; none for no such place.
  static std::optional<std::size_t> cell(int point, int column);
  // A closed stretch: its settled samples, its tone and its place.
  struct Stretch {
    std::int64_t from = 0, to = 0;
    int fnumber = 0, block = 0, multiple = 1;
    std::optional<std::pair<int, int>> place;
  };
  void close(std::int64_t at);
  // Reads the closed stretches whose samples the input has, in order.
  void read_closed();
  // The reading of a stretch; none while the input does not have its
  // samples yet.
  std::optional<base::PointReading> read(const Stretch& s);
  bool stimulus(std::int64_t first, std::span<double> out) const;

  Input input_;
  std::vector<std::int16_t> line_out_;
  std::int64_t next_ = 0;  // the next line-out sample to arrive
  std::uint8_t regs_[256] = {};
  // The open stretch: since when the tone sounds as it does, its first
  // reading, and the store's place for it.
  Tone sounding_;
  std::int64_t since_ = 0;
  std::optional<std::int64_t> first_conversion_;
  std::optional<std::pair<int, int>> place_;
  std::vector<Stretch> closed_;  // waiting for the input's samples
  std::vector<std::optional<base::PointReading>> store_;
  // The fits' samples, kept from one point to the next.
  std::vector<double> response_, stimulus_;
};

}  // namespace pc
