/*
 * Implements the summary item makers. Each one registers its item type in its constructor, returns
 * its name from a function-local static, and builds a new item on each createItem call. Date asks
 * the injected clock or time(). Chapter keeps the scenario's chapter text and also saves, loads
 * and resets it as a game holder record. Comment hands its text to one summary and then empties
 * it. Thumbnail paints the screen component tree into a full-size picture and shrinks it, and
 * textarea asks its source for the message window's text.
 */
#include "app/context/ContextSummarizer.h"

#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "image/DrawingPrimitives.h"
#include "image/ImageBRGB.h"
#include "image/ImageFactories.h"
#include "image/StretchBlit.h"
#include "raster3d/Canvas.h"
#include "ui/Component.h"

#include <ctime>

namespace tyr {

ContextSummarizerDate::ContextSummarizerDate()
{
    registerSummaryItemType(ContextSummaryDate::type());
}

const std::string& ContextSummarizerDate::getName() const
{
    // A static keeps the returned reference valid after the call.
    static const std::string name = "date";
    return name;
}

ContextSummaryItemPtr ContextSummarizerDate::createItem()
{
    // Tests set now to fix the time. Without it the system clock's seconds are used.
    return std::make_shared<ContextSummaryDate>(now ? now() : int64_t(std::time(nullptr)));
}

ContextSummarizerChapter::ContextSummarizerChapter()
{
    registerSummaryItemType(ContextSummaryString::type());
}

const std::string& ContextSummarizerChapter::getName() const
{
    static const std::string name = "chapter";
    return name;
}

ContextSummaryItemPtr ContextSummarizerChapter::createItem()
{
    return std::make_shared<ContextSummaryString>(m_chapter);
}

bool ContextSummarizerChapter::reset()
{
    // A new game starts without a chapter. Reset never fails.
    m_chapter.clear();
    return true;
}

void ContextSummarizerChapter::save(ruvo::io::OutputStream& stream)
{
    ruvo::io::writeNulTerminatedWString(stream, m_chapter);
}

bool ContextSummarizerChapter::load(ruvo::io::InputStream& stream)
{
    m_chapter = ruvo::io::readNulTerminatedWString(stream);
    return true;
}

ContextSummarizerComment::ContextSummarizerComment()
{
    registerSummaryItemType(ContextSummaryString::type());
}

const std::string& ContextSummarizerComment::getName() const
{
    static const std::string name = "comment";
    return name;
}

ContextSummaryItemPtr ContextSummarizerComment::createItem()
{
    // The text is moved into the item. A moved-from string is left unspecified, so the clear makes
    // the next summary's comment surely empty.
    auto item = std::make_shared<ContextSummaryString>(std::move(m_comment));
    m_comment.clear();
    return item;
}

ContextSummarizerThumbnail::ContextSummarizerThumbnail(ruvo::imagecompo::Component* screen, int32_t width, int32_t height)
    : m_screen(screen)
    , m_width(width)
    , m_height(height)
{
    registerSummaryItemType(ContextSummaryImage::type());
}

const std::string& ContextSummarizerThumbnail::getName() const
{
    static const std::string name = "thumbnail";
    return name;
}

ContextSummaryItemPtr ContextSummarizerThumbnail::createItem()
{
    std::shared_ptr<ruvo::image::ImageBRGB> image = captureThumbnail();
    if (!image)
        return nullptr;
    return std::make_shared<ContextSummaryImage>(std::move(image));
}

std::shared_ptr<ruvo::image::ImageBRGB> ContextSummarizerThumbnail::captureThumbnail()
{
    // The file format keeps at most 1024 x 1024; a larger thumbnail could never be read back.
    if (!m_screen || m_width <= 0 || m_height <= 0 || m_width > int32_t(ContextSummaryImage::MaxSide)
        || m_height > int32_t(ContextSummaryImage::MaxSide))
        return nullptr;
    const ruvo::imagecompo::Rect& rect = m_screen->getRect();
    if (rect.width <= 0 || rect.height <= 0)
        return nullptr;
    // The picture has the component's full size, for example 800 x 600 for an 800 x 600 rectangle.
    std::shared_ptr<ruvo::image::ImageBRGB> full = ruvo::image::createImageBRGB(rect.width, rect.height);
    // The component's own rectangle lands on the picture's pixel (0, 0).
    full->setOrigin(-rect.x, -rect.y);
    {
        // The canvas is scoped so that it is gone before the origin is reset and the picture is
        // read.
        ruvo::screen2d::Canvas canvas(full);
        m_screen->paintTree(canvas);
    }
    // With the origin back at 0, the source area 0, 0, width, height is exactly the painted
    // rectangle. For example, 800 x 600 shrunk to 160 x 120 maps each thumbnail pixel to a 5 x 5
    // block.
    full->setOrigin(0, 0);
    std::shared_ptr<ruvo::image::ImageBRGB> small = ruvo::image::createImageBRGB(m_width, m_height, 4, true);
    ruvo::image::stretchBlit(small.get(), full.get(), 0, 0, m_width, m_height, 0, 0, rect.width, rect.height);
    return small;
}

ContextSummarizerTextArea::ContextSummarizerTextArea(std::function<std::u16string()> text)
    : m_text(std::move(text))
{
    registerSummaryItemType(ContextSummaryString::type());
}

const std::string& ContextSummarizerTextArea::getName() const
{
    static const std::string name = "textarea";
    return name;
}

ContextSummaryItemPtr ContextSummarizerTextArea::createItem()
{
    // Without a source the item is an empty string, the same as a hidden window.
    return std::make_shared<ContextSummaryString>(m_text ? m_text() : std::u16string());
}

}
