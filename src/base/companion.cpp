/*
 * Turns a Companion into JSON text and back, and ties the file to its .snv by hash. Writing goes
 * from companion_fault through companion_json to replace_file; reading goes from read_file through
 * parse_companion to the hash comparison. The point fields are listed once, in visit_fields, and
 * the checks, the writer and the reader each pass it their own visitor. Helpers report trouble as
 * a string, where empty means no fault, and the first fault found ends the work. companion_fault
 * runs on both ways, so a file that is read meets the same limits as one that is written.
 */
#include "base/companion.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "base/measurement.h"
#include "base/readable_file.h"
#include "base/replacing_file.h"
#include "base/sha256.h"

namespace base {

namespace {

using Json = nlohmann::json;
// Written in the order of its keys here, not sorted.
using OrderedJson = nlohmann::ordered_json;
using Harmonics = decltype(PointReading::harmonics_db);

constexpr const char* kFormat = "sonovia companion";
constexpr int kMaxBlock = 7;

// Every field of a reading under its name in the file, in the file's order:
// the writer, the reader and the checks all walk this one list.
template <class Reading, class Visit>
void visit_fields(Reading& r, Visit&& visit) {
  // Reading is deduced, so the writer and the checks walk a const reading while the reader gets
  // references it can assign through. Each visitor must accept every field type that appears here.
  visit("fnumber", r.fnumber);
  visit("block", r.block);
  visit("frequency_hz", r.frequency_hz);
  visit("has_values", r.has_values);
  visit("periods", r.periods);
  visit("level_db", r.level_db);
  visit("gain_db", r.gain_db);
  visit("phase_deg", r.phase_deg);
  visit("harmonics_db", r.harmonics_db);
  visit("thd_db", r.thd_db);
  visit("thdn_db", r.thdn_db);
  visit("noise_db", r.noise_db);
  visit("stimulus_thd_db", r.stimulus_thd_db);
  visit("settled", r.settled);
}

// Both ends are allowed values; text is the wording of the fault for a value outside them.
struct IntRange {
  int low, high;
  const char* text;
};

// Asked only for fields of type int. Every name other than "block" gets the F-number's range, so a
// new int field with other limits needs its own line here.
IntRange int_range(std::string_view name) {
  if (name == "block") return {0, kMaxBlock, "not 0 to 7"};
  return {0, kMaxFNumber, "not 0 to 1023"};
}

// The first fault of one reading's values, as "AT.field: what".
std::string reading_fault(const PointReading& r, const std::string& at) {
  // Only the first note is kept, so later faults in the same reading do not replace it. With `at`
  // as "sweeps[0][3]" and a block of 8 the result is "sweeps[0][3].block: not 0 to 7".
  std::string fault;
  const auto note = [&](std::string_view name, const char* what) {
    if (fault.empty()) fault = at + "." + std::string(name) + ": " + what;
  };
  // An absent value passes. A plain double converts to an optional that is set, so this one check
  // serves both kinds of field and the harmonics too.
  const auto number = [&](std::string_view name, const std::optional<double>& v) {
    if (v && !std::isfinite(*v)) note(name, "not a finite number");
  };
  visit_fields(r, [&](std::string_view name, const auto& value) {
    using T = std::decay_t<decltype(value)>;
    // The branches go by the field's type, not its name. A bool matches none of them, as both its
    // values are allowed.
    if constexpr (std::is_same_v<T, int>) {
      const IntRange range = int_range(name);
      if (value < range.low || value > range.high) note(name, range.text);
    } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, std::optional<double>>) {
      number(name, value);
    } else if constexpr (std::is_same_v<T, Harmonics>) {
      for (const auto& h : value) number(name, h);
    }
  });
  // The finite check has to come first: a NaN compares false with everything and would slip
  // through the range tests below.
  if (!fault.empty()) return fault;
  if (r.frequency_hz < 0) note("frequency_hz", "below 0");
  if (r.periods < 0) note("periods", "below 0");
  if (r.phase_deg && std::fabs(*r.phase_deg) > 180) note("phase_deg", "not -180 to 180");
  return fault;
}

// Points without a reading are skipped and an empty list has no fault. The index in the message
// counts from 0.
std::string readings_fault(const SweepReadings& readings, const std::string& at) {
  if (readings.size() > static_cast<std::size_t>(kPoints)) return at + ": more than 1000 points";
  for (std::size_t p = 0; p < readings.size(); ++p)
    if (readings[p])
      if (std::string fault = reading_fault(*readings[p], at + "[" + std::to_string(p) + "]");
          !fault.empty())
        return fault;
  return {};
}

// Uppercase digits are refused because the hash is later compared as plain text, where "AB" and
// "ab" differ.
bool lowercase_hex(std::string_view text, std::size_t digits) {
  return text.size() == digits && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// --- Writing -------------------------------------------------------------

OrderedJson optional_json(const std::optional<double>& v) {
  return v ? OrderedJson(*v) : OrderedJson(nullptr);
}

// A point without a reading is written as null rather than left out, so that an item's place in
// the list stays the point's number.
OrderedJson reading_json(const std::optional<PointReading>& reading) {
  if (!reading) return nullptr;
  OrderedJson j = OrderedJson::object();
  visit_fields(*reading, [&](const char* name, const auto& value) {
    using T = std::decay_t<decltype(value)>;
    // Optionals and the harmonics need their own branches to turn absent values into null; int,
    // double and bool go to the library as they are.
    if constexpr (std::is_same_v<T, std::optional<double>>) {
      j[name] = optional_json(value);
    } else if constexpr (std::is_same_v<T, Harmonics>) {
      OrderedJson list = OrderedJson::array();
      for (const auto& h : value) list.push_back(optional_json(h));
      j[name] = std::move(list);
    } else {
      j[name] = value;
    }
  });
  return j;
}

// One line a value; what is not UTF-8 becomes U+FFFD rather than an exception.
std::string text_of(const OrderedJson& j) {
  return j.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

// A list of items already written, one a line at `indent` spaces inside its brackets.
std::string list_text(const std::vector<std::string>& items, int indent) {
  // An empty list stays on one line. Otherwise, at indent 2, the items stand at 4 spaces and the
  // closing bracket at 2; the opening bracket gets no indent because it follows its key or the
  // caller's own spaces.
  if (items.empty()) return "[]";
  const std::string inner(indent + 2, ' ');
  std::string text = "[";
  for (std::size_t i = 0; i < items.size(); ++i) text += (i ? ",\n" : "\n") + inner + items[i];
  return text + "\n" + std::string(indent, ' ') + "]";
}

std::string readings_text(const SweepReadings& readings, int indent) {
  std::vector<std::string> items;
  items.reserve(readings.size());
  for (const auto& r : readings) items.push_back(text_of(reading_json(r)));
  return list_text(items, indent);
}

// --- Reading -------------------------------------------------------------

// Reads a JSON value into its field, or says why not: one overload a type
// of field.
class FieldReader {
 public:
  explicit FieldReader(std::string at) : at_(std::move(at)) {}

  // Empty as long as every field so far was read; to be asked after the walk over the fields,
  // before the reading is used.
  const std::string& fault() const { return fault_; }

  void operator()(std::string_view name, const Json* j, int& out) {
    if (!have(name, j)) return;
    // Numbers written with a fraction or exponent count as floating point, so 7.0 is refused where
    // 7 is taken.
    if (!j->is_number_integer()) return note(name, "not an integer");
    const IntRange range = int_range(name);
    // The two kinds are compared in their own types. An unsigned value such as
    // 18446744073709551615 would turn into -1 if taken as signed, and a negative one needs the
    // test against the low end. Only after this does the conversion to int lose nothing.
    const bool fits =
        j->is_number_unsigned()
            ? j->get<std::uint64_t>() <= static_cast<std::uint64_t>(range.high)
            : j->get<std::int64_t>() >= range.low && j->get<std::int64_t>() <= range.high;
    if (!fits) return note(name, range.text);
    out = j->get<int>();
  }
  void operator()(std::string_view name, const Json* j, double& out) {
    if (!have(name, j)) return;
    // Whole numbers are taken too: 440 reads as 440.0.
    if (!j->is_number()) return note(name, "not a number");
    out = j->get<double>();
  }
  void operator()(std::string_view name, const Json* j, bool& out) {
    if (!have(name, j)) return;
    if (!j->is_boolean()) return note(name, "not true or false");
    out = j->get<bool>();
  }
  void operator()(std::string_view name, const Json* j, std::optional<double>& out) {
    if (!have(name, j)) return;
    if (!optional_number(*j, &out)) note(name, "not a number or null");
  }
  void operator()(std::string_view name, const Json* j, Harmonics& out) {
    if (!have(name, j)) return;
    // The length must match exactly, so the loop below fills every element and leaves none at its
    // default.
    if (!j->is_array() || j->size() != out.size()) return note(name, "not a list of 4");
    for (std::size_t i = 0; i < out.size(); ++i)
      if (!optional_number((*j)[i], &out[i])) return note(name, "not a number or null");
  }

 private:
  // False for anything but a number or null, with *out left as it was.
  static bool optional_number(const Json& j, std::optional<double>* out) {
    if (j.is_null()) {
      out->reset();
    } else if (j.is_number()) {
      *out = j.get<double>();
    } else {
      return false;
    }
    return true;
  }
  // Once a fault is noted every later field is passed over, which keeps the first message and
  // leaves the remaining fields alone. A missing key is a fault here, while a null goes on to the
  // overload, since only the optional kinds accept it.
  bool have(std::string_view name, const Json* j) {
    if (!fault_.empty()) return false;
    if (j == nullptr) note(name, "missing");
    return j != nullptr;
  }
  void note(std::string_view name, const char* what) {
    if (fault_.empty()) fault_ = at_ + "." + std::string(name) + ": " + what;
  }

  std::string at_, fault_;
};

// Null pointer for an absent key, which is not the same as a pointer to a JSON null. The result
// points into `object` and must not outlive it.
const Json* member(const Json& object, std::string_view name) {
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

// Fills a local reading and copies it out only when every field was read, so a fault never leaves
// a half-filled point in *out.
std::string read_reading(const Json& j, const std::string& at, std::optional<PointReading>* out) {
  if (j.is_null()) {
    out->reset();
    return {};
  }
  if (!j.is_object()) return at + ": not a point or null";
  PointReading r;
  FieldReader reader(at);
  // The lookup goes from the field list to the file, so keys the list does not name are never
  // looked at, and the order in the file does not matter.
  visit_fields(r,
               [&](std::string_view name, auto& field) { reader(name, member(j, name), field); });
  if (!reader.fault().empty()) return reader.fault();
  *out = r;
  return {};
}

std::string read_readings(const Json* j, const std::string& at, SweepReadings* out) {
  if (j == nullptr) return at + ": missing";
  if (!j->is_array()) return at + ": not a list";
  // Checked before the resize, so the file's own length cannot make the list grow past kPoints.
  if (j->size() > static_cast<std::size_t>(kPoints)) return at + ": more than 1000 points";
  out->resize(j->size());
  for (std::size_t p = 0; p < j->size(); ++p)
    if (std::string fault = read_reading((*j)[p], at + "[" + std::to_string(p) + "]", &(*out)[p]);
        !fault.empty())
      return fault;
  return {};
}

std::string read_string(const Json* j, std::string_view name, std::string* out) {
  if (j == nullptr) return std::string(name) + ": missing";
  if (!j->is_string()) return std::string(name) + ": not a string";
  *out = j->get<std::string>();
  return {};
}

// The version first: a later one may have changed any other key.
std::string read_version(const Json& top, int* version) {
  const Json* format = member(top, "format");
  if (format == nullptr || !format->is_string() || *format != kFormat)
    return std::string("format: not \"") + kFormat + "\"";
  const Json* v = member(top, "version");
  if (v == nullptr) return "version: missing";
  if (!v->is_number_integer()) return "version: not an integer";
  // Signed and unsigned are compared apart, as for the int fields, so a huge version is not
  // wrapped into a small one. With 1 as the highest known, a file with 2 gives "version 2 is newer
  // than this program reads (1)".
  if (v->is_number_unsigned() ? v->get<std::uint64_t>() > kCompanionVersion
                              : v->get<std::int64_t>() > kCompanionVersion)
    return "version " + v->dump() + " is newer than this program reads (" +
           std::to_string(kCompanionVersion) + ")";
  if (v->get<std::int64_t>() < 1) return "version: not 1 or later";
  *version = v->get<int>();
  return {};
}

// May leave *c partly filled when it returns a fault; parse_companion then drops the whole object.
std::string read_top(const Json& top, Companion* c) {
  if (!top.is_object()) return "not a JSON object";
  if (std::string fault = read_version(top, &c->version); !fault.empty()) return fault;
  if (std::string fault = read_string(member(top, "generator"), "generator", &c->generator);
      !fault.empty())
    return fault;
  if (std::string fault = read_string(member(top, "snv_sha256"), "snv_sha256", &c->snv_sha256);
      !fault.empty())
    return fault;
  if (!lowercase_hex(c->snv_sha256, 64)) return "snv_sha256: not 64 lowercase hex digits";
  const Json* sweeps = member(top, "sweeps");
  if (sweeps == nullptr) return "sweeps: missing";
  if (!sweeps->is_array()) return "sweeps: not a list";
  if (sweeps->size() > static_cast<std::size_t>(kColumns)) return "sweeps: more than 7";
  c->sweeps.resize(sweeps->size());
  for (std::size_t s = 0; s < sweeps->size(); ++s)
    if (std::string fault =
            read_readings(&(*sweeps)[s], "sweeps[" + std::to_string(s) + "]", &c->sweeps[s]);
        !fault.empty())
      return fault;
  // The key is required even when no reference was run; an empty list stands for that case.
  return read_readings(member(top, "reference"), "reference", &c->reference);
}

bool ends_with_snv(std::string_view name) {
  constexpr std::string_view kExtension = ".snv";
  // A name that is all extension is a hidden file's, with none.
  if (name.size() <= kExtension.size()) return false;
  // Only the name's character is lowered, the extension being lowercase already. The cast matters
  // because tolower is undefined for negative values, which a plain char above 127 can have.
  return std::equal(
      kExtension.begin(), kExtension.end(), name.end() - kExtension.size(),
      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

// Demands exactly the current version, whereas read_version tells older and newer ones apart in
// its message.
std::string companion_fault(const Companion& c) {
  if (c.version != kCompanionVersion) return "version: not " + std::to_string(kCompanionVersion);
  if (!lowercase_hex(c.snv_sha256, 64)) return "snv_sha256: not 64 lowercase hex digits";
  if (c.sweeps.size() > static_cast<std::size_t>(kColumns)) return "sweeps: more than 7";
  for (std::size_t s = 0; s < c.sweeps.size(); ++s)
    if (std::string fault = readings_fault(c.sweeps[s], "sweeps[" + std::to_string(s) + "]");
        !fault.empty())
      return fault;
  return readings_fault(c.reference, "reference");
}

// The outer object is put together by hand so that each point takes one line, which a single dump
// of the whole would not give. Only the pieces are dumped by the library, which also escapes the
// strings.
std::string companion_json(const Companion& c) {
  std::vector<std::string> sweeps;
  sweeps.reserve(c.sweeps.size());
  for (const SweepReadings& sweep : c.sweeps) sweeps.push_back(readings_text(sweep, 4));
  return "{\n  \"format\": " + text_of(kFormat) + ",\n  \"version\": " + text_of(c.version) +
         ",\n  \"generator\": " + text_of(c.generator) +
         ",\n  \"snv_sha256\": " + text_of(c.snv_sha256) +
         ",\n  \"sweeps\": " + list_text(sweeps, 2) +
         ",\n  \"reference\": " + readings_text(c.reference, 2) + "\n}\n";
}

std::optional<Companion> parse_companion(std::string_view text, std::string* why) {
  const auto refuse = [&](std::string reason) -> std::optional<Companion> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  Json top;
  try {
    // A number beyond a double's range, such as 1e999, is raised as out_of_range and not as a
    // parse error, hence the two handlers.
    top = Json::parse(text);
  } catch (const Json::out_of_range&) {
    return refuse("a number too large");
  } catch (const Json::parse_error& e) {
    return refuse("not JSON (at byte " + std::to_string(e.byte) + ")");
  }
  Companion c;
  if (std::string fault = read_top(top, &c); !fault.empty()) return refuse(std::move(fault));
  // The reader above checks types, list lengths and integer ranges. A negative frequency or a
  // phase of 200 degrees gets past it and is caught here.
  if (std::string fault = companion_fault(c); !fault.empty()) return refuse(std::move(fault));
  return c;
}

// Only the part after the last slash is tested for the extension: "a/T.SNV" gives "a/T.json",
// while "a/.snv" gives "a/.snv.json".
std::string companion_path(const std::string& snv_path) {
  const std::size_t slash = snv_path.rfind('/');
  const std::string_view name =
      std::string_view(snv_path).substr(slash == std::string::npos ? 0 : slash + 1);
  if (ends_with_snv(name)) return snv_path.substr(0, snv_path.size() - 4) + ".json";
  return snv_path + ".json";
}

std::string write_companion(const std::string& snv_path, const Companion& companion) {
  const std::string path = companion_path(snv_path);
  // Checked before anything is written, so a companion with a fault leaves a file already at this
  // path as it was.
  if (std::string fault = companion_fault(companion); !fault.empty())
    return path + ": not written (" + fault + ")";
  const std::string text = companion_json(companion);
  return replace_file(path, {reinterpret_cast<const unsigned char*>(text.data()), text.size()});
}

bool read_companion(const std::string& snv_path, std::span<const unsigned char> snv_bytes,
                    Companion* out, std::string* why, CompanionFault* fault) {
  const std::string path = companion_path(snv_path);
  const auto refuse = [&](CompanionFault kind, const std::string& reason) {
    if (why) *why = path + ": " + reason;
    if (fault) *fault = kind;
    return false;
  };
  // With an error code status does not throw. Only a definite "not found" counts as missing; other
  // failures go on to read_file, whose reason is then reported.
  std::error_code error;
  if (std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found)
    return refuse(CompanionFault::kMissing, "no companion file");
  std::string text;
  if (std::string reason = read_file(path, kCompanionLimit, &text); !reason.empty())
    return refuse(CompanionFault::kUnreadable, reason);
  std::string reason;
  std::optional<Companion> companion = parse_companion(text, &reason);
  if (!companion) return refuse(CompanionFault::kBroken, "not a companion file (" + reason + ")");
  // Compared last, once the text has proved to be a companion, so kStale means a sound file that
  // belongs to other .snv bytes. *out is assigned only after this.
  if (companion->snv_sha256 != sha256_hex(snv_bytes))
    return refuse(
        CompanionFault::kStale,
        "stale (written with another " + std::filesystem::path(snv_path).filename().string() + ")");
  *out = std::move(*companion);
  if (fault) *fault = CompanionFault::kNone;
  return true;
}

// When the .snv itself cannot be read this returns false without touching *warning. The bytes read
// here are the ones hashed, so the comparison is with the file as it is now.
bool read_companion_beside(const std::string& snv_path, Companion* out, std::string* warning) {
  // At most one byte past a measurement's, as read_measurement takes it.
  std::string snv;
  if (!read_file(snv_path, kFileBytes + 1, &snv).empty()) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(snv.data());
  std::string why;
  CompanionFault fault = CompanionFault::kNone;
  if (read_companion(snv_path, {bytes, snv.size()}, out, &why, &fault)) return true;
  if (fault != CompanionFault::kMissing) *warning = why;
  return false;
}

}  // namespace base
