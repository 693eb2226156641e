// What the soak checks between two events of the program's main loop: the
// far heap's level, and the screen against a repaint of the open windows.
//
//   the window stack ........ stack_bottom_up, frame_on_top
//   the far heap ............ HeapLevel, heap_level, level_changes
//   a check in a copy ....... in_a_copy
//   the repaint ............. repaint_differences
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/png.h"
#include "pc/display/graphics.h"
#include "pc/dos/alloc.h"
#include "pc/machine/machine.h"
#include "toolkit/wintk.h"

namespace soak {

using toolkit::Xv_opaque;

// --- The window stack ------------------------------------------------------------

inline bool inside(Xv_opaque f, int x, int y) {
  return x >= f->x && x <= f->x + f->dx && y >= f->y && y <= f->y + f->dy;
}

// The open frames from the bottom of the stack up.
inline std::vector<Xv_opaque> stack_bottom_up() {
  std::vector<Xv_opaque> frames;
  if (toolkit::active_w == nullptr) return frames;
  for (Xv_opaque p = toolkit::active_w->v.sframe.over;; p = p->v.sframe.over) {
    frames.push_back(p);
    if (p == toolkit::active_w) break;
  }
  return frames;
}

// The frame that shows at screen pixel (x, y), or null for the background.
inline Xv_opaque frame_on_top(int x, int y) {
  if (toolkit::active_w == nullptr) return nullptr;
  Xv_opaque p = toolkit::active_w;
  do {
    if (inside(p, x, y)) return p;
    p = p->v.sframe.under;
  } while (p != toolkit::active_w);
  return nullptr;
}

// --- The far heap ----------------------------------------------------------------

// The heap as the program measures it (the room above its top), and the
// blocks in use, by their offset in the arena.
struct HeapLevel {
  unsigned long core_left = 0;
  std::map<std::uintptr_t, unsigned long> used;
};

inline HeapLevel heap_level(pc::Machine& m) {
  HeapLevel level;
  level.core_left = pc::coreleft();
  const auto base = reinterpret_cast<std::uintptr_t>(m.heap().arena().base);
  pc::heapinfo hi{};
  while (pc::heapwalk(&hi) == pc::_HEAPOK) {
    if (hi.in_use) level.used[reinterpret_cast<std::uintptr_t>(hi.ptr) - base] = hi.size;
  }
  return level;
}

// Empty when `now` holds the same blocks as `base` and the same room above;
// else the blocks that came and went.
inline std::string level_changes(const HeapLevel& base, const HeapLevel& now) {
  std::string changes;
  auto list = [&changes](const char* what, const std::map<std::uintptr_t, unsigned long>& a,
                         const std::map<std::uintptr_t, unsigned long>& b) {
    int shown = 0;
    for (const auto& [offset, size] : a) {
      auto it = b.find(offset);
      if (it != b.end() && it->second == size) continue;
      if (shown++ < 8)
        changes += std::string("\n  ") + what + " block at " + std::to_string(offset) + ", " +
                   std::to_string(size) + " bytes";
    }
    if (shown > 8) changes += "\n  and " + std::to_string(shown - 8) + " more " + what;
  };
  list("new", now.used, base.used);
  list("gone", base.used, now.used);
  if (changes.empty() && now.core_left == base.core_left) return "";
  return "coreleft " + std::to_string(now.core_left) + ", not " + std::to_string(base.core_left) +
         changes;
}

// --- A check in a copy of the process -------------------------------------------------

// Runs `check` in a forked copy of this process and gives its result: what
// the check draws and the handlers it calls then never reach the program
// that goes on here.
inline std::string in_a_copy(const std::function<std::string()>& check) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe: " + std::string(std::strerror(errno));
  const pid_t pid = fork();
  if (pid < 0) return "fork: " + std::string(std::strerror(errno));
  if (pid == 0) {
    close(fds[0]);
    std::string result;
    try {
      result = check();
    } catch (...) {
      result = "the repaint ended the program";
    }
    for (std::size_t done = 0; done < result.size();) {
      const ssize_t n = write(fds[1], result.data() + done, result.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string result;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n > 0) {
      result.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "the repaint crashed (status " + std::to_string(status) + ")" + result;
  return result;
}

// --- The repaint ------------------------------------------------------------------

namespace detail {

constexpr int kW = pc::Screen::kWidth, kH = pc::Screen::kHeight;

// The pixels of `f`'s client area that the program draws and no repaint
// gives back: the inside of a canvas.
inline void mark_live(Xv_opaque f, std::vector<bool>& live) {
  auto mark = [&](int left, int top, int right, int bottom) {
    left = std::max({left, f->x + 5, 0});
    top = std::max({top, f->y + 22, 0});
    right = std::min({right, f->x + f->dx - 5, kW - 1});
    bottom = std::min({bottom, f->y + f->dy - 5, kH - 1});
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) live[y * kW + x] = true;
  };
  for (Xv_opaque o = f->next; o != nullptr; o = o->next) {
    if (o->o_type == toolkit::canvas) {
      const pc::viewporttype& v = f->v.sframe.gr_out;
      mark(v.left, v.top, v.right, v.bottom);
    }
  }
}

inline std::string where(int x, int y) {
  Xv_opaque f = frame_on_top(x, y);
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ") in " +
         (f ? "\"" + std::string(f->xv_label) + "\"" : std::string("the background"));
}

}  // namespace detail

// Repaints the open frames from the bottom up over the hatched background,
// as a resize draws a frame, and compares the screen with what it showed.
// What the program draws straight into a canvas (traces, the running
// frequency, the cursor's marks, the scope) is kept nowhere a repaint could
// take it from: the canvases' insides are left out where they show. On the
// way up, each frame's saved picture must be what lies beneath it. Draws on
// the screen and calls the program's canvas handlers: run it in a copy.
// On a difference the screen as it was and the repaint go to
// `pictures`-shown.png and `pictures`-repaint.png.
inline std::string repaint_differences(pc::Machine& m, const std::string& pictures) {
  using namespace toolkit;
  using detail::kH;
  using detail::kW;
  const std::vector<Xv_opaque> frames = stack_bottom_up();
  pc::ComposedFrame shown;
  m.screen().compose(shown);
  const std::uint8_t* screen = m.screen().pixels();
  std::vector<bool> live(kW * kH, false);
  std::string problems;

  total_view();
  pc::setfillstyle(type_hatch, c_hatch);
  pc::bar(0, 0, kW - 1, kH - 1);
  for (std::size_t k = 0; k < frames.size(); ++k) {
    Xv_opaque f = frames[k];
    const int x1 = f->x, y1 = f->y, x2 = f->x + f->dx, y2 = f->y + f->dy;
    if (ptrfig saved = f->v.sframe.Pw) {
      const std::vector<std::uint8_t> beneath(screen, screen + kW * kH);
      total_view();
      putfigure(x1, y1, saved, pc::COPY_PUT);
      for (int y = y1; y <= y2 && problems.empty(); ++y)
        for (int x = x1; x <= x2; ++x)
          if (!live[y * kW + x] && screen[y * kW + x] != beneath[y * kW + x]) {
            problems += std::string("the picture saved under \"") + f->xv_label +
                        "\" is not what lies beneath it, at (" + std::to_string(x) + ", " +
                        std::to_string(y) + ")\n";
            break;
          }
    } else {
      for (std::size_t j = 0; j < k; ++j)
        if (conflicts(frames[j], x1, y1, f->dx, f->dy))
          problems += std::string("nothing is saved under \"") + f->xv_label + "\" though \"" +
                      frames[j]->xv_label + "\" lies beneath it\n";
    }
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) live[y * kW + x] = false;
    active_w = f;
    draw_object(f, 1);
    detail::mark_live(f, live);
  }
  active_w = frames.empty() ? nullptr : frames.back();

  int differing = 0;
  std::string first;
  for (int i = 0; i < kW * kH; ++i) {
    if (live[i] || screen[i] == shown.indices[i]) continue;
    if (differing++ == 0)
      first = detail::where(i % kW, i / kW) + " shows " + std::to_string(shown.indices[i]) +
              ", a repaint " + std::to_string(screen[i]);
  }
  if (differing > 0)
    problems +=
        std::to_string(differing) + " pixels differ from a repaint, the first " + first + "\n";
  if (!problems.empty() && !pictures.empty()) {
    pc::ComposedFrame repaint;
    m.screen().compose(repaint);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(pictures).parent_path(), ec);
    base::write_png(pictures + "-shown.png", shown);
    base::write_png(pictures + "-repaint.png", repaint);
    problems += "(the screen and the repaint: " + pictures + "-shown.png, -repaint.png)\n";
  }
  return problems;
}

}  // namespace soak
