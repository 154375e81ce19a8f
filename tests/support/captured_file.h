// A stream the code under test writes to as it would to standard error, read back as text.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

namespace clx::testing {

class CapturedFile {
public:
    CapturedFile() : file_(std::tmpfile()) {
        if (file_ == nullptr) throw std::runtime_error("no temporary file for the captured stream");
    }
    ~CapturedFile() { std::fclose(file_); }
    CapturedFile(const CapturedFile&) = delete;
    CapturedFile& operator=(const CapturedFile&) = delete;

    [[nodiscard]] std::FILE* file() const { return file_; }
    // Everything written so far.
    [[nodiscard]] std::string str() const {
        std::fflush(file_);
        const long end = std::ftell(file_);
        std::string text(static_cast<std::size_t>(end < 0 ? 0 : end), '\0');
        std::rewind(file_);
        text.resize(std::fread(text.data(), 1, text.size(), file_));
        std::fseek(file_, 0, SEEK_END);
        return text;
    }

private:
    std::FILE* file_;
};

}  // namespace clx::testing
