// The clock's own work: the full face drawn at a clock start, one minute update (one position,
// and the largest, the layout change at 10:00), and a whole simulated day of running clock.
#include <benchmark/benchmark.h>

#include <memory>

#include "clock/clock.h"
#include "program/driver.h"
#include "platform/simulated/simulated.h"

namespace clx {
namespace {

using Sim = SimulatedPlatform;

// A screen with the numerals built, on a simulated platform stopped at a given time.
struct Bench {
    explicit Bench(std::int64_t timeOfDay) : platform(timeOfDay, 0), state(std::make_unique<ProgramState>(platform)) {
        open_screen(state->screen);
        clear_screen(state->screen);
        build_digit_images(state->screen, state->records.images, state->records.xTable);
    }
    Sim platform;
    std::unique_ptr<ProgramState> state;
};

void BM_FaceDraw(benchmark::State& st) {
    Bench b(Sim::time_of_day(22, 8, 30));  // 10:08, all four positions
    for (auto _ : st) {
        draw_clock_start(b.state->screen, b.state->records);
        benchmark::DoNotOptimize(b.state->screen.surface.pixels.data());
    }
}
BENCHMARK(BM_FaceDraw);

// Alternates between two faces; every step is one minute update.
void minute_updates(benchmark::State& st, ClockDigits from, ClockDigits to) {
    Bench b(Sim::time_of_day(3, 47, 0));
    ClockRecords& r = b.state->records;
    Screen& screen = b.state->screen;
    r.face.digits = from;
    layout_face(from, r.face, r.xTable);
    redraw_positions(screen, 1, r.face, r.xTable, r.images);
    for (auto _ : st) {
        update_face(screen, to, r.face, r.xTable, r.images);
        update_face(screen, from, r.face, r.xTable, r.images);
        benchmark::DoNotOptimize(screen.surface.pixels.data());
    }
    st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations()) * 2);
}

void BM_MinuteUpdate_OnePosition(benchmark::State& st) {
    minute_updates(st, digits_of(3, 47), digits_of(3, 48));
}
BENCHMARK(BM_MinuteUpdate_OnePosition);

void BM_MinuteUpdate_LayoutChange(benchmark::State& st) {
    minute_updates(st, digits_of(9, 59), digits_of(10, 0));
}
BENCHMARK(BM_MinuteUpdate_LayoutChange);

// A whole run: build, title, 24 hours of clock with 86,400 flashes and 1,440 minute updates.
void BM_SimulatedDay(benchmark::State& st) {
    for (auto _ : st) {
        Sim platform(Sim::time_of_day(0, 0, 0), 0);
        platform.type_at(0, KeyText::character(' '));
        platform.end_at(Sim::Day);
        run_program(platform);
        benchmark::DoNotOptimize(platform.presents());
    }
}
BENCHMARK(BM_SimulatedDay)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace clx
