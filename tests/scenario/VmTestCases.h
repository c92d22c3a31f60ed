#pragma once

#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/VmRunner.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tyr::test {

// One program and what it must leave: the stack in VmRunner::stack()'s form, or the error text.
// The program is followed by a halt.
struct VmCase {
    const char* name;
    std::function<void(ExpressionAssembler&)> program;
    std::string expectedStack;
    std::string expectedError {};
};

inline void expectVmCases(const std::vector<VmCase>& cases, const std::function<void(VmRunner&)>& setUp = {})
{
    for (const VmCase& c : cases) {
        VmRunner vm;
        if (setUp)
            setUp(vm);
        ExpressionAssembler e;
        c.program(e);
        e.halt();
        EXPECT_EQ(vm.run(e.finish()), c.expectedError) << c.name;
        if (c.expectedError.empty()) {
            EXPECT_EQ(vm.stack(), c.expectedStack) << c.name;
        }
    }
}

}
