/*
 * Pins down what a test gets from TestBase without overriding it, and the layout of the record a
 * factory returns. A minimal subclass makes the abstract base constructible, and each case drives
 * a fresh object through the public operations.
 */
#include "testfw/TestFactory.h"

#include <gtest/gtest.h>

namespace {

// Supplies the two pure virtual operations with empty bodies and counts onCancel calls, so that a
// test can see the hook run.
class MinimalTest : public tfw::TestBase {
public:
    void run() override {}
    std::string result() override { return {}; }
    void onCancel() override { ++cancelHooks; }
    int cancelHooks = 0;
};

TEST(TestBase, FreshObjectHasTheBaseDefaults) {
    MinimalTest test;
    EXPECT_EQ(test.context(), nullptr);
    EXPECT_FALSE(test.isCancelled());
    EXPECT_TRUE(test.isActive());
    EXPECT_EQ(test.name(), "");
    EXPECT_EQ(test.config(), "");
    EXPECT_TRUE(test.init());
    EXPECT_FALSE(test.step());
    EXPECT_TRUE(test.terminate());
    EXPECT_EQ(test.auxText(), "");
    EXPECT_EQ(test.progress(), 0.0f);
    EXPECT_EQ(test.userDataCount(), 0);
}

TEST(TestBase, StoresWhatItIsGiven) {
    MinimalTest test;
    test.setConfig(R"({"test_id": "x"})");
    test.setName("gl_5");
    test.setActive(false);
    EXPECT_EQ(test.config(), R"({"test_id": "x"})");
    EXPECT_EQ(test.name(), "gl_5");
    EXPECT_FALSE(test.isActive());
}

TEST(TestBase, UserDataCountsOnlyPresentKeys) {
    MinimalTest test;
    int a = 1;
    int b = 2;
    test.setUserData(7, &a);
    test.setUserData(-3, &b);
    test.setUserData(7, &b);
    EXPECT_EQ(test.userData(7), &b) << "a later pointer replaces the earlier one";
    // Three calls but two distinct keys, 7 and -3; replacing a pointer adds no entry.
    EXPECT_EQ(test.userDataCount(), 2);

    test.setUserData(7, nullptr);
    EXPECT_EQ(test.userData(7), nullptr) << "null removes the key";
    EXPECT_EQ(test.userData(42), nullptr) << "a key never set";
    // Only key -3 is left: looking up the absent keys 7 and 42 must not create entries.
    EXPECT_EQ(test.userDataCount(), 1);

    test.setUserData(&a);
    EXPECT_EQ(test.userData(0), &a) << "the one-argument form stores under key 0";
    EXPECT_EQ(test.userDataCount(), 2);
}

TEST(TestBase, CancelBeforeInitSetsTheFlagAndCallsTheHook) {
    MinimalTest test;
    // No init or run comes first: cancelling must work on an object that was only constructed.
    test.cancel();
    EXPECT_TRUE(test.isCancelled());
    EXPECT_EQ(test.cancelHooks, 1);
}

// With 8-byte pointers the size is 8 for test, 4 for code and 4 of padding.
TEST(TestFactoryResult, IsSixteenBytesWithTheTestFirst) {
    EXPECT_EQ(sizeof(TestFactoryResult), 16u);
    EXPECT_EQ(offsetof(TestFactoryResult, test), 0u);
    TestFactoryResult empty;
    EXPECT_EQ(empty.test, nullptr);
    EXPECT_EQ(empty.code, 0);
}

} // namespace
