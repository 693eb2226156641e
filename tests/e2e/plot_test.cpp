// The plots and the mask check as their user runs them: the real program
// writing a measurement file as SVG or PNG (to standard output, or whole to
// the file of -o), smoothing and limit lines reaching the plots and the
// exports, --check's verdicts and exit status, and the inputs it refuses.
// The plots are read back as a reader would: the SVG as XML, its axes from
// its grid lines and labels; the PNG decoded, each sweep's colour where the
// program's own CSV puts its dB.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/plot.h"
#include "e2e/run.h"
#include "host/rgb_png.h"
#include "plot_reading.h"
#include "xml_reader.h"

namespace {

// Three sweeps of 1000 F-numbers from 24 at x4 (72.8 Hz to 3104 Hz): the
// first at level 191 (-6.09 dB) but full scale at F-number 600, the second
// at 160, the third at 140 with no signal at points 400 to 409.
std::string file_bytes() {
  std::string b(7012, '\0');
  const unsigned char header[] = {0x00, 0x1A, 3, 0, 0xE8, 3, 4, 0, 0xFF, 3, 24, 0};
  std::copy(std::begin(header), std::end(header), b.begin());
  for (int p = 0; p < 1000; ++p) {
    b[12 + 7 * p] = static_cast<char>(p + 24 == 600 ? 255 : 191);
    b[12 + 7 * p + 1] = static_cast<char>(160);
    b[12 + 7 * p + 2] = static_cast<char>(p >= 400 && p < 410 ? 128 : 140);
  }
  return b;
}

e2e::RunOptions in(const e2e::TempDir& dir) {
  e2e::RunOptions o;
  o.dir = dir.path();
  o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
  o.set_env = {{"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "disk"}};
  return o;
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::unique_ptr<xml::Element> parse_svg(const std::string& text) {
  xml::Reader reader(text);
  auto root = reader.read();
  EXPECT_TRUE(root) << reader.error();
  return root;
}

host::RgbImage decode(const std::string& bytes) {
  host::RgbImage image;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  EXPECT_EQ(host::decode_rgb_png({data, bytes.size()}, &image), "");
  return image;
}

// The program's CSV: a row a point, the frequency and each sweep's dB (NaN
// where empty).
struct Csv {
  std::vector<double> hz;
  std::vector<std::vector<double>> db;
};

Csv csv_of(const std::string& text) {
  Csv out;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::vector<std::string> cells;
    std::stringstream fields(line);
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    if (line.back() == ',') cells.emplace_back();
    // The frequency that sounded, the graph's, then a level and dB a sweep.
    out.hz.push_back(std::stod(cells[0]));
    const std::size_t sweeps = (cells.size() - 2) / 2;
    out.db.resize(sweeps);
    for (std::size_t s = 0; s < sweeps; ++s)
      out.db[s].push_back(cells[3 + 2 * s].empty() ? NAN : std::stod(cells[3 + 2 * s]));
  }
  return out;
}

TEST(Plots, GoToStandardOutputOrWholeToTheFileOfO) {
  e2e::TempDir dir;
  dir.write("m.snv", file_bytes());
  struct Case {
    std::vector<std::string> args;
    const char* file;  // the -o file, or null for standard output
    const char* kind;
  } cases[] = {
      {{"--export-svg", "m.snv"}, nullptr, "svg"},
      {{"--export-png", "m.snv"}, nullptr, "png"},
      {{"--export-svg", "m.snv", "-o", "out.svg"}, "out.svg", "svg"},
      {{"-o", "out.png", "--export-png", "m.snv"}, "out.png", "png"},
      {{"--export-csv", "m.snv", "-o", "out.csv"}, "out.csv", "csv"},
  };
  const std::string csv = e2e::run({"--export-csv", "m.snv"}, in(dir)).out;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.file ? std::string(" -o ") + c.file : std::string()));
    const auto r = e2e::run(c.args, in(dir));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    if (c.file) {
      EXPECT_EQ(r.out, "");
    }
    const std::string made = c.file ? read_file(dir.file(c.file)) : r.out;
    if (std::string(c.kind) == "svg") {
      const auto svg = parse_svg(made);
      ASSERT_TRUE(svg);
      EXPECT_EQ(svg->with_class("sweep").size(), 3u);
    } else if (std::string(c.kind) == "png") {
      const host::RgbImage image = decode(made);
      EXPECT_EQ(image.width, 1600);
      EXPECT_EQ(image.height, 1000);
    } else {
      EXPECT_EQ(made, csv);
    }
  }
}

// The CSV's dB, placed by the SVG's axes, doubled for the PNG's 2 px a
// unit: there each sweep shows in its colour.
TEST(Plots, ThePngShowsEachSweepWhereItsDbAndTheSvgsAxesSay) {
  e2e::TempDir dir;
  dir.write("m.snv", file_bytes());
  for (const std::string smooth : {"", "1/3"}) {
    SCOPED_TRACE("smoothing " + smooth);
    std::vector<std::string> extra;
    if (!smooth.empty()) extra = {"--smooth", smooth};
    auto with = [&](std::vector<std::string> args) {
      args.insert(args.end(), extra.begin(), extra.end());
      const auto r = e2e::run(args, in(dir));
      EXPECT_EQ(r.status, 0) << r.err;
      return r.out;
    };
    const Csv csv = csv_of(with({"--export-csv", "m.snv"}));
    const auto svg = parse_svg(with({"--export-svg", "m.snv"}));
    ASSERT_TRUE(svg);
    const host::RgbImage png = decode(with({"--export-png", "m.snv"}));
    ASSERT_EQ(png.width, 1600);
    const plot_reading::Axes axes = plot_reading::axes_of(*svg);
    ASSERT_EQ(csv.db.size(), 3u);
    for (int s = 0; s < 3; ++s) {
      const app::PlotColour want = app::sweep_colour(s + 1);
      // The PNG's colours are those the SVG gives its sweeps.
      char hex[8];
      std::snprintf(hex, sizeof hex, "#%02x%02x%02x", want.r, want.g, want.b);
      EXPECT_EQ(svg->with_class("sweep")[s]->attribute("stroke"), hex);
      int seen = 0, looked = 0;
      for (std::size_t i = 3; i < csv.hz.size(); i += 37) {
        if (std::isnan(csv.db[s][i])) continue;
        ++looked;
        const double x = axes.x_of(csv.hz[i]) * 2, y = axes.y_of(csv.db[s][i]) * 2;
        // Within a pixel of the spot: the SVG's grid lines lie on half units.
        bool found = false;
        for (int dy = -2; dy <= 2 && !found; ++dy)
          for (int dx = -2; dx <= 2 && !found; ++dx) {
            const std::uint8_t* p = png.at(static_cast<int>(x) + dx, static_cast<int>(y) + dy);
            found = p[0] == want.r && p[1] == want.g && p[2] == want.b;
          }
        seen += found;
      }
      EXPECT_EQ(seen, looked) << "sweep " << s + 1;
      EXPECT_GT(looked, 20);
    }
  }
}

TEST(Plots, SmoothingAndLimitsReachThePlotsAndTheExports) {
  e2e::TempDir dir;
  dir.write("m.snv", file_bytes());
  dir.write("mask.txt",
            "# within 3 dB of -6\nupper 100 -3\nupper 3000 -3\nlower 100 -9\nlower 3000 -9\n");
  const Csv plain = csv_of(e2e::run({"--export-csv", "m.snv"}, in(dir)).out);
  const Csv smoothed = csv_of(e2e::run({"--export-csv", "m.snv", "--smooth", "1/3"}, in(dir)).out);
  ASSERT_EQ(plain.hz.size(), 1000u);
  ASSERT_EQ(smoothed.hz, plain.hz);
  // F-number 600's third octave holds F-numbers 535 to 673: 139 points,
  // one of them at full scale.
  const double flat = std::pow((191 - 128) / 127.0, 2);
  char peak[16];
  std::snprintf(peak, sizeof peak, "%.2f", 10 * std::log10((138 * flat + 1) / 139));
  char at[16];
  std::snprintf(at, sizeof at, "%.2f", smoothed.db[0][576]);
  EXPECT_EQ(std::string(at), peak);
  EXPECT_EQ(plain.db[0][576], 0.0);
  EXPECT_EQ(smoothed.db[1], plain.db[1]) << "a flat sweep stays as it is";

  const auto r = e2e::run({"--export-frd", "m.snv", "--smooth", "1/3"}, in(dir));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(std::string(" ") + peak + " 0\n"), std::string::npos);

  const auto svg = parse_svg(e2e::run({"--export-svg", "m.snv", "--limits", "mask.txt", "--label",
                                       "2=Woofer", "--smooth", "1/6"},
                                      in(dir))
                                 .out);
  ASSERT_TRUE(svg);
  EXPECT_EQ(svg->with_class("limit upper").size(), 1u);
  EXPECT_EQ(svg->with_class("limit lower").size(), 1u);
  std::vector<std::string> legend;
  for (const auto* t : svg->with_class("legend")) legend.push_back(t->text);
  EXPECT_EQ(legend, (std::vector<std::string>{"Sweep 1", "Woofer", "Sweep 3", "upper limit",
                                              "lower limit"}));
  EXPECT_NE(svg->with_class("subtitle")[0]->text.find("smoothed over 1/6 octave"),
            std::string::npos);
}

TEST(Check, VerdictsAndStatus) {
  e2e::TempDir dir;
  dir.write("m.snv", file_bytes());
  // Sweep 1 sits at -6.09 dB but for its one point at 0 dB; sweep 2 at
  // -11.97, sweep 3 at -20.49 with no signal at ten points.
  dir.write("wide.txt", "upper 50 0\nupper 4000 0\nlower 50 -20\nlower 4000 -20\n");
  dir.write("tight.txt", "upper 50 -3 # one point of sweep 1 above\nupper 4000 -3\n");
  dir.write("sweep3.txt", "lower 50 -21\nlower 4000 -21\n");
  const std::string first =
      "sweep 1: fail at 1820.65 Hz: 0.00 dB, 3.00 dB above the upper limit; "
      "1 point outside\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // the whole of it, or its start when it ends in "..."
  } cases[] = {
      {{"--check", "m.snv", "--limits", "wide.txt"}, 1, "sweep 1: pass, closest at ..."},
      {{"--check", "m.snv", "--limits", "wide.txt", "--sweep", "2"},
       0,
       "sweep 2: pass, closest at 72.83 Hz: -11.97 dB, 8.03 dB over the lower limit\n"},
      {{"--check", "m.snv", "--limits", "tight.txt", "--sweep", "1"}, 1, first},
      {{"--check", "m.snv", "--limits", "sweep3.txt", "--sweep", "3"},
       1,
       "sweep 3: fail at 1286.60 Hz: no signal, below the lower limit; 10 points outside\n"},
      {{"--check", "m.snv", "--limits", "sweep3.txt", "--sweep", "2"}, 0, "sweep 2: pass, ..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[3] + (c.args.size() > 4 ? " sweep " + c.args[5] : ""));
    const auto r = e2e::run(c.args, in(dir));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, "");
    if (c.out.ends_with("..."))
      EXPECT_EQ(r.out.find(c.out.substr(0, c.out.size() - 3)), 0u) << r.out;
    else
      EXPECT_EQ(r.out, c.out);
  }
  // Every sweep gets its line; the one that fails makes the status.
  const auto all = e2e::run({"--check", "m.snv", "--limits", "tight.txt"}, in(dir));
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 3) << all.out;
  EXPECT_EQ(all.out.find(first), 0u) << all.out;
}

// A file it cannot use is one line; an option's error is one line followed
// by the usage, as for every option.
void expect_refused(const e2e::RunResult& r, int status, const std::string& says, bool option) {
  EXPECT_EQ(r.status, status) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.find("sonovia: "), 0u) << r.err;
  const std::string first = r.err.substr(0, r.err.find('\n'));
  EXPECT_NE(first.find(says), std::string::npos) << r.err;
  if (option)
    EXPECT_EQ(r.err.substr(first.size() + 1).find("usage: sonovia"), 0u) << r.err;
  else
    EXPECT_EQ(r.err, first + "\n");
}

TEST(Plots, InputsItCannotUseWriteNothing) {
  e2e::TempDir dir;
  dir.write("m.snv", file_bytes());
  dir.write("short.snv", file_bytes().substr(0, 7000));
  dir.write("bad.txt", "upper 100 0\nupper 50 1\n");
  dir.write("cal.txt", "100 1\nabc\n");
  dir.write("mask.txt", "upper 100 0\nupper 200 0\n");
  dir.write("kept.png", "the old picture");
  constexpr bool kOption = true;
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
    bool option = false;
  } cases[] = {
      {{"--export-png", "short.snv", "-o", "kept.png"}, 1, "short.snv: not a measurement file"},
      {{"--export-svg", "none.snv", "-o", "kept.png"}, 1, "none.snv"},
      {{"--export-png", "m.snv", "--limits", "bad.txt", "-o", "kept.png"}, 1, "bad.txt: line 2:"},
      {{"--export-svg", "m.snv", "--limits", "none.txt", "-o", "kept.png"}, 1, "none.txt"},
      {{"--export-png", "m.snv", "--mic-cal", "cal.txt", "-o", "kept.png"}, 1, "cal.txt: line 2:"},
      {{"--export-png", "m.snv", "-o", "no/such/folder.png"}, 1, "no/such/folder.png"},
      {{"--check", "m.snv", "--limits", "bad.txt"}, 2, "bad.txt: line 2:"},
      {{"--check", "short.snv", "--limits", "mask.txt"}, 2, "short.snv: not a measurement file"},
      {{"--check", "m.snv", "--limits", "mask.txt", "--sweep", "4"}, 2, "no sweep 4 (it holds 3)"},
      {{"--export-png", "m.snv", "--smooth", "1/5", "-o", "kept.png"},
       2,
       "--smooth takes",
       kOption},
      {{"--export-png", "m.snv", "--smooth", "3", "-o", "kept.png"}, 2, "--smooth takes", kOption},
      {{"--export-svg", "m.snv", "--label", "8=x", "-o", "kept.png"}, 2, "--label takes", kOption},
      {{"--export-svg", "m.snv", "--label", "1=", "-o", "kept.png"}, 2, "--label takes", kOption},
      {{"--export-svg", "m.snv", "--label", "1=a", "--label", "1=b"},
       2,
       "--label 1 given twice",
       kOption},
      {{"--export-csv", "m.snv", "--label", "1=a"}, 2, "--label goes with", kOption},
      {{"--export-csv", "m.snv", "--limits", "mask.txt"}, 2, "--limits goes with", kOption},
      {{"--check", "m.snv"}, 2, "--check needs --limits", kOption},
      {{"--check", "m.snv", "--limits", "mask.txt", "-o", "kept.png"},
       2,
       "-o goes with an export",
       kOption},
      {{"--export-svg", "m.snv", "-o", "m.snv"}, 2, "would write over it", kOption},
      {{"--export-svg", "m.snv", "--limits", "mask.txt", "-o", "./mask.txt"},
       2,
       "would write over",
       kOption},
      {{"--export-svg", "m.snv", "--export-png", "m.snv"}, 2, "one export at a time", kOption},
      {{"--smooth", "1/3"}, 2, "--smooth goes with", kOption},
      {{"--export-svg", "m.snv", "-o"}, 2, "-o needs a value", kOption},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    expect_refused(e2e::run(c.args, in(dir)), c.status, c.says, c.option);
    EXPECT_EQ(read_file(dir.file("kept.png")), "the old picture");
    EXPECT_EQ(read_file(dir.file("m.snv")), file_bytes());
    EXPECT_FALSE(exists(dir.file("none.snv")));
  }
}

}  // namespace
