/*
 * Wraps a platform so that its choices are printed as one line around opening, while the other
 * calls are handed to the wrapped platform unchanged.
 */
#include "app/debug_line.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace clx {

namespace {

class DebugLinePlatform final : public Platform {
public:
    // Takes ownership of the inner platform but not of the stream, which must stay open as long as
    // this object may write.
    DebugLinePlatform(std::unique_ptr<Platform> inner, std::FILE* out) : inner_(std::move(inner)), out_(out) {}

    void open(KeyBuffer& typeAhead) override {
        if (!written_) write(inner_->choices());
        inner_->open(typeAhead);
        // A second try, for a platform whose choices were still empty before opening.
        if (!written_) write(inner_->choices());
    }
    void close() override { inner_->close(); }
    void present(const Surface& surface) override { inner_->present(surface); }
    void pump_input() override { inner_->pump_input(); }
    LocalTime now() override { return inner_->now(); }
    void wait_until(Deadline deadline, bool wakeOnInput) override { inner_->wait_until(deadline, wakeOnInput); }
    void pause_for(std::int64_t nanoseconds) override { inner_->pause_for(nanoseconds); }
    void pause_until(Deadline end) override { inner_->pause_until(end); }
    void pace_frame() override { inner_->pace_frame(); }
    bool take_time_jump() override { return inner_->take_time_jump(); }
    std::string choices() const override { return inner_->choices(); }

private:
    void write(const std::string& choices) {
        // Empty choices leave written_ false, so a later call can still print.
        if (choices.empty()) return;
        std::fprintf(out_, "chronoluminax: %s\n", choices.c_str());
        // Flushed at once, so that the line is out before the display opens.
        std::fflush(out_);
        written_ = true;
    }

    std::unique_ptr<Platform> inner_;
    std::FILE* out_;
    bool written_ = false;
};

}  // namespace

bool debug_line_wanted(const char* value) {
    // Only exactly "0" turns it off; "00" or "no" count as on.
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

std::unique_ptr<Platform> with_debug_line(std::unique_ptr<Platform> inner, std::FILE* out) {
    return std::make_unique<DebugLinePlatform>(std::move(inner), out);
}

}  // namespace clx
