// The window's icon as the program draws it before opening the window: the numerals built, the
// face at 10:08 and the 64 x 64 picture sampled from it; and the largest installed size.
#include <benchmark/benchmark.h>

#include "app/icon.h"

namespace {

void BM_draw_icon(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    for (auto _ : state) {
        clx::IconImage icon = clx::draw_icon(size);
        benchmark::DoNotOptimize(icon.argb.data());
    }
}
BENCHMARK(BM_draw_icon)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);

}  // namespace
