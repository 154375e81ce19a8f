// The whole start-up build of the ten numerals on a screen in memory, frames presented to a
// platform that shows nothing. Each iteration starts from a cleared screen, as the program does.
#include <benchmark/benchmark.h>

#include <memory>

#include "frame/screen.h"
#include "glyphs/glyphs.h"
#include "platform/quiet_platform.h"

namespace {

void BM_build_digit_images(benchmark::State& state) {
    clx::QuietPlatform platform;
    auto screen = std::make_unique<clx::Screen>(platform);
    clx::open_screen(*screen);
    auto set = std::make_unique<clx::DigitImageSet>();
    clx::DigitXTable xTable{};
    for (auto _ : state) {
        clx::clear_screen(*screen);
        clx::build_digit_images(*screen, *set, xTable);
        benchmark::DoNotOptimize(set->data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_build_digit_images)->Unit(benchmark::kMicrosecond);

}  // namespace
