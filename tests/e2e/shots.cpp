/*
 * Judges screenshots pixel by pixel and reports a mismatch as text, where an empty string means a
 * match. Checks on a whole screen go through the first differences(), which asks a function for
 * the expected colour at each point; that function may read another shot, shift a moved frame or
 * look at a freshly drawn screen. ScriptRun supplies the shots, running the script in its
 * constructor and loading pictures on request.
 */
#include "e2e/shots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "pc/display/graphics.h"
#include "pc/machine/machine.h"

namespace e2e {

// Pixels lie row by row. The bounds check covers only the whole index, so x must be below the
// width: a larger one reads from a following row.
int pixel(const pc::ComposedFrame& f, int x, int y) {
  return f.indices.at(static_cast<std::size_t>(y) * f.width + x);
}

int hatch(int x, int y) {
  static constexpr unsigned char kRows[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
  return (kRows[y % 8] & (0x80 >> (x % 8))) ? kCyan : kBlack;
}

std::string differences(const pc::ComposedFrame& shot,
                        const std::function<int(int, int)>& expected) {
  // Checked first, so that `expected` is only ever asked about points on the screen.
  if (shot.width != pc::Screen::kWidth || shot.height != pc::Screen::kHeight)
    return "the shot is " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
  int count = 0;
  std::string first;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const int got = pixel(shot, x, y), want = expected(x, y);
      if (got == want) continue;
      if (count++ == 0)
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(got) +
                ", not " + std::to_string(want);
    }
  }
  return count == 0 ? "" : std::to_string(count) + " pixels differ, the first " + first;
}

std::string differences(const pc::ComposedFrame& shot, const pc::ComposedFrame& expected,
                        Rect except) {
  if (expected.width != shot.width || expected.height != shot.height)
    return "the shots differ in size";
  // An excepted pixel is compared with itself and so cannot differ.
  return differences(shot, [&](int x, int y) {
    return except.contains(x, y) ? pixel(shot, x, y) : pixel(expected, x, y);
  });
}

std::function<int(int, int)> moved(const pc::ComposedFrame& before, Rect from, Rect to,
                                   std::function<int(int, int)> beneath) {
  // `before` is held by reference and must outlive the returned function. Where the rectangles
  // overlap, `to` wins: with from.x = 100 and to.x = 130, the pixel at x = 135 comes from x = 105
  // of `before`.
  return [&before, from, to, beneath = std::move(beneath)](int x, int y) {
    if (to.contains(x, y)) return pixel(before, x - to.x + from.x, y - to.y + from.y);
    if (from.contains(x, y)) return beneath(x, y);
    return pixel(before, x, y);
  };
}

std::string graphics_text(const pc::ComposedFrame& f, int x, int y, int count, int fg) {
  return read_glyphs(f, x, y, count, fg, 8);
}

std::string frame_shown(const pc::ComposedFrame& f, Rect r, const std::string& title) {
  auto at = [](int x, int y) {
    return " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
  };
  // The edges, short of the grip in the bottom-right corner.
  for (int x = r.x; x < r.x + r.dx; ++x) {
    if (pixel(f, x, r.y) != kWhite) return "no white top edge" + at(x, r.y);
    // With dx = 100 the last black pixel tested is at r.x + 90, just short of the grip's first
    // column at r.x + 91.
    if (x < r.x + r.dx - 10 && pixel(f, x + 1, r.y + r.dy) != kBlack)
      return "no black bottom edge" + at(x + 1, r.y + r.dy);
  }
  for (int y = r.y; y < r.y + r.dy; ++y) {
    if (pixel(f, r.x, y) != kWhite) return "no white left edge" + at(r.x, y);
    if (y < r.y + r.dy - 10 && pixel(f, r.x + r.dx, y + 1) != kBlack)
      return "no black right edge" + at(r.x + r.dx, y + 1);
  }
  // The grip: a white step from (dx - 9, dy) up to (dx, dy - 9).
  const int gx = r.x + r.dx, gy = r.y + r.dy;
  for (int i = 0; i <= 5; ++i) {
    // The outer two strokes are five pixels long and the inner two six, so min() holds the outer
    // ones at their last pixel; the top stroke would otherwise run past the frame's right edge.
    const int step[4][2] = {{gx - 9, gy - std::min(i, 4)},
                            {gx - 9 + i, gy - 4},
                            {gx - 4, gy - 4 - i},
                            {gx - 4 + std::min(i, 4), gy - 9}};
    for (const auto& p : step)
      if (pixel(f, p[0], p[1]) != kWhite) return "no resize grip" + at(p[0], p[1]);
  }
  // The bar's face, above and below the text.
  for (int x = r.x + 6; x <= r.x + r.dx - 6; ++x) {
    for (int y : {r.y + 6, r.y + 7, r.y + 16}) {
      if (pixel(f, x, y) != kGreen) return "no green title bar" + at(x, y);
    }
  }
  const int width = 8 * static_cast<int>(title.size());
  // For dx = 200 and a title of 5 characters, width is 40 and the text starts at r.x + 80.
  const int left = r.x + r.dx / 2 - width / 2;
  const std::string shown = graphics_text(f, left, r.y + 8, static_cast<int>(title.size()), kWhite);
  if (shown != title) return "the title reads \"" + shown + "\"";
  // The glyphs were read only in the title's own cells, so leftover text on either side is looked
  // for here.
  for (int x = r.x + 6; x <= r.x + r.dx - 6; ++x) {
    if (x >= left && x < left + width) continue;
    for (int y = r.y + 8; y < r.y + 16; ++y)
      if (pixel(f, x, y) != kGreen) return "more than the title on its bar" + at(x, y);
  }
  return "";
}

// dir_ is declared before result_, so the directory exists by the time the script runs in it.
ScriptRun::ScriptRun(const std::string& script, const std::vector<std::string>& extra)
    : result_(run_script(dir_, script, extra)) {}

bool ScriptRun::has_shot(const std::string& name) const {
  return std::filesystem::exists(dir_.file(name));
}

const pc::ComposedFrame& ScriptRun::shot(const std::string& name) {
  auto it = shots_.find(name);
  if (it != shots_.end()) return it->second;
  pc::ComposedFrame f;
  const std::string error = read_shot(dir_.file(name), f);
  if (!error.empty()) {
    ADD_FAILURE() << name << ": " << error << "\n" << result_.err;
    // A shot of an impossible colour, so every comparison with it fails.
    f.width = pc::Screen::kWidth;
    f.height = pc::Screen::kHeight;
    f.indices.assign(static_cast<std::size_t>(f.width) * f.height, 255);
  }
  // Later insertions into a map leave its elements in place, so a test can hold references to
  // several shots at once.
  return shots_.emplace(name, std::move(f)).first->second;
}

std::string pane_text_differences(const pc::ComposedFrame& f, Rect area, int x, int y,
                                  const std::string& text) {
  pc::Machine machine;
  // The drawing calls name no machine, so this one has to be current before initgraph.
  pc::CurrentMachine current(machine);
  int driver = pc::DETECT, mode = 0;
  pc::initgraph(&driver, &mode, nullptr);
  pc::setfillstyle(pc::SOLID_FILL, kWhite);
  pc::bar(0, 0, pc::getmaxx(), pc::getmaxy());
  pc::setcolor(kBlack);
  pc::settextstyle(pc::SMALL_FONT, pc::HORIZ_DIR, 4);
  pc::outtextxy(x, y, text.c_str());
  return differences(f, [&](int px, int py) {
    return area.contains(px, py) ? machine.screen().pixel(px, py) : pixel(f, px, py);
  });
}

}  // namespace e2e
