// The test seam of the system calls: what is in force, what replace() returns, and the original back.
#include <gtest/gtest.h>

#include "Project/logic/replaceable.h"

namespace {

int original(int x) {
    return x + 1;
}
int stand_in(int x) {
    return x * 10;
}
int other(int x) {
    return -x;
}

TEST(Replaceable, CallsWhatIsInForceAndEachReplaceReturnsTheOneItReplaces) {
    logic::replaceable<int (*)(int)> call{&original};
    EXPECT_EQ(call(4), 5) << "the original is in force before any replace";
    EXPECT_EQ(call.replace(&stand_in), &original);
    EXPECT_EQ(call(4), 40);
    EXPECT_EQ(call.replace(&other), &stand_in) << "the function replaced, not the one put in force";
    EXPECT_EQ(call(4), -4);
    EXPECT_EQ(call.replace(nullptr), &other);
    ASSERT_EQ(call.replace(nullptr), &original) << "a null pointer puts the original back, not a null one";
    EXPECT_EQ(call(4), 5) << "the original is in force again";
}

} // namespace
