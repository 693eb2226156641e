/*
 * Turns a stored measurement into text, either a CSV of its sweeps side by side or an FRD listing
 * of one sweep. run_export loads the measurement, then the optional microphone calibration and the
 * detector readings, and hands them to csv_text or frd_text. Both take their frequencies and dB
 * values from one sweep_db result and ask has_db whether a point has a value to print. When
 * loading or the sweep check fails, run_export returns 1 before the output text is assigned.
 */
#include "report/export.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>

#include "base/tone_frequency.h"
#include "report/sweep_db.h"
#include "report/text_lines.h"

namespace report {

namespace {

constexpr int kZero = 128;

// Two decimals; "-0.00" from a tiny negative would only puzzle a reader.
void put_fixed(std::string& out, double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", v);
  out += std::strcmp(text, "-0.00") == 0 ? "0.00" : text;
}

// A sweep may run downwards: from 600 to 300, point 2 is 598; from 300 to 600 it is 302.
int point_fnumber(const base::Measurement& m, int point) {
  return m.swstart <= m.swstop ? m.swstart + point : m.swstart - point;
}

}  // namespace

bool read_mic_cal(const std::string& path, MicCal* cal, std::string* error) {
  return read_text_file(path, kMaxMicCalBytes, parse_mic_cal, cal, error);
}

// A stored count of 0 still means one sweep, so the column loop and the sweep check rely on this
// rather than on the raw field.
int columns_in_use(const base::Measurement& m) {
  return m.columns == 0 ? 1 : m.columns;
}

float point_hertz(const base::Measurement& m, int point) {
  return base::readout_hertz(static_cast<float>(point_fnumber(m, point)), m.multiplier);
}

double point_sounding_hertz(const base::Measurement& m, int point) {
  return base::sounding_hertz(static_cast<float>(point_fnumber(m, point)), m.multiplier);
}

// Full scale is 127 steps above the zero: 255 gives 0 dB and 129 about -42.08 dB. The level must
// exceed 128, since 128 itself gives minus infinity and anything lower NaN.
double level_db(int level) {
  return 20.0 * std::log10(static_cast<double>(level - kZero) / 127.0);
}

namespace {

// The readings' columns of a sweep after its level and dB.
constexpr const char* kReadingColumns[] = {"_phase_deg", "_thd_db",   "_thdn_db",
                                           "_h2_db",     "_h3_db",    "_h4_db",
                                           "_h5_db",     "_noise_db", "_settled"};

// The comma is written even without a value, so later fields stay under their headings.
void put_optional(std::string& out, const std::optional<double>& v) {
  out += ',';
  if (v) put_fixed(out, *v);
}

// The fields must follow the order of kReadingColumns, which also sets how many empty fields a
// missing reading leaves.
void put_reading(std::string& out, const base::PointReading* r) {
  if (!r) {
    out.append(std::size(kReadingColumns), ',');
    return;
  }
  put_optional(out, r->phase_deg);
  put_optional(out, r->thd_db);
  put_optional(out, r->thdn_db);
  for (const auto& h : r->harmonics_db) put_optional(out, h);
  put_optional(out, r->noise_db);
  out += r->settled ? ",1" : ",0";
}

// Where a point has a dB: a level above the zero, or a reading with values.
bool has_db(const base::Measurement& m, const Readings* readings, int column, int point) {
  // Levels are indexed point first, readings column first.
  return m.levels[point][column] > kZero || (readings && readings->at(column, point));
}

}  // namespace

std::string csv_text(const base::Measurement& m, const MicCal* cal, int smoothing,
                     const Readings* readings) {
  // A companion without a reading of any stored point (a file loaded and
  // saved again) adds nothing to say: the CSV stays as the 8-bit one.
  const bool wide = readings && !readings->empty();
  const SweepDb db = sweep_db(m, cal, smoothing, readings);
  const int columns = columns_in_use(m);
  std::string out = "frequency_hz,graph_hz";
  for (int c = 1; c <= columns; ++c) {
    const std::string name = "sweep" + std::to_string(c);
    out += "," + name + "," + name + "_db";
    if (wide)
      for (const char* column : kReadingColumns) out += "," + name + column;
  }
  out += '\n';
  for (int i = 0; i < m.points; ++i) {
    put_fixed(out, db.hz[i]);
    out += ',';
    put_fixed(out, point_hertz(m, i));
    for (int c = 0; c < columns; ++c) {
      out += "," + std::to_string(m.levels[i][c]) + ",";
      // Without a dB the field stays empty; its comma is already out.
      if (has_db(m, readings, c, i)) put_fixed(out, db.db[c][i]);
      if (wide) put_reading(out, readings->at(c, i));
    }
    out += '\n';
  }
  return out;
}

std::string frd_text(const base::Measurement& m, int column, const MicCal* cal, int smoothing,
                     const Readings* readings) {
  const SweepDb db = sweep_db(m, cal, smoothing, readings);
  std::string out;
  for (int i = 0; i < m.points; ++i) {
    // Points without a dB are left out entirely here, whereas the CSV keeps their row.
    if (!has_db(m, readings, column, i)) continue;
    put_fixed(out, db.hz[i]);
    out += ' ';
    put_fixed(out, db.db[column][i]);
    const base::PointReading* r = readings ? readings->at(column, i) : nullptr;
    if (r && r->phase_deg) {
      out += ' ';
      put_fixed(out, *r->phase_deg);
      out += '\n';
    } else {
      // A missing phase becomes 0, so the line still has three fields.
      out += " 0\n";
    }
  }
  return out;
}

int run_export(const ExportRequest& request, std::string* text, std::string* error) {
  auto m = std::make_unique<base::Measurement>();
  if (!base::read_measurement(request.file, m.get(), error)) return 1;
  // Sweeps are numbered from 1 in the request and from 0 in frd_text. The CSV holds all sweeps, so
  // the number matters only for FRD.
  if (request.format == ExportRequest::Format::Frd &&
      (request.sweep < 1 || request.sweep > columns_in_use(*m))) {
    *error = request.file + ": no sweep " + std::to_string(request.sweep) + " (it holds " +
             std::to_string(columns_in_use(*m)) + ")";
    return 1;
  }
  MicCal cal;
  const bool calibrated = !request.mic_cal.empty();
  if (calibrated && !read_mic_cal(request.mic_cal, &cal, error)) return 1;
  const MicCal* applied = calibrated ? &cal : nullptr;
  const Readings readings = load_readings(request.file, request.detector);
  *text = request.format == ExportRequest::Format::Csv
              ? csv_text(*m, applied, request.smoothing, &readings)
              : frd_text(*m, request.sweep - 1, applied, request.smoothing, &readings);
  return 0;
}

}  // namespace report
