// Separate album windows over a real display: two windows open, one is resized by the window
// system and comes back to the picture's aspect ratio, and closing all destroys both.
#include "album/AlbumOtherWindow.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "platform/MessagePumpSdl.h"
#include "platform/SdlVideo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace tyr5album;

// The session bus library that SDL loads under a real display keeps an allocation until exit.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace {

void pumpFor(int milliseconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        int exitCode = 0;
        ruvo::platform::pumpWindowMessages(exitCode);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}

TEST(AlbumOtherWindowSmoke, TwoWindowsResizeAndCloseAll)
{
    ASSERT_TRUE(ruvo::platform::initSdlVideo());
    auto picture = ruvo::image::createImageBARGB(200, 100, true);
    AlbumOtherWindowManager manager;
    ASSERT_TRUE(manager.openWindow(picture.get(), u"First"));
    ASSERT_TRUE(manager.openWindow(nullptr, u"Second"));
    pumpFor(200);
    ASSERT_EQ(manager.windows().size(), 2u);
    AlbumOtherWindow& first = *manager.windows()[0];
    EXPECT_TRUE(first.exists());
    int32_t width = 0, height = 0;
    first.port().getClientSize(width, height);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 100);

    // A resize by the window system arrives as a size message; the window keeps 2:1.
    first.port().setClientSize(300, 300);
    pumpFor(300);
    first.port().getClientSize(width, height);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 150);

    manager.closeAll();
    pumpFor(50);
    EXPECT_TRUE(manager.windows().empty());
    EXPECT_FALSE(first.exists());
}
