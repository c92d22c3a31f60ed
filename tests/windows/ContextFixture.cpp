/*
 * Sets up a context manager for window tests. The constructor registers the image summary type,
 * points the manager at the temporary folder, wires the holder and five summarizers, builds the
 * save/load proxy with both switches on, and takes a first snapshot. saveAs updates the holder,
 * chapter, message and clock, then snapshots and saves. saveSlot derives the path and message from
 * a slot number.
 */
#include "tests/windows/ContextFixture.h"

#include "image/ImageBRGB.h"
#include "image/ImageFactories.h"

namespace tyr::test {

namespace {

ContextSummaryItemPtr picture()
{
    std::shared_ptr<ruvo::image::ImageBRGB> image(ruvo::image::createImageBRGB(147, 110));
    // A diagonal band of colours, so a thumbnail is easy to see in a picture of the window.
    for (int32_t y = 0; y < 110; ++y) {
        uint8_t* row = image->firstRow() + static_cast<size_t>(y) * image->stride();
        for (int32_t x = 0; x < 147; ++x) {
            // Three bytes per pixel, and the casts wrap. At x = 146 the third byte is 292 mod 256
            // = 36, while x + y peaks at 146 + 109 = 255 without wrapping.
            row[x * 3] = static_cast<uint8_t>(x + y);
            row[x * 3 + 1] = static_cast<uint8_t>(200 - y);
            row[x * 3 + 2] = static_cast<uint8_t>(x * 2);
        }
    }
    return std::make_shared<ContextSummaryImage>(image);
}

}

ContextFixture::ContextFixture()
    : textArea("textarea", nullptr)
    , thumbnail("thumbnail", picture())
{
    registerSummaryItemType(ContextSummaryImage::type());
    std::u16string folder = dir.wideFile("x");
    // Drops the one-letter name and the character before it, leaving the folder's own path.
    folder.resize(folder.size() - 2);
    manager->setDirectory(folder);
    manager->addGameHolder(&holder);
    // The lambda reads now at each call, so a time set by saveAs is what the date summary sees at
    // the next snapshot.
    date.now = [this] { return now; };
    manager->addSummarizer(&date);
    manager->addSummarizer(&chapter);
    manager->addSummarizer(&textArea);
    manager->addSummarizer(&comment);
    manager->addSummarizer(&thumbnail);
    proxy = std::make_unique<UserSaveLoadProxy>(manager);
    proxy->saveSwitch().setEnabled(true);
    proxy->loadSwitch().setEnabled(true);
    manager->takeSnapshot(false);
}

ContextFixture::~ContextFixture() = default;

bool ContextFixture::saveAs(const std::u16string& path, int32_t value, const std::u16string& chapterText,
    const std::u16string& message, const std::u16string& commentText, int64_t time)
{
    holder.value = value;
    chapter.setChapter(chapterText);
    textArea.item = std::make_shared<ContextSummaryString>(message);
    now = time;
    // The snapshot is taken only after all four values are set, so it reflects them rather than
    // the previous state.
    manager->takeSnapshot(false);
    return proxy->save(path, commentText);
}

bool ContextFixture::saveSlot(int32_t slot, int32_t value, const std::u16string& chapterText,
    const std::u16string& commentText, int64_t time)
{
    // Only the last digit of the slot is used, so slot 12 gives "Message of slot 2".
    return saveAs(manager->getSlotFilePath(slot), value, chapterText, u"Message of slot " + std::u16string(1, u'0' + slot % 10),
        commentText, time);
}

}
