// The terminal renderer, frame by frame, at several terminal sizes: the colon lit and put out
// on a face (what the running clock draws twice a second), an unchanged frame, and a full
// redraw. A frame's cost should follow what changed, not the number of cells.
#include <benchmark/benchmark.h>

#include <memory>

#include "clock/clock.h"
#include "frame/screen.h"
#include "glyphs/glyphs.h"
#include "platform/quiet_platform.h"
#include "platform/terminal/term_render.h"

namespace {

struct Face {
    clx::QuietPlatform platform;
    std::unique_ptr<clx::Screen> screen = std::make_unique<clx::Screen>(platform);
    std::unique_ptr<clx::DigitImageSet> images = std::make_unique<clx::DigitImageSet>();
    clx::DigitXTable xTable;
    clx::ClockFace face;
    Face() {
        clx::open_screen(*screen);
        clx::build_digit_images(*screen, *images, xTable);
        clx::clear_screen(*screen);
        clx::layout_face(clx::digits_of(10, 48), face, xTable);
        clx::redraw_positions(*screen, 1, face, xTable, *images);
    }
};

Face& face() {
    static Face f;
    return f;
}

clx::TermSize size_of(const benchmark::State& state) {
    return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 0, 0};
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({40, 12})->Args({100, 40})->Args({300, 100})->Args({480, 270})->Args({4000, 1500});
}

// A frame rendered as the screen presents it: the part written since is recorded afresh after it.
std::size_t present(clx::TermRenderer& r, clx::Surface& s) {
    const std::size_t n = r.render(s).size();
    s.touched = clx::SurfaceRect{};
    return n;
}

// One flash: the colon drawn and its frame rendered, the colon erased and its frame rendered.
void BM_term_colon_flash(benchmark::State& state) {
    Face& f = face();
    clx::TermRenderer r(clx::BlockSet::Quadrants);
    r.resize(size_of(state));
    present(r, f.screen->surface);
    std::size_t bytes = 0;
    for (auto _ : state) {
        clx::draw_colon(*f.screen, f.face.colonX);
        bytes += present(r, f.screen->surface);
        clx::erase_colon(*f.screen, f.face.colonX);
        bytes += present(r, f.screen->surface);
    }
    state.counters["bytes/flash"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_term_colon_flash)->Apply(sizes);

void BM_term_unchanged_frame(benchmark::State& state) {
    Face& f = face();
    clx::TermRenderer r(clx::BlockSet::Quadrants);
    r.resize(size_of(state));
    present(r, f.screen->surface);
    for (auto _ : state) benchmark::DoNotOptimize(present(r, f.screen->surface));
}
BENCHMARK(BM_term_unchanged_frame)->Apply(sizes);

void BM_term_full_frame(benchmark::State& state) {
    Face& f = face();
    clx::TermRenderer r(clx::BlockSet::Quadrants);
    r.resize(size_of(state));
    for (auto _ : state) {
        r.invalidate();
        benchmark::DoNotOptimize(r.render(f.screen->surface).size());
    }
}
BENCHMARK(BM_term_full_frame)->Apply(sizes)->Unit(benchmark::kMicrosecond);

}  // namespace
