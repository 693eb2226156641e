// The SDL2 window: the screen at the largest whole scale its size takes,
// centred with black borders, the mouse driver's pointer over it, keyboard
// and mouse into host events; F11 toggles full screen.
#include "host/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/window_sizing.h"
#include "host/picture.h"
#include "host/sdl_audio.h"
#include "host/sdl_capture.h"
#include "host/sdl_keys.h"

namespace host {

namespace {

// Room left for the window's title bar when the scale is chosen to fit.
constexpr int kTitleBarAllowance = 40;
// SDL sleeps until the next event only on the drivers of a display server
// (X11's and Wayland's); on any other (the console's, the dummy one) its
// wait polls every millisecond, so the host polls itself, this often: a key
// may wait that long, an idle program wakes a tenth as often.
constexpr auto kPollSlice = std::chrono::milliseconds(10);
// A mouse's button stays down a tenth of a second at the least, but X may
// give a press and its release at once (a synthetic click), and a program
// waiting for input, whose service points between two reads of the mouse
// (the key buffer, the lock keys) each pump, would meet both between two of
// its reads. A change of the buttons goes out no sooner than this after the
// one before.
constexpr auto kButtonsHold = std::chrono::milliseconds(100);

// The mouse button's bit as the driver gives it, 0 for another button.
int button_bit(const SDL_Event& e) {
  if (e.type != SDL_MOUSEBUTTONDOWN && e.type != SDL_MOUSEBUTTONUP) return 0;
  switch (e.button.button) {
    case SDL_BUTTON_LEFT:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    case SDL_BUTTON_MIDDLE:
      return 4;
    default:
      return 0;
  }
}

bool set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Without a choice of the user's, only the drivers of a display that is
// there are tried: SDL would otherwise settle for its invisible offscreen
// driver, and the window would open nowhere.
void choose_video_driver() {
  if (set("SDL_VIDEODRIVER")) return;
  std::string drivers;
  if (set("WAYLAND_DISPLAY")) drivers = "wayland";
  if (set("DISPLAY")) drivers += drivers.empty() ? "x11" : ",x11";
  // Neither: the Linux console's own display, where there is one.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.empty() ? "KMSDRM" : drivers.c_str());
}

// SDL is initialised for as long as this lives.
class SdlVideo {
 public:
  SdlVideo() {
    // The machine takes SIGINT and SIGTERM itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Whole scales of nearest pixels keep the picture sharp.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    choose_video_driver();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      const std::string error = SDL_GetError();
      if (!set("DISPLAY") && !set("WAYLAND_DISPLAY"))
        throw Unavailable("DISPLAY and WAYLAND_DISPLAY are not set (" + error + ")");
      const char* display =
          set("DISPLAY") ? std::getenv("DISPLAY") : std::getenv("WAYLAND_DISPLAY");
      throw Unavailable("cannot open the display " + std::string(display) + " (" + error + ")");
    }
  }
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
  ~SdlVideo() { SDL_Quit(); }
};

struct WindowDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct RendererDeleter {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct TextureDeleter {
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

// The sound output of a windowed run; null runs silent. `--output none`
// never opens a device.
std::unique_ptr<SoundOutput> open_sound_output(const WindowOptions& options) {
  if (!options.sound_output) return nullptr;
  return open_sdl_audio(options.output_device);
}

class SdlHost final : public Host {
 public:
  explicit SdlHost(const WindowOptions& options);

  bool real_time() const override { return true; }
  void pump(std::vector<base::Event>& out) override;
  void wait_for_input(std::int64_t timeout_ns) override;
  void present(const Presentation& p) override;
  void warp_pointer(int x, int y) override;
  SoundOutput* sound_output() override { return sound_.get(); }
  std::unique_ptr<SoundInput> open_sound_input(const std::string& device,
                                               std::string* error) override {
    return open_sdl_capture(device, error);
  }
  void sound_device_lost(const std::string& what) override;

 private:
  void create_window(const WindowOptions& options);
  void resize_picture(int width, int height);
  void set_window_size(std::optional<base::WindowSize> size);
  void toggle_fullscreen();
  Layout layout() const;
  void draw();
  void take_mouse(int window_x, int window_y, std::vector<base::Event>& out);
  void take_locks(std::vector<base::Event>& out);
  void check_sound_output();

  SdlVideo video_;
  std::unique_ptr<SDL_Window, WindowDeleter> window_;
  std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;
  std::unique_ptr<SDL_Texture, TextureDeleter> texture_;
  std::unique_ptr<SoundOutput> sound_;
  // The sound devices that went away, as the title names them.
  std::vector<std::string> lost_;
  bool output_lost_ = false;

  bool waits_for_events_ = false;  // the driver can sleep until an event
  bool fullscreen_ = false;        // as the program started; sizing_ knows it now
  std::optional<base::WindowSizing> sizing_;
  WindowOptions options_;
  int picture_w_ = options_.first_width;
  int picture_h_ = options_.first_height;
  std::vector<std::uint32_t> argb_;
  int cursor_shown_ = -1;  // SDL_ENABLE / SDL_DISABLE as last set

  KeyTranslator keys_;
  int buttons_ = 0;
  // When the last change of the buttons went out; whether the next waits.
  std::chrono::steady_clock::time_point buttons_sent_{};
  bool buttons_held_ = false;
  ScreenPoint last_pointer_{-1, -1};
  bool locks_sent_ = false;
  bool caps_ = false, scroll_ = false;
#if !SDL_VERSION_ATLEAST(2, 0, 18)
  bool scroll_pressed_ = false;
#endif
};

SdlHost::SdlHost(const WindowOptions& options)
    : sound_(open_sound_output(options)), fullscreen_(options.fullscreen), options_(options) {
  create_window(options);
  SDL_StartTextInput();
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  waits_for_events_ = driver == "x11" || driver == "wayland";
}

void SdlHost::create_window(const WindowOptions& options) {
  int scale = options.scale;
  // Also in full screen: leaving it needs a windowed size.
  if (scale <= 0) {
    SDL_Rect usable{0, 0, options.largest_width, options.largest_height};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    // The larger of the two modes decides, so a mode change keeps the scale.
    scale = largest_scale(usable.w, usable.h - kTitleBarAllowance, options.largest_width,
                          options.largest_height);
  }
  sizing_.emplace(scale, picture_w_, picture_h_, fullscreen_);
  Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  const base::WindowSize size = sizing_->initial();
  window_.reset(SDL_CreateWindow("Sonovia", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 size.width, size.height, flags));
  if (!window_) throw Unavailable(std::string("cannot open a window (") + SDL_GetError() + ")");
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
  if (!renderer_)
    throw Unavailable(std::string("cannot draw in the window (") + SDL_GetError() + ")");
  resize_picture(picture_w_, picture_h_);
  draw();
}

void SdlHost::resize_picture(int width, int height) {
  texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                   SDL_TEXTUREACCESS_STREAMING, width, height));
  if (!texture_) throw Unavailable(std::string("cannot make the picture (") + SDL_GetError() + ")");
  picture_w_ = width;
  picture_h_ = height;
  set_window_size(sizing_->picture_changed(width, height));
  // Black until the first picture arrives.
  argb_.assign(static_cast<std::size_t>(width) * height, 0xFF000000u);
  SDL_UpdateTexture(texture_.get(), nullptr, argb_.data(), width * 4);
}

void SdlHost::set_window_size(std::optional<base::WindowSize> size) {
  if (size) SDL_SetWindowSize(window_.get(), size->width, size->height);
}

void SdlHost::toggle_fullscreen() {
  const bool full = !sizing_->fullscreen();
  if (SDL_SetWindowFullscreen(window_.get(), full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    return;  // the window stays as it was
  set_window_size(sizing_->toggle_fullscreen());
  draw();
}

Layout SdlHost::layout() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
  // The largest scale the drawable takes, whatever it started at.
  return fit_picture(w, h, picture_w_, picture_h_, 0);
}

void SdlHost::draw() {
  const Layout l = layout();
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  const SDL_Rect dst{l.x, l.y, l.width, l.height};
  SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &dst);
  SDL_RenderPresent(renderer_.get());
}

void SdlHost::present(const Presentation& p) {
  if (!p.frame || p.frame->width <= 0 || p.frame->height <= 0) return;
  if (p.frame->width != picture_w_ || p.frame->height != picture_h_)
    resize_picture(p.frame->width, p.frame->height);
  render_argb(p, argb_);
  SDL_UpdateTexture(texture_.get(), nullptr, argb_.data(), picture_w_ * 4);
  draw();
  // The driver's pointer stands in for the system's while it shows.
  const int cursor = p.pointer_visible ? SDL_DISABLE : SDL_ENABLE;
  if (cursor != cursor_shown_) {
    SDL_ShowCursor(cursor);
    cursor_shown_ = cursor;
  }
}

void SdlHost::take_mouse(int window_x, int window_y, std::vector<base::Event>& out) {
  // Window coordinates to renderer output pixels (they differ on high-DPI).
  int ww = 1, wh = 1, ow = 1, oh = 1;
  SDL_GetWindowSize(window_.get(), &ww, &wh);
  SDL_GetRendererOutputSize(renderer_.get(), &ow, &oh);
  const int ox = ww > 0 ? window_x * ow / ww : window_x;
  const int oy = wh > 0 ? window_y * oh / wh : window_y;
  const ScreenPoint s =
      to_screen(layout(), ox, oy, options_.largest_width, options_.largest_height);
  if (s.x == last_pointer_.x && s.y == last_pointer_.y) return;
  last_pointer_ = s;
  out.emplace_back(base::PointerMove{s.x, s.y});
}

void SdlHost::take_locks(std::vector<base::Event>& out) {
  const SDL_Keymod mod = SDL_GetModState();
  const bool caps = mod & KMOD_CAPS;
#if SDL_VERSION_ATLEAST(2, 0, 18)
  const bool scroll = mod & KMOD_SCROLL;
#else
  const bool scroll = scroll_pressed_;
#endif
  if (!locks_sent_ || caps != caps_) out.emplace_back(base::LockChange{base::LockKey::Caps, caps});
  if (!locks_sent_ || scroll != scroll_)
    out.emplace_back(base::LockChange{base::LockKey::Scroll, scroll});
  locks_sent_ = true;
  caps_ = caps;
  scroll_ = scroll;
}

void SdlHost::wait_for_input(std::int64_t timeout_ns) {
  // SDL waits in whole milliseconds; what is left of one is slept.
  constexpr std::int64_t kMs = 1'000'000;
  if (timeout_ns < kMs) {
    std::this_thread::sleep_for(std::chrono::nanoseconds(timeout_ns));
    return;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::nanoseconds(timeout_ns);
  // A change held back is in SDL's queue, and all that came after it: the
  // wait is for its time.
  if (buttons_held_) {
    std::this_thread::sleep_until(std::min(end, buttons_sent_ + kButtonsHold));
    return;
  }
  if (waits_for_events_) {
    SDL_WaitEventTimeout(nullptr, static_cast<int>(timeout_ns / kMs));
    return;
  }
  for (;;) {
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(end - now, kPollSlice));
  }
}

void SdlHost::sound_device_lost(const std::string& what) {
  if (std::find(lost_.begin(), lost_.end(), what) != lost_.end()) return;
  lost_.push_back(what);
  std::string title = "Sonovia (";
  for (std::size_t i = 0; i < lost_.size(); ++i) title += (i ? " and " : "") + lost_[i];
  SDL_SetWindowTitle(window_.get(), (title + " lost)").c_str());
}

void SdlHost::check_sound_output() {
  if (!sound_ || output_lost_ || !sound_->lost()) return;
  output_lost_ = true;
  std::fputs("sonovia: the sound output went away (its device or server): the tone is silent\n",
             stderr);
  sound_device_lost("sound output");
}

void SdlHost::pump(std::vector<base::Event>& out) {
  check_sound_output();
  bool close_sent = false;
  auto close = [&] {
    if (!close_sent) out.emplace_back(base::CloseRequest{});
    close_sent = true;
  };
  // One change of the buttons a pump, as a mouse reports one state a packet,
  // and kButtonsHold apart, so that a press and a release that X gives at
  // once both reach a program waiting for input. A change held back holds
  // back what came after it too.
  const auto now = std::chrono::steady_clock::now();
  buttons_held_ = false;
  bool buttons_changed = false;
  SDL_Event e;
  SDL_PumpEvents();
  while (!buttons_changed &&
         SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    if (const int bit = button_bit(e); bit && now < buttons_sent_ + kButtonsHold) {
      const int mask = e.type == SDL_MOUSEBUTTONDOWN ? (buttons_ | bit) : (buttons_ & ~bit);
      if (mask != buttons_) {
        buttons_held_ = true;
        break;
      }
    }
    SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    switch (e.type) {
      case SDL_QUIT:
        close();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          close();
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          sizing_->window_sized(e.window.data1, e.window.data2);
          draw();
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          draw();
        }
        break;
      case SDL_KEYDOWN:
#if !SDL_VERSION_ATLEAST(2, 0, 18)
        // Older SDL does not track Scroll Lock: its presses toggle it here.
        if (e.key.keysym.scancode == SDL_SCANCODE_SCROLLLOCK && !e.key.repeat)
          scroll_pressed_ = !scroll_pressed_;
#endif
        if (window_key(e.key.keysym.sym) == WindowKey::ToggleFullscreen) {
          if (!e.key.repeat) toggle_fullscreen();
          break;
        }
        if (window_key(e.key.keysym.sym) == WindowKey::MeasureLoop) {
          if (!e.key.repeat) out.emplace_back(base::MeasureLoop{});
          break;
        }
        keys_.key_down(e.key.keysym.sym, e.key.keysym.mod, out);
        break;
      case SDL_TEXTINPUT:
        keys_.text(e.text.text, out);
        break;
      case SDL_MOUSEMOTION:
        take_mouse(e.motion.x, e.motion.y, out);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const int bit = button_bit(e);
        if (!bit) break;
        take_mouse(e.button.x, e.button.y, out);
        const int mask = e.type == SDL_MOUSEBUTTONDOWN ? (buttons_ | bit) : (buttons_ & ~bit);
        buttons_changed = mask != buttons_;
        if (buttons_changed) {
          out.emplace_back(base::Buttons{mask});
          buttons_sent_ = now;
        }
        buttons_ = mask;
        break;
      }
      default:
        break;
    }
  }
  take_locks(out);
}

void SdlHost::warp_pointer(int x, int y) {
  const ScreenPoint a = to_area(layout(), x, y);
  int ww = 1, wh = 1, ow = 1, oh = 1;
  SDL_GetWindowSize(window_.get(), &ww, &wh);
  SDL_GetRendererOutputSize(renderer_.get(), &ow, &oh);
  SDL_WarpMouseInWindow(window_.get(), ow > 0 ? a.x * ww / ow : a.x, oh > 0 ? a.y * wh / oh : a.y);
}

}  // namespace

std::unique_ptr<Host> make_sdl_host(const WindowOptions& options) {
  return std::make_unique<SdlHost>(options);
}

}  // namespace host
