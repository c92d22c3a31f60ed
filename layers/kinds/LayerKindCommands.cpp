#include "layers/kinds/LayerKindCommands.h"

#include "layers/LayerManager.h"
#include "scenario/CodeReader.h"

namespace tyr {

namespace {

constexpr uint8_t kEndOfOperands = 0xFF;
constexpr uint8_t kFirstAttributeTag = 16;

}

void readLayerCmdOperands(CodeReader& in, LayerCmdTarget& target, int attributeCount,
    const std::function<void(int, double)>& setAttribute, const std::function<bool(uint8_t)>& other)
{
    for (uint8_t tag = in.readByte(); tag != kEndOfOperands; tag = in.readByte()) {
        if (tag == 0) {
            target.id = in.readInt();
            target.hasId = true;
        } else if (tag == 1) {
            target.parent = in.readInt();
            target.hasParent = true;
        } else if (tag >= kFirstAttributeTag && tag < kFirstAttributeTag + attributeCount) {
            setAttribute(tag - kFirstAttributeTag, in.readReal());
        } else if (!other || !other(tag)) {
            in.evaluate();
        }
    }
}

bool replaceLayer(LayerManager& manager, int32_t id, std::shared_ptr<ManagedLayer> layer)
{
    std::shared_ptr<LayerManager::LayerInfo> existing = manager.findLayerInfo(id);
    if (existing && !existing->global)
        manager.eraseLayer(id);
    return manager.addLayer(id, std::move(layer));
}

}
