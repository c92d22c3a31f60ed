#pragma once

// The context manager of the game and system context file fuzz targets and of their seed maker:
// a header block, summaries of every item type and holders of several kinds, so that every part of
// a file is read.

#include "app/context/ContextFileHeader.h"
#include "app/context/ContextManager.h"
#include "app/context/ContextSummarizer.h"
#include "app/context/UserSaveLoadProxy.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "image/ImageBRGB.h"
#include "image/ImageFactories.h"
#include "input/usercmd/UserCmdEnabled.h"

#include <memory>
#include <string>
#include <vector>

namespace tyr::fuzz {

// A record of a count and that many bytes, like the holders whose records carry lists.
class ListHolder final : public ContextHolder {
public:
    bool reset() override
    {
        bytes.clear();
        return true;
    }
    void save(ruvo::io::OutputStream& stream) override
    {
        ruvo::io::writeString(stream, bytes);
    }
    bool load(ruvo::io::InputStream& stream) override
    {
        bytes = ruvo::io::readString(stream, 1 << 20);
        return true;
    }
    std::string bytes;
};

// "thumbnail": a small fixed picture, so that files carry an image item.
class PictureSummarizer final : public ContextSummarizer {
public:
    PictureSummarizer() { registerSummaryItemType(ContextSummaryImage::type()); }
    const std::string& getName() const override
    {
        static const std::string name = "thumbnail";
        return name;
    }
    ContextSummaryItemPtr createItem() override
    {
        std::shared_ptr<ruvo::image::ImageBRGB> picture = ruvo::image::createImageBRGB(3, 2, 4, true);
        picture->pixelAddress(1, 1)[2] = 0xFF;
        return std::make_shared<ContextSummaryImage>(std::move(picture));
    }
};

struct ContextFuzzSetup {
    explicit ContextFuzzSetup(uint8_t key, bool block)
        : manager(std::make_shared<ContextManager>())
        , proxy(manager)
        , thumbnail(std::make_shared<PictureSummarizer>())
    {
        manager->setKey(key);
        manager->setGameHeaderText(u"TYR5 GAME CONTEXT FILE:Fuzz:1");
        manager->addSystemContextSource(u"/nonexistent", u"TYR5 SYSTEM CONTEXT FILE:Fuzz:1");
        manager->addSummarizer(&date);
        manager->addSummarizer(chapter.get());
        manager->addSummarizer(comment.get());
        manager->addSummarizer(thumbnail.get());
        manager->addGameHolder(chapter.get());
        manager->addGameHolder(&proxy.saveSwitch());
        manager->addGameHolder(&proxy.loadSwitch());
        manager->addGameHolder(&proxy);
        manager->addGameHolder(&list);
        manager->addSystemHolder(&systemList);
        if (block)
            manager->setHeaderProvider(std::make_shared<ContextFileHeaderRich>(
                parseGameGuid("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"), u"Fuzz", chapter, comment, thumbnail));
    }

    std::shared_ptr<ContextManager> manager;
    ContextSummarizerDate date;
    std::shared_ptr<ContextSummarizerChapter> chapter = std::make_shared<ContextSummarizerChapter>();
    std::shared_ptr<ContextSummarizerComment> comment = std::make_shared<ContextSummarizerComment>();
    UserSaveLoadProxy proxy;
    std::shared_ptr<PictureSummarizer> thumbnail;
    ListHolder list;
    ListHolder systemList;
};

}
