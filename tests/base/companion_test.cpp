// The companion file: its text read back to the bit, held to its published
// schema, each refusal with its reason, and the file beside the .snv
// written, read, found stale or missing.
#include "base/companion.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/sha256.h"

namespace {

namespace fs = std::filesystem;
using base::Companion;
using base::CompanionFault;
using base::PointReading;
using Json = nlohmann::json;

// The finite extremes: the largest double and the smallest positive subnormal, which a parser that
// overflows or flushes to zero would lose.
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

// A reading whose every field differs from every other and from its default.
PointReading reading(int n) {
  // For small n from 0 up the point stays within what the reader accepts: reading(0) has fnumber
  // 500 and block 1, reading(1) has 501 and 2, and n % 7 keeps the block from 1 to 7. Phase starts
  // at -179.9 and grows with n, so a large n would pass 180 and be refused.
  PointReading r;
  r.fnumber = 500 + n;
  r.block = 1 + n % 7;
  // Thirds, sevenths and ninths have no finite binary form, so the text needs nearly all of a
  // double's digits to give the same bits back.
  r.frequency_hz = 437.72 + n / 3.0;
  r.has_values = true;
  r.periods = 12.5 + n;
  r.level_db = -2.08 - n / 7.0;
  r.gain_db = 0.1 * n - 0.3;
  r.phase_deg = -179.9 + n;
  r.harmonics_db = {-40.0 - n, -55.5, -60.25 - n / 9.0, -71.0};
  r.thd_db = -39.6;
  r.thdn_db = -38.125 + n;
  // For n = 1 this differs from -90 only in the ninth decimal; a writer that rounds to fewer
  // digits would lose it.
  r.noise_db = -90.0 + 1e-9 * n;
  r.stimulus_thd_db = -110.0 / 3;
  // Even n gives true and odd n false, so sample() carries both values.
  r.settled = n % 2 == 0;
  return r;
}

// No optional value, nothing fitted.
PointReading bare_reading() {
  PointReading r;
  r.fnumber = 1023;
  r.block = 7;
  r.frequency_hz = 6213;
  // One value between gaps: each null has to keep its place in the list, or -61.0 would move to
  // another harmonic.
  r.harmonics_db = {std::nullopt, -61.0, std::nullopt, std::nullopt};
  return r;
}

// Numbers at the ends of what a double holds, and those whose shortest
// text is long.
PointReading extreme_reading() {
  PointReading r;
  r.frequency_hz = kMax;
  r.periods = kTiny;
  r.level_db = -kMax;
  // Negative zero equals 0.0 under ==, so a lost sign shows only in the comparison of bits.
  r.gain_db = -0.0;
  r.phase_deg = 180;
  // 9007199254740993 is 2^53 + 1, which a double cannot hold; the literal itself rounds to
  // 9007199254740992, and that is the value to be read back.
  r.harmonics_db = {-kTiny, 0.1, 1.0 / 3, 9007199254740993.0};
  r.thd_db = std::numeric_limits<double>::min();
  // The subnormal of largest magnitude, one step below the smallest normal number in the line
  // before.
  r.thdn_db = -2.2250738585072009e-308;
  r.noise_db = -400;
  r.stimulus_thd_db = 1e300;
  return r;
}

// The valid companion that most tests here start from. Its layout is part of their contract: they
// address points by index, such as sweeps[0][2], sweeps[2][1] and reference[1], so moving a point
// or filling a gap changes what those paths reach.
Companion sample() {
  Companion c;
  c.generator = "Sonovia 1.43";
  c.snv_sha256 = std::string(64, 'a');
  // Three shapes of sweep: one with a gap between two points, one with no points at all, and one
  // holding the bare and the extreme reading.
  c.sweeps = {{reading(0), std::nullopt, reading(1)}, {}, {bare_reading(), extreme_reading()}};
  c.reference = {std::nullopt, reading(2)};
  return c;
}

// Comparing integers avoids the rules of floating comparison: 0.0 == -0.0 holds, while their bit
// patterns differ in the sign bit.
std::uint64_t bits(double v) {
  return std::bit_cast<std::uint64_t>(v);
}

// Bit for bit, so that -0.0 is not 0.0 and a last digit lost shows.
void expect_same(const std::optional<double>& a, const std::optional<double>& b, const char* what) {
  // A failed ASSERT returns from this helper alone, which keeps *b from being read when it is
  // empty; the caller goes on with the next field.
  ASSERT_EQ(a.has_value(), b.has_value()) << what;
  if (a) {
    EXPECT_EQ(bits(*a), bits(*b)) << what << ": " << *a << " read back as " << *b;
  }
}

// Compares field by field, so a field added to PointReading must be added here too, or its loss in
// the file would go unnoticed.
void expect_same(const PointReading& a, const PointReading& b) {
  EXPECT_EQ(a.fnumber, b.fnumber);
  EXPECT_EQ(a.block, b.block);
  // Plain and optional numbers share one overload: a plain double converts to an optional that
  // holds a value.
  expect_same(a.frequency_hz, b.frequency_hz, "frequency_hz");
  EXPECT_EQ(a.has_values, b.has_values);
  expect_same(a.periods, b.periods, "periods");
  expect_same(a.level_db, b.level_db, "level_db");
  expect_same(a.gain_db, b.gain_db, "gain_db");
  expect_same(a.phase_deg, b.phase_deg, "phase_deg");
  for (std::size_t h = 0; h < a.harmonics_db.size(); ++h)
    expect_same(a.harmonics_db[h], b.harmonics_db[h], "harmonics_db");
  expect_same(a.thd_db, b.thd_db, "thd_db");
  expect_same(a.thdn_db, b.thdn_db, "thdn_db");
  expect_same(a.noise_db, b.noise_db, "noise_db");
  expect_same(a.stimulus_thd_db, b.stimulus_thd_db, "stimulus_thd_db");
  EXPECT_EQ(a.settled, b.settled);
}

void expect_same(const base::SweepReadings& a, const base::SweepReadings& b) {
  // The lengths must agree before the loop, which indexes both lists by the size of the first.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t p = 0; p < a.size(); ++p) {
    // Traces nest, so a mismatch deep in a field is reported with both its sweep and its point.
    SCOPED_TRACE("point " + std::to_string(p));
    // A gap must come back as a gap; stopping here also keeps an empty b[p] from being
    // dereferenced.
    ASSERT_EQ(a[p].has_value(), b[p].has_value());
    if (a[p]) expect_same(*a[p], *b[p]);
  }
}

void expect_same(const Companion& a, const Companion& b) {
  EXPECT_EQ(a.version, b.version);
  EXPECT_EQ(a.generator, b.generator);
  EXPECT_EQ(a.snv_sha256, b.snv_sha256);
  ASSERT_EQ(a.sweeps.size(), b.sweeps.size());
  for (std::size_t s = 0; s < a.sweeps.size(); ++s) {
    SCOPED_TRACE("sweep " + std::to_string(s));
    expect_same(a.sweeps[s], b.sweeps[s]);
  }
  // The sweep traces ended with their loop passes; this one lasts to the end of the function and
  // covers the reference comparison.
  SCOPED_TRACE("reference");
  expect_same(a.reference, b.reference);
}

TEST(Companion, ReadsBackEveryFieldToTheBit) {
  // The second companion has no sweeps and no reference points, so empty lists have to survive the
  // round trip as well.
  for (const Companion& c : {sample(), Companion{1, "", std::string(64, '0'), {}, {}}}) {
    // Shows first that the companion itself is acceptable, so a refusal below must come from the
    // text written or from its reading.
    ASSERT_EQ(base::companion_fault(c), "");
    std::string why;
    const auto back = base::parse_companion(base::companion_json(c), &why);
    ASSERT_TRUE(back) << why;
    expect_same(c, *back);
  }
}

TEST(Companion, KeepsAGeneratorOfAnyText) {
  Companion c = sample();
  // The nul is added as a one-character string, because a literal with a nul inside would be cut
  // off there when appended. The quote, backslash, tab and nul need escapes in JSON; the rest
  // tests non-ASCII text and the DEL character.
  c.generator = "quote \" backslash \\ tab \t nul " + std::string(1, '\0') + " ü \x7f";
  const auto back = base::parse_companion(base::companion_json(c));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->generator, c.generator);
  // Bytes that are no UTF-8 cannot stand in JSON text: replaced, never thrown.
  c.generator = "bad \xff byte";
  // The lone byte 0xff becomes U+FFFD, the replacement character, whose UTF-8 form is the three
  // bytes ef bf bd.
  const auto replaced = base::parse_companion(base::companion_json(c));
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->generator, "bad \xef\xbf\xbd byte");
}

// The writer's layout: stable, a point a line, keys in the header's order.
TEST(Companion, WritesAPointALineInTheFieldsOrder) {
  Companion c;
  c.generator = "g";
  c.snv_sha256 = std::string(64, 'f');
  c.sweeps = {{bare_reading(), std::nullopt}};
  // The whole text is compared, so any change of spacing, key order or number form fails here.
  // Whole-valued doubles keep a decimal point (6213.0) while integers have none (1023), and an
  // empty optional is written as null rather than left out.
  EXPECT_EQ(base::companion_json(c),
            "{\n"
            "  \"format\": \"sonovia companion\",\n"
            "  \"version\": 1,\n"
            "  \"generator\": \"g\",\n"
            "  \"snv_sha256\": \"" +
                std::string(64, 'f') +
                "\",\n"
                "  \"sweeps\": [\n"
                "    [\n"
                "      {\"fnumber\":1023,\"block\":7,\"frequency_hz\":6213.0,\"has_values\":false,"
                "\"periods\":0.0,\"level_db\":0.0,\"gain_db\":0.0,\"phase_deg\":null,"
                "\"harmonics_db\":[null,-61.0,null,null],\"thd_db\":null,\"thdn_db\":null,"
                "\"noise_db\":0.0,\"stimulus_thd_db\":null,\"settled\":false},\n"
                "      null\n"
                "    ]\n"
                "  ],\n"
                "  \"reference\": []\n"
                "}\n");
}

// --- The schema ----------------------------------------------------------

// What a small checker can hold a written file to: the types, the required
// keys, no key outside the properties, the lengths, ranges, constants and
// patterns. A keyword it does not know fails, so the schema cannot grow past
// what is checked here.
class SchemaChecker {
 public:
  // The whole schema is kept, not just the part in use, because each $ref is looked up from the
  // root.
  explicit SchemaChecker(Json schema) : root_(std::move(schema)) {}

  // Clears the faults of the last call, so one checker can judge many values. The walk starts at
  // the schema's root with an empty path and gathers faults instead of stopping at the first.
  std::vector<std::string> check(const Json& value) {
    faults_.clear();
    check(value, root_, "");
    return faults_;
  }

 private:
  // An integer here is a number stored as one, so 1.0 does not count, which is stricter than JSON
  // Schema itself. An unknown type name matches nothing and so shows up as a fault.
  static bool has_type(const Json& value, const std::string& type) {
    if (type == "object") return value.is_object();
    if (type == "array") return value.is_array();
    if (type == "string") return value.is_string();
    if (type == "integer") return value.is_number_integer();
    if (type == "number") return value.is_number();
    if (type == "boolean") return value.is_boolean();
    if (type == "null") return value.is_null();
    return false;
  }

  // The patterns the schema uses, each checked by hand.
  static bool matches(const std::string& text, const std::string& pattern) {
    // The pattern is compared as a string, not run as a regular expression. Rewriting it in the
    // schema, even to an equivalent one, fails the test until it is added here.
    if (pattern == "^[0-9a-f]{64}$")
      return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
    ADD_FAILURE() << "the checker does not know the pattern " << pattern;
    return false;
  }

  // The root's path is empty and is shown as "/", as in "/: \"extra\" is not in the schema".
  void fault(const std::string& at, const std::string& what) {
    faults_.push_back((at.empty() ? "/" : at) + ": " + what);
  }

  // Applies each keyword of one schema node to one value and recurses into members and items, with
  // `at` growing as a JSON pointer into the value, such as /sweeps/0/0/block. Keywords are
  // independent, so one value can collect several faults. A keyword meant for another kind of
  // value is passed over; a wrong kind is for "type" to report.
  void check(const Json& value, const Json& schema, const std::string& at) {
    // $defs is skipped along with the annotations because its entries constrain nothing until a
    // $ref leads to them.
    static const std::set<std::string> kAnnotations = {"$schema", "title", "description", "$defs"};
    for (const auto& [keyword, rule] : schema.items()) {
      if (kAnnotations.contains(keyword)) continue;
      if (keyword == "$ref") {
        // Only references within the same document are followed: "#/$defs/x" loses its "#" and
        // becomes the JSON pointer /$defs/x. The path `at` stays as it is, since the value has not
        // changed, only the place of its rule.
        const std::string ref = rule.get<std::string>();
        ASSERT_TRUE(ref.starts_with("#/")) << ref;
        check(value, root_.at(Json::json_pointer(ref.substr(1))), at);
      } else if (keyword == "type") {
        // A single type is wrapped in a list, so both spellings take one path and the fault text
        // always shows a list, as in: not ["boolean"].
        const Json types = rule.is_array() ? rule : Json::array({rule});
        bool any = false;
        for (const Json& t : types) any = any || has_type(value, t.get<std::string>());
        if (!any) fault(at, "not " + types.dump());
      } else if (keyword == "const") {
        // nlohmann compares numbers by value, so 1.0 would satisfy a const of 1.
        if (value != rule) fault(at, "not " + rule.dump());
      } else if (keyword == "required") {
        if (value.is_object())
          for (const Json& key : rule)
            if (!value.contains(key.get<std::string>())) fault(at, key.dump() + " missing");
      } else if (keyword == "properties") {
        if (!value.is_object()) continue;
        for (const auto& [key, member] : value.items()) {
          // Plain JSON Schema lets undeclared keys through; here each is a fault, so a field the
          // writer gains must also be entered in the schema.
          if (!rule.contains(key))
            fault(at, "\"" + key + "\" is not in the schema");
          else
            check(member, rule.at(key), at + "/" + key);
        }
      } else if (keyword == "items") {
        if (value.is_array())
          for (std::size_t i = 0; i < value.size(); ++i)
            check(value[i], rule, at + "/" + std::to_string(i));
      } else if (keyword == "minItems" || keyword == "maxItems") {
        if (!value.is_array()) continue;
        const bool low = keyword == "minItems";
        // The bounds are inclusive: with minItems 4 a list of three is a fault and a list of four
        // is not.
        if (low ? value.size() < rule.get<std::size_t>() : value.size() > rule.get<std::size_t>())
          fault(at, keyword + " " + rule.dump());
      } else if (keyword == "minimum" || keyword == "maximum") {
        if (!value.is_number()) continue;
        const bool low = keyword == "minimum";
        // Both sides are compared as doubles, and the limit itself passes: with maximum 7 a block
        // of 7 is accepted and 8 is a fault.
        const double v = value.get<double>(), limit = rule.get<double>();
        if (low ? v < limit : v > limit) fault(at, keyword + " " + rule.dump());
      } else if (keyword == "pattern") {
        if (value.is_string() && !matches(value.get<std::string>(), rule.get<std::string>()))
          fault(at, "not " + rule.dump());
      } else {
        // Reported as a test failure rather than a fault, because the gap lies in the checker and
        // not in the value.
        ADD_FAILURE() << "the checker does not know " << keyword << " at " << at;
      }
    }
  }

  Json root_;
  std::vector<std::string> faults_;
};

// If the file cannot be opened, the expectation names it, and the parse that follows throws on the
// empty input, which also fails the test.
Json read_schema() {
  std::ifstream in(SONOVIA_SOURCE_DIR "/docs/companion.schema.json");
  EXPECT_TRUE(in) << "docs/companion.schema.json";
  return Json::parse(in);
}

TEST(CompanionSchema, HoldsWhatTheWriterWrites) {
  const Json schema = read_schema();
  EXPECT_EQ(schema.at("$schema"), "https://json-schema.org/draft/2020-12/schema");
  SchemaChecker checker(schema);
  Companion full = sample();
  // Fills the store up to the reader's bounds: sample() brings three sweeps, and the resize adds
  // four of 1000 points each to make seven.
  full.sweeps.resize(7, base::SweepReadings(1000, reading(3)));
  for (const Companion& c : {sample(), full}) {
    const Json written = Json::parse(base::companion_json(c));
    for (const std::string& f : checker.check(written)) ADD_FAILURE() << f;
  }
}

// The checker tells a file that has drifted from the schema.
TEST(CompanionSchema, TellsAFileThatDrifted) {
  SchemaChecker checker(read_schema());
  const Json good = Json::parse(base::companion_json(sample()));
  // Each case makes one change to a valid file and names the single fault expected, path included.
  const struct {
    const char* pointer;
    Json value;
    const char* fault;
  } cases[] = {
      {"/extra", 1, "/: \"extra\" is not in the schema"},
      {"/sweeps/0/0/phase", 1, "/sweeps/0/0: \"phase\" is not in the schema"},
      {"/sweeps/0/0/block", 8, "/sweeps/0/0/block: maximum 7"},
      {"/sweeps/0/0/settled", 0, "/sweeps/0/0/settled: not [\"boolean\"]"},
      {"/sweeps/0/0/harmonics_db", Json::array({1, 2, 3}), "/sweeps/0/0/harmonics_db: minItems 4"},
      {"/snv_sha256", std::string(64, 'A'), "/snv_sha256: not \"^[0-9a-f]{64}$\""},
      {"/version", 2, "/version: not 1"},
  };
  for (const auto& c : cases) {
    Json drifted = good;
    // A non-const operator[] creates a member that is not there, so /extra and /sweeps/0/0/phase
    // are added while the other pointers overwrite.
    drifted[Json::json_pointer(c.pointer)] = c.value;
    EXPECT_EQ(checker.check(drifted), std::vector<std::string>{c.fault}) << c.pointer;
  }
  Json missing = good;
  // A missing key is reported at the object that should hold it, since the key has no path of its
  // own.
  missing["sweeps"][0][0].erase("noise_db");
  EXPECT_EQ(checker.check(missing), std::vector<std::string>{"/sweeps/0/0: \"noise_db\" missing"});
}

// --- Refusals ------------------------------------------------------------

// The sample's text with `pointer` set to `value` (or removed, for a
// discarded value).
std::string changed(const char* pointer, const Json& value) {
  // Starting from valid text makes the one change the only reason for a refusal. Removal works on
  // object members alone: erasing by key throws on an array, so list elements can be replaced here
  // but not removed.
  Json j = Json::parse(base::companion_json(sample()));
  const Json::json_pointer at(pointer);
  if (value.is_discarded())
    j[at.parent_pointer()].erase(at.back());
  else
    j[at] = value;
  return j.dump();
}

TEST(Companion, RefusesWhatItCannotTrustWithTheReason) {
  // A discarded value is no JSON value that a file could hold, so it can serve as the mark for
  // removal without clashing with a case that sets null.
  const Json removed(Json::value_t::discarded);
  // One point over the limit. Nulls are valid points, so nothing but the count is wrong.
  const std::string long_sweep =
      changed("/sweeps/1", Json(std::vector<std::nullptr_t>(1001, nullptr)));
  // Byte positions count from 1, and text that ends early is reported one past its end: {"format":
  // with its space is 11 bytes, hence byte 12. 18446744073709551615 is 2^64 - 1, which would turn
  // into -1 in a signed 64-bit integer; as a version it must still be called newer, not below 1.
  // List limits are tested one past the last value allowed: 8 sweeps, 1001 points, fnumber 1024,
  // block 8.
  const struct {
    std::string text;
    const char* why;
  } cases[] = {
      {"", "not JSON (at byte 1)"},
      {"{\"format\": ", "not JSON (at byte 12)"},
      {"{} x", "not JSON (at byte 4)"},
      {"{\"a\": 1e400}", "a number too large"},
      {"[]", "not a JSON object"},
      {"{}", "format: not \"sonovia companion\""},
      {changed("/format", "sonovia"), "format: not \"sonovia companion\""},
      {changed("/version", removed), "version: missing"},
      {changed("/version", "1"), "version: not an integer"},
      {changed("/version", 1.0), "version: not an integer"},
      {changed("/version", 2), "version 2 is newer than this program reads (1)"},
      {changed("/version", 18446744073709551615u),
       "version 18446744073709551615 is newer than this program reads (1)"},
      {changed("/version", 0), "version: not 1 or later"},
      {changed("/version", -3), "version: not 1 or later"},
      {changed("/generator", removed), "generator: missing"},
      {changed("/generator", 7), "generator: not a string"},
      {changed("/snv_sha256", std::string(63, 'a')), "snv_sha256: not 64 lowercase hex digits"},
      {changed("/snv_sha256", std::string(64, 'A')), "snv_sha256: not 64 lowercase hex digits"},
      {changed("/snv_sha256", std::string(63, 'a') + "g"),
       "snv_sha256: not 64 lowercase hex digits"},
      {changed("/sweeps", removed), "sweeps: missing"},
      {changed("/sweeps", Json::object()), "sweeps: not a list"},
      {changed("/sweeps", Json(std::vector<Json>(8, Json::array()))), "sweeps: more than 7"},
      {changed("/sweeps/1", 5), "sweeps[1]: not a list"},
      {long_sweep, "sweeps[1]: more than 1000 points"},
      {changed("/sweeps/0/1", 5), "sweeps[0][1]: not a point or null"},
      {changed("/sweeps/0/0/fnumber", removed), "sweeps[0][0].fnumber: missing"},
      {changed("/sweeps/0/0/fnumber", 1024), "sweeps[0][0].fnumber: not 0 to 1023"},
      {changed("/sweeps/0/0/fnumber", -1), "sweeps[0][0].fnumber: not 0 to 1023"},
      {changed("/sweeps/0/0/fnumber", 18446744073709551615u),
       "sweeps[0][0].fnumber: not 0 to 1023"},
      {changed("/sweeps/0/0/fnumber", 577.5), "sweeps[0][0].fnumber: not an integer"},
      {changed("/sweeps/0/2/block", 8), "sweeps[0][2].block: not 0 to 7"},
      {changed("/sweeps/0/0/block", nullptr), "sweeps[0][0].block: not an integer"},
      {changed("/sweeps/0/0/frequency_hz", "440"), "sweeps[0][0].frequency_hz: not a number"},
      {changed("/sweeps/0/0/frequency_hz", -1), "sweeps[0][0].frequency_hz: below 0"},
      {changed("/sweeps/0/0/has_values", 1), "sweeps[0][0].has_values: not true or false"},
      {changed("/sweeps/0/0/periods", -0.5), "sweeps[0][0].periods: below 0"},
      {changed("/sweeps/0/0/level_db", nullptr), "sweeps[0][0].level_db: not a number"},
      {changed("/sweeps/0/0/phase_deg", 180.5), "sweeps[0][0].phase_deg: not -180 to 180"},
      {changed("/sweeps/0/0/phase_deg", "0"), "sweeps[0][0].phase_deg: not a number or null"},
      {changed("/sweeps/0/0/harmonics_db", Json::array({1, 2, 3})),
       "sweeps[0][0].harmonics_db: not a list of 4"},
      {changed("/sweeps/0/0/harmonics_db", nullptr), "sweeps[0][0].harmonics_db: not a list of 4"},
      {changed("/sweeps/0/0/harmonics_db/3", true),
       "sweeps[0][0].harmonics_db: not a number or null"},
      {changed("/sweeps/0/0/thd_db", Json::array()), "sweeps[0][0].thd_db: not a number or null"},
      {changed("/sweeps/0/0/settled", removed), "sweeps[0][0].settled: missing"},
      {changed("/sweeps/2/1/noise_db", removed), "sweeps[2][1].noise_db: missing"},
      {changed("/reference", removed), "reference: missing"},
      {changed("/reference/1/block", 9), "reference[1].block: not 0 to 7"},
      {changed("/reference", Json(std::vector<std::nullptr_t>(1001, nullptr))),
       "reference: more than 1000 points"},
  };
  for (const auto& c : cases) {
    // The marker shows that the reason is really set by each refusal and not left over from the
    // case before.
    std::string why = "untouched";
    EXPECT_FALSE(base::parse_companion(c.text, &why)) << c.text.substr(0, 200);
    EXPECT_EQ(why, c.why) << c.text.substr(0, 200);
  }
}

// What a later minor change may add is passed over; the rest still read.
TEST(Companion, IgnoresKeysItDoesNotKnow) {
  // The reader is more lenient than the schema checker: unknown keys, at the top or within a
  // point, neither refuse the file nor alter what is read.
  Json j = Json::parse(base::companion_json(sample()));
  j["comment"] = {{"any", "thing"}};
  j["sweeps"][0][0]["sixth_harmonic_db"] = -80;
  std::string why;
  const auto back = base::parse_companion(j.dump(), &why);
  ASSERT_TRUE(back) << why;
  expect_same(sample(), *back);
}

// A companion the reader would refuse is never written.
TEST(Companion, FaultsAreThoseTheReaderRefuses) {
  // Applies one change to a fresh sample and returns the fault found, so the cases cannot affect
  // each other.
  const auto with = [](auto change) {
    Companion c = sample();
    change(c);
    return base::companion_fault(c);
  };
  // JSON has no form for NaN or infinity, and nlohmann writes them as null. In an optional field
  // that would read back as no value, with nothing to tell it was lost, so they have to be caught
  // before writing.
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  // The unchanged sample has no fault, so each fault below comes from its change.
  EXPECT_EQ(with([](Companion&) {}), "");
  EXPECT_EQ(with([&](Companion& c) { c.sweeps[0][0]->level_db = nan; }),
            "sweeps[0][0].level_db: not a finite number");
  // The four harmonics share one path: the message gives the field but not the index within it.
  EXPECT_EQ(with([&](Companion& c) { c.sweeps[2][0]->harmonics_db[1] = -inf; }),
            "sweeps[2][0].harmonics_db: not a finite number");
  EXPECT_EQ(with([&](Companion& c) { c.reference[1]->thdn_db = inf; }),
            "reference[1].thdn_db: not a finite number");
  EXPECT_EQ(with([](Companion& c) { c.sweeps[0][2]->fnumber = 1024; }),
            "sweeps[0][2].fnumber: not 0 to 1023");
  EXPECT_EQ(with([](Companion& c) { c.sweeps[0][2]->block = -1; }),
            "sweeps[0][2].block: not 0 to 7");
  EXPECT_EQ(with([](Companion& c) { c.sweeps.resize(8); }), "sweeps: more than 7");
  EXPECT_EQ(with([](Companion& c) { c.reference.resize(1001); }),
            "reference: more than 1000 points");
  EXPECT_EQ(with([](Companion& c) { c.snv_sha256.pop_back(); }),
            "snv_sha256: not 64 lowercase hex digits");
  // The writer's side accepts exactly version 1, so its message is shorter than the reader's,
  // which tells newer versions from invalid ones.
  EXPECT_EQ(with([](Companion& c) { c.version = 2; }), "version: not 1");
}

// The largest companion the store can have, at the longest numbers, is read
// well within the reader's limit.
TEST(Companion, TheLargestFitsTheReadersLimit) {
  // Each number takes 17 significant digits, and most add a sign and a three-digit exponent:
  // -1.2345678901234567e-300 is 24 characters. The values must still be acceptable, so frequency
  // and periods stay positive and the phase stays within -180 to 180.
  PointReading longest = reading(0);
  longest.fnumber = 1023;
  longest.frequency_hz = longest.periods = 1.2345678901234567e+300;
  longest.level_db = longest.gain_db = longest.noise_db = -1.2345678901234567e-300;
  longest.phase_deg = -179.12345678901234;
  longest.harmonics_db.fill(-1.2345678901234567e-300);
  longest.thd_db = longest.thdn_db = longest.stimulus_thd_db = -1.2345678901234567e-300;
  Companion c = sample();
  c.generator = std::string(1000, 'g');
  c.sweeps.assign(7, base::SweepReadings(1000, longest));
  c.reference.assign(1000, longest);
  const std::string text = base::companion_json(c);
  // Seven sweeps and the reference make 8000 points. Half of the 16 MiB limit is 8388608 bytes,
  // which allows about 1048 bytes a point; fields added to a point use up that room.
  EXPECT_LT(text.size(), base::kCompanionLimit / 2);
  EXPECT_TRUE(base::parse_companion(text));
}

// --- Files ---------------------------------------------------------------

TEST(Companion, LiesBesideItsMeasurementFile) {
  // A final .snv in any mix of cases is replaced by .json, and any other name has .json appended.
  // A name that is nothing but .snv counts as a name without an extension, and a .snv in a
  // directory's name is left alone.
  const struct {
    const char* snv;
    const char* json;
  } cases[] = {
      {"RUN1.SNV", "RUN1.json"},
      {"run1.snv", "run1.json"},
      {"dir/Run.Snv", "dir/Run.json"},
      {"/a.snv/b.snv", "/a.snv/b.json"},
      {"a.snv/b", "a.snv/b.json"},
      {"run1", "run1.json"},
      {"run1.txt", "run1.txt.json"},
      {"run1.snv.bak", "run1.snv.bak.json"},
      {".snv", ".snv.json"},
      {"dir/.snv", "dir/.snv.json"},
      {"", ".json"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::companion_path(c.snv), c.json) << c.snv;
}

// Gives each test a directory of its own with the paths of a measurement file and its companion.
// RUN1.SNV itself is never created here: the tests hand its bytes over directly.
class CompanionFile : public ::testing::Test {
 protected:
  CompanionFile() {
    // mkdtemp writes the chosen name over the six X's, so it needs a buffer it can change; data()
    // of a non-const string gives one.
    std::string name = (fs::temp_directory_path() / "sonovia-companion-XXXXXX").string();
    dir_ = mkdtemp(name.data());
    snv_ = dir_ + "/RUN1.SNV";
    json_ = dir_ + "/RUN1.json";
    // A read that blocks on a FIFO would hang the run: a SIGALRM ends it.
    alarm(60);
  }
  // Cancels the pending alarm, which belongs to the whole process and would otherwise end a later
  // test.
  ~CompanionFile() override {
    alarm(0);
    fs::remove_all(dir_);
  }

  // The stream is a temporary, so it is flushed and closed at the end of the statement, before a
  // read can follow. An existing file is truncated.
  void put(const std::string& text) const { std::ofstream(json_, std::ios::binary) << text; }

  // Reads RUN1's companion for `bytes`: what it says, and *out untouched on refusal.
  CompanionFault read(std::span<const unsigned char> bytes, std::string* why,
                      Companion* out = nullptr) const {
    // Also checks the contract of read_companion on each call: the result and the fault must
    // agree, and a refusal must leave the caller's companion as it was. As the fault starts at
    // kNone, a refusal that forgets to set it fails the first check.
    Companion got;
    got.generator = "untouched";
    CompanionFault fault = CompanionFault::kNone;
    const bool ok = base::read_companion(snv_, bytes, &got, why, &fault);
    EXPECT_EQ(ok, fault == CompanionFault::kNone);
    if (!ok) {
      EXPECT_EQ(got.generator, "untouched");
    }
    if (out) *out = got;
    return fault;
  }

  const std::vector<unsigned char> snv_bytes_ = std::vector<unsigned char>(7012, 0x1a);
  std::string dir_, snv_, json_;
};

TEST_F(CompanionFile, IsReadBackForTheBytesItWasWrittenWith) {
  Companion c = sample();
  // The sample's placeholder digest is replaced by that of the bytes handed to read(), without
  // which the companion would be found stale.
  c.snv_sha256 = base::sha256_hex(snv_bytes_);
  ASSERT_EQ(base::write_companion(snv_, c), "");
  std::string why;
  Companion back;
  ASSERT_EQ(read(snv_bytes_, &why, &back), CompanionFault::kNone) << why;
  expect_same(c, back);

  // Another save of RUN1.SNV: this companion is not its own.
  std::vector<unsigned char> other = snv_bytes_;
  // One bit flipped, the length unchanged, so the size of the measurement file cannot give the
  // difference away.
  other[100] ^= 1;
  EXPECT_EQ(read(other, &why), CompanionFault::kStale);
  EXPECT_EQ(why, json_ + ": stale (written with another RUN1.SNV)");
}

TEST_F(CompanionFile, TellsWhyItIsNotTaken) {
  std::string why;
  EXPECT_EQ(read(snv_bytes_, &why), CompanionFault::kMissing);
  EXPECT_EQ(why, json_ + ": no companion file");

  // The other required keys are missing too, yet the version is what gets reported: it is judged
  // before them, so a file from a newer program is named as such.
  put("{\"format\": \"sonovia companion\", \"version\": 2}");
  EXPECT_EQ(read(snv_bytes_, &why), CompanionFault::kBroken);
  EXPECT_EQ(why, json_ + ": not a companion file (version 2 is newer than this program reads (1))");

  // An empty file, as a save cut short by a full disk might leave.
  put("");
  EXPECT_EQ(read(snv_bytes_, &why), CompanionFault::kBroken);
  EXPECT_EQ(why, json_ + ": not a companion file (not JSON (at byte 1))");

  fs::remove(json_);
  // Opening a FIFO for reading normally blocks until a writer comes, so a reader that opens the
  // path in the plain way would hang here until the fixture's alarm.
  ASSERT_EQ(::mkfifo(json_.c_str(), 0644), 0);
  EXPECT_EQ(read(snv_bytes_, &why), CompanionFault::kUnreadable);
  EXPECT_EQ(why, json_ + ": not a regular file");

  fs::remove(json_);
  fs::create_directory(json_);
  EXPECT_EQ(read(snv_bytes_, &why), CompanionFault::kUnreadable);
  EXPECT_EQ(why, json_ + ": not a regular file");

  // Judged by its size before a byte is read: a sparse file holds no data.
  fs::remove(json_);
  const int fd = ::open(json_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // One byte over the limit. The refusal is kUnreadable and not kBroken, though the zeros would
  // not parse as JSON either: the content is never judged.
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(base::kCompanionLimit + 1)), 0);
  ::close(fd);
  EXPECT_EQ(read(snv_bytes_, &why), CompanionFault::kUnreadable);
  EXPECT_EQ(why, json_ + ": larger than 16 MiB");
}

TEST_F(CompanionFile, SaysWhyItCannotBeWritten) {
  Companion c = sample();
  // A directory in the file's place makes the write fail. Only the start of the message is held
  // fixed, and it must stay on one line; the directory must still be there afterwards.
  fs::create_directory(json_);
  const std::string error = base::write_companion(snv_, c);
  EXPECT_TRUE(error.starts_with(json_ + ": ")) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(json_));

  fs::remove(json_);
  // The fault is found before a file appears: the message carries the reason from companion_fault,
  // and no companion is left on disk.
  c.sweeps[0][0]->gain_db = std::nan("");
  EXPECT_EQ(base::write_companion(snv_, c),
            json_ + ": not written (sweeps[0][0].gain_db: not a finite number)");
  EXPECT_FALSE(fs::exists(json_));

  // The parent directory does not exist; the write reports an error that begins with the path of
  // the companion, not that of the .SNV it was given.
  EXPECT_TRUE(base::write_companion(dir_ + "/none/RUN1.SNV", sample())
                  .starts_with(dir_ + "/none/RUN1.json: "));
}

}  // namespace
