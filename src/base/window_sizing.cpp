#include "base/window_sizing.h"

#include <algorithm>

namespace base {

WindowSizing::WindowSizing(int scale, int picture_w, int picture_h, bool fullscreen)
    : scale_(std::max(scale, 1)),
      picture_w_(picture_w),
      picture_h_(picture_h),
      fullscreen_(fullscreen),
      asked_(following()),
      asked_before_(asked_) {}

WindowSize WindowSizing::following() const {
  return {picture_w_ * scale_, picture_h_ * scale_};
}

std::optional<WindowSize> WindowSizing::ask(WindowSize s) {
  asked_before_ = asked_;
  asked_ = s;
  return s;
}

std::optional<WindowSize> WindowSizing::picture_changed(int picture_w, int picture_h) {
  if (picture_w == picture_w_ && picture_h == picture_h_) return std::nullopt;
  picture_w_ = picture_w;
  picture_h_ = picture_h;
  // Full screen keeps the display's size; leaving it catches up.
  if (user_sized_ || fullscreen_) return std::nullopt;
  return ask(following());
}

void WindowSizing::window_sized(int width, int height) {
  const WindowSize s{width, height};
  if (fullscreen_) {
    full_ = s;
    return;
  }
  if (s == full_) return;
  if (!user_sized_ && (s == asked_ || s == asked_before_)) return;
  user_sized_ = true;
  users_ = s;
}

std::optional<WindowSize> WindowSizing::toggle_fullscreen() {
  fullscreen_ = !fullscreen_;
  if (fullscreen_) return std::nullopt;
  // A mode that changed in full screen would leave the window the old
  // mode's size.
  return ask(user_sized_ ? users_ : following());
}

}  // namespace base
