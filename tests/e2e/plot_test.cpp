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

#include "base/rgb_png.h"
#include "e2e/run.h"
#include "plot_reading.h"
#include "report/plot.h"
#include "xml_reader.h"

namespace {

// Three sweeps of 999 F-numbers from 24 at x4 (72.8 Hz to 3101 Hz): the
// first at level 191 (-6.09 dB) but full scale at F-number 600, the second
// at 160, the third at 140 with no signal at points 400 to 409.
std::string file_bytes() {
  std::string b(7012, '\0');
  const unsigned char header[] = {0x00, 0x1A, 3, 0, 0xE7, 3, 4, 0, 0xFE, 3, 24, 0};
  std::copy(std::begin(header), std::end(header), b.begin());
  for (int p = 0; p < 999; ++p) {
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

base::RgbImage decode(const std::string& bytes) {
  base::RgbImage image;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  EXPECT_EQ(base::decode_rgb_png({data, bytes.size()}, &image), "");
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
      const base::RgbImage image = decode(made);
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
    const base::RgbImage png = decode(with({"--export-png", "m.snv"}));
    ASSERT_EQ(png.width, 1600);
    const plot_reading::Axes axes = plot_reading::axes_of(*svg);
    ASSERT_EQ(csv.db.size(), 3u);
    for (int s = 0; s < 3; ++s) {
      const report::PlotColour want = report::sweep_colour(s + 1);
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
  ASSERT_EQ(plain.hz.size(), 999u);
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

// The frame of the plotting area, as the SVG draws it.
struct Frame {
  double left = 0, right = 0, top = 0, bottom = 0;
};

Frame frame_of(const xml::Element& svg) {
  Frame f;
  const auto frames = svg.with_class("frame");
  EXPECT_EQ(frames.size(), 1u);
  if (frames.empty()) return f;
  const auto points = plot_reading::runs(frames[0]->attribute("d"))[0];
  f.left = f.right = points[0].x;
  f.top = f.bottom = points[0].y;
  for (const auto& p : points) {
    f.left = std::min(f.left, p.x);
    f.right = std::max(f.right, p.x);
    f.top = std::min(f.top, p.y);
    f.bottom = std::max(f.bottom, p.y);
  }
  return f;
}

bool is(const base::RgbImage& image, int x, int y, report::PlotColour c) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return false;
  const std::uint8_t* p = image.at(x, y);
  return p[0] == c.r && p[1] == c.g && p[2] == c.b;
}

constexpr report::PlotColour kTitleColour{0xFF, 0xFF, 0xFF}, kTextColour{0xDD, 0xDD, 0xDD};

// A file's name is the plot's title whatever its bytes: the SVG is XML, its
// title U+FFFD for each stretch that is not UTF-8 and for each control
// character, valid UTF-8 as it is; the PNG keeps such a title as UTF-8 in
// an iTXt chunk, plain ASCII in tEXt.
TEST(Plots, TheTitleIsWellFormedTextWhateverTheFilesNameHolds) {
  e2e::TempDir dir;
  const std::string r = "\xEF\xBF\xBD";
  const std::string utf8 =
      "gr\xC3\xBC\xC3\x9F"
      "e-\xE2\x82\xAC.snv";
  struct Case {
    std::string name, title;
  } cases[] = {
      {"latin1-\xE4\xF6.snv", "latin1-" + r + r + ".snv"},
      {"ctl\x01.snv", "ctl" + r + ".snv"},
      {"tab\tand\x7F.snv", "tab" + r + "and" + r + ".snv"},
      {"cut-\xE2\x82.snv", "cut-" + r + ".snv"},
      {"c1-\xC2\x85.snv", "c1-" + r + ".snv"},
      {utf8, utf8},
      {"plain.snv", "plain.snv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    dir.write(c.name, file_bytes());
    const auto svg_run = e2e::run({"--export-svg", c.name}, in(dir));
    EXPECT_EQ(svg_run.status, 0) << svg_run.err;
    EXPECT_EQ(svg_run.err, "");
    const auto svg = parse_svg(svg_run.out);
    ASSERT_TRUE(svg);
    const auto titles = svg->find([](const xml::Element& e) { return e.name == "title"; });
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0]->text, c.title);
    ASSERT_EQ(svg->with_class("title").size(), 1u);
    EXPECT_EQ(svg->with_class("title")[0]->text, c.title);

    const auto png_run = e2e::run({"--export-png", c.name}, in(dir));
    EXPECT_EQ(png_run.status, 0) << png_run.err;
    EXPECT_EQ(png_run.err, "");
    decode(png_run.out);
    const bool ascii = c.title == "plain.snv";
    const std::string chunk = ascii ? "tEXtTitle" + std::string(1, '\0') + c.title
                                    : "iTXtTitle" + std::string(5, '\0') + c.title;
    EXPECT_NE(png_run.out.find(chunk), std::string::npos);
  }
}

// A name of 200 characters is shortened in its middle with an ellipsis,
// its start and its extension kept, and stays within the picture: the
// SVG's title and the PNG's strokes alike.
TEST(Plots, ALongNameIsShortenedWithinThePicture) {
  e2e::TempDir dir;
  const std::string name = std::string(96, 'a') + std::string(100, 'b') + ".snv";
  ASSERT_EQ(name.size(), 200u);
  dir.write(name, file_bytes());
  const auto svg = parse_svg(e2e::run({"--export-svg", name}, in(dir)).out);
  ASSERT_TRUE(svg);
  EXPECT_EQ(svg->find([](const xml::Element& e) { return e.name == "title"; })[0]->text, name)
      << "the document's title is the whole name";
  const xml::Element& title = *svg->with_class("title")[0];
  EXPECT_TRUE(title.text.starts_with("aaaa")) << title.text;
  EXPECT_TRUE(title.text.ends_with("bbbb.snv")) << title.text;
  EXPECT_NE(title.text.find("\xE2\x80\xA6"), std::string::npos) << title.text;
  const double half =
      report::plot_text_width(title.text, std::stod(title.attribute("font-size"))) / 2;
  const double x = std::stod(title.attribute("x"));
  EXPECT_GE(x - half, 0.0);
  EXPECT_LE(x + half, 800.0);

  // The PNG's title, white strokes above the plot, leaves its edges clear.
  const base::RgbImage png = decode(e2e::run({"--export-png", name}, in(dir)).out);
  ASSERT_EQ(png.width, 1600);
  int strokes = 0, at_edges = 0;
  for (int y = 0; y < 2 * 36; ++y)
    for (int x = 0; x < png.width; ++x)
      if (is(png, x, y, kTitleColour)) {
        ++strokes;
        at_edges += x < 8 || x >= png.width - 8;
      }
  EXPECT_GT(strokes, 1000);
  EXPECT_EQ(at_edges, 0);
}

// A legend of short names stands beside the plot; a long label puts it
// below the plot, which keeps the picture's width, in the SVG and the PNG.
TEST(Plots, ALongLabelPutsTheLegendBelowThePlotNotBesideIt) {
  e2e::TempDir dir;
  dir.write("m.snv", file_bytes());
  const std::string label = "Left woofer, 1 m, gated at 12 ms";
  ASSERT_EQ(label.size(), 32u);
  const auto beside = parse_svg(e2e::run({"--export-svg", "m.snv"}, in(dir)).out);
  const auto below =
      parse_svg(e2e::run({"--export-svg", "m.snv", "--label", "1=" + label}, in(dir)).out);
  ASSERT_TRUE(beside && below);
  const Frame fb = frame_of(*beside), fl = frame_of(*below);
  for (const auto* t : beside->with_class("legend"))
    EXPECT_GT(std::stod(t->attribute("x")), fb.right);
  EXPECT_GE(fl.right - fl.left, fb.right - fb.left);
  EXPECT_GE(fl.right - fl.left, 0.85 * 800);
  std::vector<std::string> names;
  for (const auto* t : below->with_class("legend")) {
    names.push_back(t->text);
    const double x = std::stod(t->attribute("x")), y = std::stod(t->attribute("y"));
    EXPECT_GT(y, fl.bottom + 42) << t->text << ": below the frequency axis's unit";
    EXPECT_LE(y, 500.0) << t->text;
    EXPECT_GE(x, fl.left) << t->text;
    EXPECT_LE(x + report::plot_text_width(t->text, 12), fl.right) << t->text;
  }
  EXPECT_EQ(names, (std::vector<std::string>{label, "Sweep 2", "Sweep 3"}));

  // In the PNG the legend's names are below the frame, none right of it
  // (where only the last frequency label reaches, below the frame).
  const base::RgbImage png =
      decode(e2e::run({"--export-png", "m.snv", "--label", "1=" + label}, in(dir)).out);
  ASSERT_EQ(png.width, 1600);
  int right = 0, under = 0;
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x)
      if (is(png, x, y, kTextColour)) {
        right += x > 2 * fl.right + 4 && y < 2 * fl.bottom;
        under += y > 2 * (fl.bottom + 42);
      }
  EXPECT_EQ(right, 0);
  EXPECT_GT(under, 200);
}

// Sweep 1 reaches 0 dB, full scale, at one point: the level axis's top is
// 0 dB and that point lies on the frame's top edge, with or without a mask
// whose upper line runs at 0 dB too.
TEST(Plots, DataThatTopsOutAtFullScaleHasTheLevelAxisTopThere) {
  e2e::TempDir dir;
  dir.write("m.snv", file_bytes());
  dir.write("mask.txt", "upper 50 0\nupper 4000 0\nlower 50 -30\nlower 4000 -30\n");
  for (const bool masked : {false, true}) {
    SCOPED_TRACE(masked ? "with the mask" : "without");
    std::vector<std::string> extra;
    if (masked) extra = {"--limits", "mask.txt"};
    auto with = [&](std::vector<std::string> args) {
      args.insert(args.end(), extra.begin(), extra.end());
      return e2e::run(args, in(dir)).out;
    };
    const auto svg = parse_svg(with({"--export-svg", "m.snv"}));
    ASSERT_TRUE(svg);
    const auto ticks = svg->with_class("tick db");
    ASSERT_GE(ticks.size(), 2u);
    EXPECT_EQ(ticks.back()->text, "0");
    const Frame f = frame_of(*svg);
    const auto levels = svg->with_class("grid db");
    EXPECT_EQ(plot_reading::runs(levels.back()->attribute("d"))[0][0].y, f.top);

    const plot_reading::Axes axes = plot_reading::axes_of(*svg);
    const base::RgbImage png = decode(with({"--export-png", "m.snv"}));
    ASSERT_EQ(png.width, 1600);
    const int x = static_cast<int>(axes.x_of(1820.65) * 2);
    bool found = false;
    for (int dy = -2; dy <= 2 && !found; ++dy)
      for (int dx = -2; dx <= 2 && !found; ++dx)
        found = is(png, x + dx, static_cast<int>(f.top * 2) + dy, report::sweep_colour(1));
    EXPECT_TRUE(found) << "sweep 1's full-scale point on the frame's top";
  }
}

// --check judges a point above the upper limit (or below the lower) by any
// amount as outside, and words it so, with the decimals that show how far;
// a point on a limit passes. Sweep 2 lies flat at 20 log10(32 / 127) dB.
TEST(Check, APointJustOutsideALimitFailsAndReadsAsOutside) {
  e2e::TempDir dir;
  dir.write("m.snv", file_bytes());
  const double level = 20 * std::log10(32.0 / 127.0);
  auto mask = [&](const char* kind, double by) {
    char text[128];
    std::snprintf(text, sizeof text, "%s 50 %.17g\n%s 4000 %.17g\n", kind, level + by, kind,
                  level + by);
    return std::string(text);
  };
  const std::string head = "sweep 2: ";
  struct Case {
    const char* kind;
    double by;  // where the limit lies from the sweep
    int status;
    std::string out;
  } cases[] = {
      {"upper", -0.0049, 1,
       "fail at 72.83 Hz: -11.9731 dB, 0.0049 dB above the upper limit; 999 points outside"},
      {"upper", -0.0051, 1,
       "fail at 72.83 Hz: -11.97 dB, 0.01 dB above the upper limit; 999 points outside"},
      {"upper", 0.0049, 0,
       "pass, closest at 72.83 Hz: -11.9731 dB, 0.0049 dB under the upper limit"},
      {"upper", 0, 0, "pass, closest at 72.83 Hz: -11.97 dB, at the upper limit"},
      {"lower", 0.0049, 1,
       "fail at 72.83 Hz: -11.9731 dB, 0.0049 dB below the lower limit; 999 points outside"},
      {"lower", 0, 0, "pass, closest at 72.83 Hz: -11.97 dB, at the lower limit"},
      {"lower", -0.02, 0, "pass, closest at 72.83 Hz: -11.97 dB, 0.02 dB over the lower limit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.by));
    dir.write("mask.txt", mask(c.kind, c.by));
    const auto r = e2e::run({"--check", "m.snv", "--limits", "mask.txt", "--sweep", "2"}, in(dir));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, head + c.out + "\n");
  }
}

// A step, two points at one frequency, makes the line vertical there:
// sweep 1's full-scale point sounds 1820.654296875 Hz, and a step up from
// -3 to 0 dB just below it lets it pass, at it or just above it does not
// (at the step the stricter level holds); a step down at it fails it too.
// The plot draws the step as a vertical line.
TEST(Check, AStepInAMaskIsVerticalAndItsFrequencyTakesTheStricterLevel) {
  e2e::TempDir dir;
  dir.write("m.snv", file_bytes());
  auto step = [](const char* at, const char* before, const char* after) {
    return std::string("upper 50 ") + before + "\nupper " + at + " " + before + "\nupper " + at +
           " " + after + "\nupper 4000 " + after + "\n";
  };
  const std::string fail =
      "sweep 1: fail at 1820.65 Hz: 0.00 dB, 3.00 dB above the upper limit; 1 point outside\n";
  struct Case {
    std::string mask;
    int status;
    std::string out;  // the whole of it, or its start when it ends in "..."
  } cases[] = {
      {step("1820.65", "-3", "0"), 0,
       "sweep 1: pass, closest at 1820.65 Hz: 0.00 dB, at the upper limit\n"},
      {step("1820.654296875", "-3", "0"), 1, fail},
      {step("1820.66", "-3", "0"), 1, fail},
      {step("1820.654296875", "0", "-3"), 1,
       "sweep 1: fail at 1820.65 Hz: 0.00 dB, 3.00 dB above the upper limit; 1 point outside\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    dir.write("mask.txt", c.mask);
    const auto r = e2e::run({"--check", "m.snv", "--limits", "mask.txt", "--sweep", "1"}, in(dir));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out);
  }

  dir.write("mask.txt", step("1000", "-3", "0"));
  const auto svg =
      parse_svg(e2e::run({"--export-svg", "m.snv", "--limits", "mask.txt"}, in(dir)).out);
  ASSERT_TRUE(svg);
  const plot_reading::Axes axes = plot_reading::axes_of(*svg);
  const auto lines = svg->with_class("limit upper");
  ASSERT_EQ(lines.size(), 1u);
  const auto run = plot_reading::runs(lines[0]->attribute("d"))[0];
  ASSERT_EQ(run.size(), 4u);
  EXPECT_EQ(run[1].x, run[2].x);
  EXPECT_NEAR(run[1].x, axes.x_of(1000), 1.0);
  EXPECT_NEAR(run[1].y, axes.y_of(-3), 1.0);
  EXPECT_NEAR(run[2].y, axes.y_of(0), 1.0);
}

}  // namespace
