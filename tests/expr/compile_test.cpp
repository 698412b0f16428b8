#include <gtest/gtest.h>

#include "expr_test_support.h"

namespace vc::expr {
namespace {

TEST(Compile, Smoke) {
    test::FreshProgram();
    EXPECT_EQ(test::Run("1+2*3").value, 7);
}

}  // namespace
}  // namespace vc::expr
