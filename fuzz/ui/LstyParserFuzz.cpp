#include "core/MemoryInputStream.h"
#include "image/ImageFactories.h"
#include "ui/ImageLoader.h"
#include "ui/Shape.h"
#include "ui/StyleRuleStore.h"
#include "ui/StyleSheetObjectFactory.h"
#include "ui/lsty/StyleSheetParser.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Ids 1-9 give small images of different sizes (id 5 is empty), so tiled and single image shapes draw.
class FuzzLoader final : public ruvo::qiv::ImageLoader {
public:
    std::shared_ptr<ruvo::image::Image> load(int32_t id) override
    {
        if (id < 1 || id > 9)
            return nullptr;
        return std::shared_ptr<ruvo::image::Image>(ruvo::image::createImageBARGB(id == 5 ? 0 : id, 10 - id, true));
    }
};

}

// Parses arbitrary bytes as a style sheet with the widget kit's own object factory, then draws and
// hit-tests every shape the sheet made into a small image.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool s_loaderInstalled = (ruvo::qiv::setImageLoader(std::make_shared<FuzzLoader>()), true);
    (void)s_loaderInstalled;

    ruvo::qiv::StyleRuleStore store;
    ruvo::qiv::StyleSheetObjectFactory factory(nullptr);
    ruvo::qiv::lsty::ParseResult result;
    ruvo::io::MemoryInputStream source(data, data + size);
    ruvo::qiv::lsty::parseStyleSheet(&result, source, store, factory);

    auto image = ruvo::image::createImageBARGB(24, 16, true);
    const ruvo::imagecompo::Rect rect { 2, 1, 20, 14 };
    for (const ruvo::qiv::StyleRule* rule : store.rules()) {
        for (const auto& [name, value] : rule->properties) {
            const auto* shape = value.get<std::shared_ptr<ruvo::qiv::Shape>>();
            if (!shape)
                continue;
            (*shape)->acquireImages();
            (*shape)->draw(*image, rect, 200);
            (*shape)->hitTest(5, 5, rect);
            (*shape)->getMinWidth();
            (*shape)->getMaxHeight();
            (*shape)->releaseImages();
        }
    }
    return 0;
}
