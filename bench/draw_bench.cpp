// The drawing operations at the sizes the program uses them: the colon's dots (drawn, filled
// and erased twice a second), the radius-50 strokes of the numerals, the face's boxes, and the
// capture and stamp of one 111 x 81 numeral.
#include <benchmark/benchmark.h>

#include <memory>

#include "frame/draw.h"
#include "frame/screen.h"
#include "platform/quiet_platform.h"

namespace {

struct Bench {
    clx::QuietPlatform platform;
    std::unique_ptr<clx::Screen> screen = std::make_unique<clx::Screen>(platform);
    Bench() { clx::open_screen(*screen); }
    void done() {
        benchmark::DoNotOptimize(screen->surface.pixels.data());
        benchmark::ClobberMemory();
    }
};

constexpr double Aspect5_7 = static_cast<double>(5.0f / 7.0f);
constexpr double Aspect5_14 = static_cast<double>(5.0f / 14.0f);

void BM_colon_dot_ellipse(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        clx::draw_ellipse(*b.screen, 319, 81, 10);
        b.done();
    }
}
BENCHMARK(BM_colon_dot_ellipse);

void BM_whole_ellipse_r50_5_7(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        clx::draw_ellipse(*b.screen, 319, 99, 50, 1, std::nullopt, Aspect5_7);
        b.done();
    }
}
BENCHMARK(BM_whole_ellipse_r50_5_7);

void BM_arc_r50_5_14(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        clx::draw_ellipse(*b.screen, 319, 81, 50, 1, clx::Arc{4.6, 3.0}, Aspect5_14);
        b.done();
    }
}
BENCHMARK(BM_arc_r50_5_14);

// One colon dot filled solid and erased again: the outline, the fill in 1, then the outline
// and the fill in 0, as the colon flashes.
void BM_colon_dot_fill_and_erase(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        clx::draw_ellipse(*b.screen, 319, 81, 10, 1);
        clx::flood_fill(*b.screen, 319, 81, 1, 1);
        clx::draw_ellipse(*b.screen, 319, 81, 10, 0);
        clx::flood_fill(*b.screen, 319, 81, 0, 0);
        b.done();
    }
}
BENCHMARK(BM_colon_dot_fill_and_erase);

// The two fills without the second outline: the outline, the fill in 1 that makes the dot
// solid, and the erase fill in 0 that clears it, outline and all. Less BM_colon_dot_ellipse,
// this is the cost of the two fills.
void BM_colon_dot_fill_then_erase_fill(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        clx::draw_ellipse(*b.screen, 319, 81, 10, 1);
        clx::flood_fill(*b.screen, 319, 81, 1, 1);
        clx::flood_fill(*b.screen, 319, 81, 0, 0);
        b.done();
    }
}
BENCHMARK(BM_colon_dot_fill_then_erase_fill);

// A numeral's closed part: the inside of a radius-50 ring with aspect 5/7, filled and erased.
void BM_ring_fill_then_erase_fill(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        clx::draw_ellipse(*b.screen, 319, 99, 50, 1, std::nullopt, Aspect5_7);
        clx::flood_fill(*b.screen, 319, 99, 1, 1);
        clx::flood_fill(*b.screen, 319, 99, 0, 0);
        b.done();
    }
}
BENCHMARK(BM_ring_fill_then_erase_fill);

void BM_line_100(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        clx::draw_line(*b.screen, 100, 50, 200, 80);
        b.done();
    }
}
BENCHMARK(BM_line_100);

void BM_line_huge_clipped(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        clx::draw_line(*b.screen, -1e9, -3e8, 1e9, 3e8);
        b.done();
    }
}
BENCHMARK(BM_line_huge_clipped);

void BM_fill_box_face_cell(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        clx::fill_box(*b.screen, 100, 55, 215, 142, 0);  // 116 x 88
        b.done();
    }
}
BENCHMARK(BM_fill_box_face_cell);

void BM_fill_box_face(benchmark::State& state) {
    Bench b;
    for (auto _ : state) {
        clx::fill_box(*b.screen, 0, 15, 639, 184, 0);
        b.done();
    }
}
BENCHMARK(BM_fill_box_face);

void BM_capture_111x81(benchmark::State& state) {
    Bench b;
    clx::draw_ellipse(*b.screen, 319, 99, 50, 1, std::nullopt, Aspect5_7);
    auto store = std::make_unique<clx::ImageStore>();
    for (auto _ : state) {
        clx::capture_image(*b.screen, 264, 59, 374, 139, clx::store_bytes(*store));
        benchmark::DoNotOptimize(store->data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_capture_111x81);

void BM_stamp_111x81(benchmark::State& state) {
    Bench b;
    clx::draw_ellipse(*b.screen, 319, 99, 50, 1, std::nullopt, Aspect5_7);
    auto store = std::make_unique<clx::ImageStore>();
    clx::capture_image(*b.screen, 264, 59, 374, 139, clx::store_bytes(*store));
    const clx::DigitImage image{clx::store_bytes(std::as_const(*store))};
    for (auto _ : state) {
        clx::stamp_image(*b.screen, 100, 61, image);
        b.done();
    }
}
BENCHMARK(BM_stamp_111x81);

}  // namespace
