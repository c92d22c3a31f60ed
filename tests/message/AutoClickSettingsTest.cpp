/*
 * Checks the two auto-click setting items against one shared AutoClickManager: the wait item
 * writes indices clamped into 0..400 and reads the manager's wait capped at 400, the voice item
 * switches the voice wait, and with the manager released the wait item reads 0.
 */
#include "message/AutoClickManager.h"
#include "message/AutoClickSettingItems.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tyr;

TEST(AutoClickSettings, WaitPerCharStaysInItsRangeAndVoiceWaitFollows)
{
    auto manager = std::make_shared<AutoClickManager>();
    SettingItemAutoClickWaitPerChar wait(manager, 400);
    EXPECT_EQ(wait.getKey(), u"AutoClickWait");
    EXPECT_EQ(wait.getUiKind(), SettingItem::UiLinear);
    EXPECT_EQ(wait.getMinValue(), 0);
    EXPECT_EQ(wait.getMaxIndex(), 400);
    EXPECT_EQ(wait.getMinCaption(), u"Short");
    EXPECT_EQ(wait.getMaxCaption(), u"Long");
    EXPECT_EQ(wait.getIndex(), 100);
    // 401 is clamped to the max index and -3 to the min value.
    for (auto [given, stored] : { std::pair { 250, 250 }, std::pair { 401, 400 }, std::pair { -3, 0 } }) {
        wait.setIndex(given);
        EXPECT_EQ(manager->waitPerChar(), stored) << given;
    }
    manager->setWaitPerChar(900);
    EXPECT_EQ(wait.getIndex(), 400);

    SettingItemAutoClickVoiceEnabled voice(manager);
    EXPECT_EQ(voice.getKey(), u"AutoClickVoiceEnabled");
    EXPECT_EQ(voice.getIndex(), 1);
    voice.setIndex(0);
    EXPECT_FALSE(manager->isVoiceWaitEnabled());
    manager.reset();
    EXPECT_EQ(wait.getIndex(), 0); // the manager is gone
    voice.setIndex(1);
}
