// The toolkit's costly operations: saving and restoring a frame's rectangle,
// raising the bottom one of five overlapping frames, and moving the graph
// window's 639 x 335 frame, each beside memcpys of the bytes its pictures
// hold (over_memcpy: the time over those memcpys, timed in the same run).
#include <benchmark/benchmark.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "anchor.h"
#include "base/script.h"
#include "pc/dos/alloc.h"
#include "pc/machine/machine.h"
#include "toolkit/wintk.h"

namespace {

using namespace toolkit;

struct Toolkit {
  Toolkit() : current(machine) {
    restart_toolkit();
    xv_init(0, 9);
  }
  Xv_opaque frame_at(int x, int y, int dx, int dy) {
    Xv_opaque f = xv_create(frame);
    f->x = x;
    f->y = y;
    f->dx = dx;
    f->dy = dy;
    return f;
  }
  pc::Machine machine;
  pc::CurrentMachine current;
};

void BM_GetAndPutFigure639x335(benchmark::State& state) {
  Toolkit t;
  ptrfig p = nullptr;
  getfiguremem(&p, 638, 334);
  const auto t0 = anchor::Clock::now();
  for (auto _ : state) {
    getfigure(0, 0, 638, 334, p);
    putfigure(0, 0, p, pc::COPY_PUT);
    benchmark::ClobberMemory();
  }
  const double pair_s = anchor::seconds_per_iteration(state, t0);
  std::size_t bytes = 0;
  for (int i = 0; i < p->blocks; ++i) bytes += p->blocksize;
  bytes += p->lastblocksize;
  state.counters["picture_bytes"] = static_cast<double>(bytes);
  // Aim: at most 3.
  state.counters["over_memcpy"] = pair_s / anchor::memcpy_seconds(bytes, 2);
  freefiguremem(p);
}
BENCHMARK(BM_GetAndPutFigure639x335)->Unit(benchmark::kMicrosecond);

// Two copies of a picture's bytes: what saving and restoring it costs at the least.
void BM_MemcpyTwice639x335(benchmark::State& state) {
  const std::size_t bytes = pc::imagesize(0, 0, 638, 334);
  std::vector<unsigned char> a(bytes, 1), b(bytes, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    std::memcpy(a.data(), b.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.counters["picture_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_MemcpyTwice639x335)->Unit(benchmark::kMicrosecond);

void BM_RaiseBottomOfFiveFrames(benchmark::State& state) {
  Toolkit t;
  Xv_opaque f[5];
  for (int i = 0; i < 5; ++i) {
    f[i] = t.frame_at(30 * i, 25 * i, 400, 300);
    open_window(f[i]);
  }
  const auto t0 = anchor::Clock::now();
  for (auto _ : state) {
    open_window(active_w->v.sframe.over);  // the bottom one comes to the top
    benchmark::DoNotOptimize(xv_ok);
  }
  const double raise_s = anchor::seconds_per_iteration(state, t0);
  // All five overlap: the frames are lifted (pictures saved, the screen
  // beneath put back) and put down again (the screen beneath saved, pictures
  // put back), nine pictures of a frame's size saved and nine put back in all
  // (the frame at the bottom has nothing beneath to keep): 18 copies.
  state.counters["over_memcpy"] =
      raise_s / anchor::memcpy_seconds(pc::imagesize(0, 0, 400, 300), 18);
}
BENCHMARK(BM_RaiseBottomOfFiveFrames)->Unit(benchmark::kMicrosecond);

// A drag of the graph window's title bar by 100 pixels and back, through the
// event loop, over the main frame beneath it.
void BM_MoveFrame639x335(benchmark::State& state) {
  Toolkit t;
  Xv_opaque main_frame = t.frame_at(0, 0, 639, 250);
  open_window(main_frame);
  Xv_opaque graph = t.frame_at(0, 0, 639, 335);
  graph->v.sframe.dxmin = 639;
  graph->v.sframe.dymin = 335;
  open_window(graph);
  std::ostringstream text;
  for (int i = 0; i < 64; ++i)
    text << "mouse 300 " << (i % 2 ? 110 : 10) << "\nwait 20\npress left\nwait 20\nmouse 300 "
         << (i % 2 ? 10 : 110) << "\nwait 20\nrelease left\nwait 20\n";
  int moves = 0;
  double loop_s = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::istringstream in(text.str());
    t.machine.set_script(std::make_unique<base::Script>(base::Script::parse(in)));
    state.ResumeTiming();
    const auto t0 = anchor::Clock::now();
    try {
      xv_end = 0;
      xv_main_loop(graph);
    } catch (const pc::ProgramExit&) {
    }
    loop_s += anchor::seconds_since(t0);
    moves += 64;
    if (graph->y != 0) state.SkipWithError("the frame did not come back");
  }
  if (t.machine.clock().now() < 64 * 80 * pc::kMillisecond) state.SkipWithError("no drags ran");
  state.counters["moves"] = benchmark::Counter(moves, benchmark::Counter::kIsRate);
  state.counters["us_per_move"] =
      benchmark::Counter(moves, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // A move saves the frame's picture, puts back the screen beneath it, saves
  // the screen at the new place and puts the picture there: four copies.
  state.counters["over_memcpy"] =
      loop_s / moves / anchor::memcpy_seconds(pc::imagesize(0, 0, 639, 335), 4);
}
BENCHMARK(BM_MoveFrame639x335)->Unit(benchmark::kMillisecond);

}  // namespace
