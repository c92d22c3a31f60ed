/*
 * Checks that the SDL cursor backend builds every embedded program cursor and two system cursors,
 * returns null for an unknown cursor name, and can set and clear a cursor once a window is
 * attached; the test is skipped where SDL has no video driver.
 */
#include "platform/CursorBackendSdl.h"
#include "platform/SdlVideo.h"
#include "platform/WindowSdlRaw.h"

#include <gtest/gtest.h>

using namespace ruvo::core;

// The session bus library that SDL loads under a real display keeps an allocation until exit.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer reads the returned string as suppression rules, one per line.
    return "leak:libdbus-1.so\n";
}

TEST(CursorBackendSdlTest, BuildsProgramCursorsAndTheHelpCursor)
{
    // The backend is built before SDL video is started, so constructing it must not need a video
    // driver.
    CursorBackendSdl backend(nullptr);
    if (!ruvo::platform::initSdlVideo())
        GTEST_SKIP() << "no SDL video driver";
    for (const char* name : { "ID_CURSOR_DEFAULT", "ID_CURSOR_HAND", "ID_CURSOR_HELP", "ID_CURSOR_11" })
        EXPECT_NE(backend.loadProgramCursor(name), nullptr) << name;
    // A name that no embedded resource carries gives null rather than a fallback cursor.
    EXPECT_EQ(backend.loadProgramCursor("ID_CURSOR_99"), nullptr);
    EXPECT_NE(backend.loadSystemCursor(SystemCursor::Help), nullptr);
    EXPECT_NE(backend.loadSystemCursor(SystemCursor::IBeam), nullptr);
    WindowSdlRaw window;
    // A window must be attached before setCursor is called, and null is passed afterwards to clear
    // the cursor.
    backend.setWindow(&window);
    backend.setCursor(backend.loadProgramCursor("ID_CURSOR_HAND"));
    backend.setCursor(nullptr);
}
