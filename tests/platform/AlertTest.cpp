/*
 * Checks that an alert goes to standard error and to both hooks, and still reaches standard error
 * once they are removed.
 */
#include "platform/Alert.h"

#include <gtest/gtest.h>

using namespace Vorla::Platform;

TEST(PlatformAlert, WritesAndHandsToHooks)
{
    std::vector<Alert> captured, presented;
    // Both hooks capture local vectors by reference, so they must be cleared before the test
    // returns.
    setAlertCaptureHook([&](const Alert& a) { captured.push_back(a); });
    AlertHook before = setAlertPresenter([&](const Alert& a) { presented.push_back(a); });
    EXPECT_FALSE(before);
    testing::internal::CaptureStderr();
    showAlert("RPC Error", "line one\nline two", "Ok");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("RPC Error"), std::string::npos);
    EXPECT_NE(err.find("line one\nline two"), std::string::npos);
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0].title, "RPC Error");
    EXPECT_EQ(captured[0].text, "line one\nline two");
    EXPECT_EQ(captured[0].button, "Ok");
    EXPECT_EQ(presented.size(), 1u);

    // Without hooks it still returns at once.
    setAlertCaptureHook({});
    setAlertPresenter({});
    testing::internal::CaptureStderr();
    // The percent signs must come out unchanged, showing the text is not used as a format string.
    showAlert("T", "%s %n");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("%s %n"), std::string::npos);
    EXPECT_EQ(captured.size(), 1u);
}
