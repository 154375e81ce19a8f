// Parameterised cases that carry a `name`: the test takes its name from it (CaseName{} as the
// last argument of INSTANTIATE_TEST_SUITE_P) and failure messages print the case as its name
// (with `using testing::PrintTo;` in the namespace of the case type).
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace clx::testing {

struct CaseName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& p) const {
        return p.param.name;
    }
};

template <class Case>
    requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace clx::testing
