// How much of a flood of input a backend reads: at most BytesPerPump bytes at one pump, and
// after a pump that used them all, nothing more for RestNs. A flood that gives no key (a
// stream of NULs, mouse reports, an escape sequence that never ends, a paste without its end
// marker) then costs a bounded share of the processor, and every wait still gets back to its
// signals and its deadline. A keyboard never comes near the limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace clx::posix {

class ReadBudget {
public:
    static constexpr std::size_t BytesPerPump = 1024;
    static constexpr std::int64_t RestNs = 10'000'000;

    // Whether input is left alone at the monotonic instant nowNs, after a full pump.
    [[nodiscard]] bool resting(std::int64_t nowNs) const { return restUntilNs_ && nowNs < *restUntilNs_; }
    // The monotonic instant at which a rest ends, while one lasts at nowNs.
    [[nodiscard]] std::optional<std::int64_t> rest_end(std::int64_t nowNs) const {
        return resting(nowNs) ? restUntilNs_ : std::nullopt;
    }
    // The pump at nowNs read its whole share, with more waiting.
    void spent(std::int64_t nowNs) {
        restUntilNs_ = nowNs + RestNs;
        waitingSinceNs_ = nowNs;
    }
    // The instant to give the first bytes read after a rest as their arrival: they were
    // waiting when it began, and a decoder that tells a lone ESC by the quiet after it must
    // not take the rest for a gap in what was sent. Once; nowNs when there was no rest.
    std::int64_t take_arrival(std::int64_t nowNs) {
        const std::int64_t at = waitingSinceNs_ ? *waitingSinceNs_ : nowNs;
        waitingSinceNs_.reset();
        return at;
    }
    // The input was read empty.
    void drained() { waitingSinceNs_.reset(); }
    // Whether bytes known to have arrived are still waiting to be read.
    [[nodiscard]] bool bytes_waiting() const { return waitingSinceNs_.has_value(); }

private:
    std::optional<std::int64_t> restUntilNs_;
    std::optional<std::int64_t> waitingSinceNs_;
};

}  // namespace clx::posix
