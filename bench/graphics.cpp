// Speed of the graphics library where the toolkit leans on it: putting back
// saved screen images, to be compared with a plain memcpy of as many bytes
// as the image holds (BM_Memcpy/<bytes>; over_memcpy: the time over such a
// memcpy timed in the same run), and filling bars (over_memset: the time
// over a memset of the screen's bytes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "anchor.h"
#include "pc/display/graphics.h"
#include "pc/machine/machine.h"

namespace {

struct Graphics {
  Graphics() : current(machine) {
    int driver = pc::DETECT, mode = 0;
    pc::initgraph(&driver, &mode, nullptr);
    std::uint8_t* p = machine.screen().pixels();
    for (int i = 0; i < pc::Screen::kWidth * pc::Screen::kHeight; ++i)
      p[i] = static_cast<std::uint8_t>(i * 7 % 13);
  }
  pc::Machine machine;
  pc::CurrentMachine current;
};

// Puts back the rectangle (0, 0)-(right, bottom) as images of `rows` rows.
void put_back(benchmark::State& state, int right, int bottom, int rows) {
  Graphics g;
  std::vector<std::vector<unsigned char>> blocks;
  for (int top = 0; top <= bottom; top += rows) {
    const int b = std::min(top + rows - 1, bottom);
    blocks.emplace_back(pc::imagesize(0, top, right, b));
    pc::getimage(0, top, right, b, blocks.back().data());
  }
  std::size_t bytes = 0;
  for (const auto& b : blocks) bytes += b.size();
  const auto t0 = anchor::Clock::now();
  for (auto _ : state) {
    for (std::size_t i = 0; i < blocks.size(); ++i)
      pc::putimage(0, static_cast<int>(i) * rows, blocks[i].data(), pc::COPY_PUT);
    benchmark::ClobberMemory();
  }
  const double put_s = anchor::seconds_per_iteration(state, t0);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["image_bytes"] = static_cast<double>(bytes);
  state.counters["over_memcpy"] = put_s / anchor::memcpy_seconds(bytes, 1);
}

void BM_PutImageWholeScreen(benchmark::State& state) {
  put_back(state, 639, 479, 480);
}
BENCHMARK(BM_PutImageWholeScreen);

void BM_PutImageFrame639x335(benchmark::State& state) {
  put_back(state, 639, 335, 336);
}
BENCHMARK(BM_PutImageFrame639x335);

void BM_PutImageFrame639x335InBlocksOf60(benchmark::State& state) {
  put_back(state, 639, 335, 60);
}
BENCHMARK(BM_PutImageFrame639x335InBlocksOf60);

// The references: as many bytes as the images of the whole screen and of the
// frame hold.
void BM_Memcpy(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  std::vector<unsigned char> from(bytes, 1), to(bytes, 2);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Memcpy)->Arg(153604)->Arg(107524);

void BM_GetImageWholeScreen(benchmark::State& state) {
  Graphics g;
  std::vector<unsigned char> image(pc::imagesize(0, 0, 639, 479));
  const auto t0 = anchor::Clock::now();
  for (auto _ : state) {
    pc::getimage(0, 0, 639, 479, image.data());
    benchmark::DoNotOptimize(image.data());
  }
  const double get_s = anchor::seconds_per_iteration(state, t0);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
  state.counters["over_memcpy"] = get_s / anchor::memcpy_seconds(image.size(), 1);
}
BENCHMARK(BM_GetImageWholeScreen);

// Bar over the whole screen; items are pixels.
void BM_BarWholeScreen(benchmark::State& state) {
  Graphics g;
  pc::setfillstyle(static_cast<int>(state.range(0)), 3);
  const auto t0 = anchor::Clock::now();
  for (auto _ : state) {
    pc::bar(0, 0, pc::getmaxx(), pc::getmaxy());
    benchmark::ClobberMemory();
  }
  const double bar_s = anchor::seconds_per_iteration(state, t0);
  state.SetItemsProcessed(state.iterations() * pc::Screen::kWidth * pc::Screen::kHeight);
  state.counters["over_memset"] =
      bar_s / anchor::memset_seconds(pc::Screen::kWidth * pc::Screen::kHeight);
}
BENCHMARK(BM_BarWholeScreen)->Arg(pc::SOLID_FILL)->Arg(pc::XHATCH_FILL)->ArgName("style");

}  // namespace
