#include "app/settings/StyleSheetLoader.h"

#include "platform/MessageBox.h"
#include "tests/support/app/AppFixtures.h"

#include <gtest/gtest.h>

#include <vector>

// This program is built without the program resources: there is no built-in sheet to fall back on.
TEST(NoBuiltInStyleSheetTest, TellsThePlayerWhenNoSheetLoads)
{
    std::vector<std::string> boxes;
    auto previous = ruvo::platform::setMessageBoxHandler([&](const std::string&, const std::string& text) { boxes.push_back(text); });
    auto reader = tyr::test::makeScenarioReader({});
    EXPECT_FALSE(tyr::loadUIStyleSheet(u"", reader));
    ruvo::platform::setMessageBoxHandler(previous);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Cannot load UI style sheet.\nVarious menus and windows will not work stable.");
}
