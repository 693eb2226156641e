// Reading the graphics screen's shots as a user looks at them: pixels,
// frames with their title bars, the hatched background, the 8 x 8 text.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/run.h"
#include "pc/display/screen.h"

namespace e2e {

inline constexpr int kGreen = 2, kCyan = 3, kGrey = 7, kWhite = 15, kBlack = 0;

// A frame's rectangle as the toolkit keeps it: (x, y) to (x + dx, y + dy).
struct Rect {
  int x = 0, y = 0, dx = 0, dy = 0;
  bool contains(int px, int py) const { return px >= x && px <= x + dx && py >= y && py <= y + dy; }
};

int pixel(const pc::ComposedFrame& f, int x, int y);

// The background's heavy cross-hatch, cyan on black, at screen pixel (x, y).
int hatch(int x, int y);

// Empty when every pixel of `shot` equals `expected(x, y)`, else how many
// differ and where the first one is.
std::string differences(const pc::ComposedFrame& shot,
                        const std::function<int(int, int)>& expected);

// `expected` is another shot, with the pixels of `except` left out of the test.
std::string differences(const pc::ComposedFrame& shot, const pc::ComposedFrame& expected,
                        Rect except = {-100, -100, 0, 0});

// What the screen shows after a frame moved from `from` to `to`: the frame's
// picture from `before`, shifted; `beneath` where it was and no longer is;
// `before` everywhere else.
std::function<int(int, int)> moved(const pc::ComposedFrame& before, Rect from, Rect to,
                                   std::function<int(int, int)> beneath);

// `count` characters of the 8 x 8 font in colour `fg`, from (x, y); '?' where
// no printable character matches.
std::string graphics_text(const pc::ComposedFrame& f, int x, int y, int count, int fg);

// Empty when, within `area`, the shot shows `text` as a text pane writes it:
// black in the small stroked font from (x, y) on a white ground, drawn here
// by the graphics library for the comparison.
std::string pane_text_differences(const pc::ComposedFrame& f, Rect area, int x, int y,
                                  const std::string& text);

// Empty when `r` shows as a frame with this title: the raised border (white
// at the top and left, black at the right and bottom), the green title bar
// inside it, and the title centred on that bar in white.
std::string frame_shown(const pc::ComposedFrame& f, Rect r, const std::string& title);

// One headless run of a script, and the shots it took.
class ScriptRun {
 public:
  explicit ScriptRun(const std::string& script, const std::vector<std::string>& extra = {});

  const RunResult& result() const { return result_; }
  bool has_shot(const std::string& name) const;
  // A file the run wrote in its directory, such as a trace or a recording.
  std::string file(const std::string& name) const { return dir_.file(name); }
  // The shot FILE.png (loaded once); a failed read is a test failure.
  const pc::ComposedFrame& shot(const std::string& name);

 private:
  TempDir dir_;
  RunResult result_;
  std::map<std::string, pc::ComposedFrame> shots_;
};

}  // namespace e2e
