// The window's own size in the desktop: it follows the picture's mode at the
// chosen scale until the user sizes the window; from then on the user's size
// stays and the picture fits into it. Full screen leaves the windowed size
// alone. Pure, so it is testable without a window.
#pragma once

#include <optional>

namespace base {

struct WindowSize {
  int width = 0, height = 0;
  bool operator==(const WindowSize&) const = default;
};

class WindowSizing {
 public:
  WindowSizing(int scale, int picture_w, int picture_h, bool fullscreen);

  // The size to open the window at (its windowed size, also in full screen).
  WindowSize initial() const { return asked_; }
  bool fullscreen() const { return fullscreen_; }
  bool user_sized() const { return user_sized_; }

  // The picture's mode changed size: the windowed size to ask for, if any.
  std::optional<WindowSize> picture_changed(int picture_w, int picture_h);
  // The window system reports the window's size.
  void window_sized(int width, int height);
  // F11: full screen on or off; leaving it, the windowed size to ask for.
  // Always asked: without a window manager to honour full screen, SDL takes
  // the window for display-sized, and only asking sets it straight.
  std::optional<WindowSize> toggle_fullscreen();

 private:
  WindowSize following() const;
  std::optional<WindowSize> ask(WindowSize s);

  int scale_;
  int picture_w_, picture_h_;
  bool fullscreen_;
  bool user_sized_ = false;
  WindowSize users_;  // the user's last size
  // What this asked for last and before: the window system reports sizes
  // late, so a report of the one before is still not the user's.
  WindowSize asked_, asked_before_;
  // The display's size as last reported in full screen, which can also
  // arrive just after leaving it.
  WindowSize full_;
};

}  // namespace base
