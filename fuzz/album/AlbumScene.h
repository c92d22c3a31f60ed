#pragma once

// The album tree of the album fuzz target and of its seed maker: a scenario with three picture
// resources and the tree /d (directory), /d/single (one image), /d/multi (two images), /d/none (no
// image) and /d/e/deep (one image), with resources 0 and 2 read in play.

#include "album/AlbumImageVyr.h"
#include "album/AlbumModel.h"
#include "album/AlbumState.h"
#include "scenario/ResourceReadCheckList.h"
#include "scenario/VyrReader.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/scenario/ResourceTable.h"

#include <memory>
#include <string>
#include <vector>

namespace tyr::fuzz {

struct AlbumScene {
    AlbumScene()
    {
        using namespace tyr5album;
        using namespace tyr5album::album;
        tyr::test::ResourceTable resources;
        for (int i = 0; i < 3; ++i)
            resources.add("pic" + std::to_string(i), "image", "file-iar");
        reader = tyr::test::makeScenarioReader({}, {}, &resources);
        readChecks = std::make_unique<tyr::ResourceReadCheckList>(*reader);
        readChecks->markResourceRead(0);
        readChecks->markResourceRead(2);
        auto d = std::make_shared<AlbumDirectory>(u"d", u"D", nullptr);
        root->addChild(d);
        d->addChild(std::make_shared<AlbumPicture>(u"single", u"", nullptr, std::make_shared<AlbumImageVyr>(reader.get(), 0)));
        d->addChild(std::make_shared<AlbumPicture>(u"multi", u"", nullptr,
            std::make_shared<AlbumMultipleImageVyr>(reader.get(), std::vector<AlbumMultipleImageVyr::Entry> { { 0, 1 }, { 2, 1 } })));
        d->addChild(std::make_shared<AlbumPicture>(u"none", u"", nullptr, nullptr));
        auto e = std::make_shared<AlbumDirectory>(u"e", u"E", nullptr);
        d->addChild(e);
        e->addChild(std::make_shared<AlbumPicture>(u"deep", u"", nullptr, std::make_shared<AlbumImageVyr>(reader.get(), 1)));
    }

    static const std::vector<std::u16string>& paths()
    {
        static const std::vector<std::u16string> list { u"/", u"/d", u"/d/single", u"/d/multi", u"/d/none", u"/d/e",
            u"/d/e/deep", u"/d/missing", u"" };
        return list;
    }

    std::shared_ptr<tyr::VyrReader> reader;
    std::unique_ptr<tyr::ResourceReadCheckList> readChecks;
    std::shared_ptr<tyr5album::album::AlbumDirectory> root = tyr5album::album::AlbumDirectory::makeRoot();
};

}
