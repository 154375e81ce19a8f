// Counts the heap allocations of a test program by replacing its global operator new and
// delete. Counting is off until count_allocations(true).
//
// Include this from exactly one source file of each test program that counts, and from no
// other: it defines the program's replacement operator new and delete, which cannot be inline.
// It is deliberately not a source file of the test-support library: a replacement operator
// in a static library is linked into whichever programs happen to leave operator new
// unresolved when the library is searched (that depends on the link order and on whether a
// sanitizer runtime already supplies one), so it could silently not count here, or take over
// operator new in programs that never asked for it. Included here, it is always in the
// programs that count and never in any other; a second inclusion in one program fails to link.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace clx::testing {

inline std::atomic<bool> allocationCounting{false};
inline std::atomic<long> allocationsCounted{0};

// Starts or stops counting.
inline void count_allocations(bool on) { allocationCounting.store(on, std::memory_order_relaxed); }
// The allocations counted since the last reset.
inline long allocations_counted() { return allocationsCounted.load(std::memory_order_relaxed); }
inline void reset_allocation_count() { allocationsCounted.store(0, std::memory_order_relaxed); }

inline void* counted_allocation(std::size_t size) {
    if (allocationCounting.load(std::memory_order_relaxed)) {
        allocationsCounted.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace clx::testing

void* operator new(std::size_t size) { return clx::testing::counted_allocation(size); }
void* operator new[](std::size_t size) { return clx::testing::counted_allocation(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return clx::testing::counted_allocation(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return clx::testing::counted_allocation(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
