#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace tyr {

class CodeReader;
class LayerManager;
class ManagedLayer;

// The layer a create or modify command of a layer kind names: tag 0 its id, tag 1 its parent's id
// (the graph area, -3, when the command gives none).
struct LayerCmdTarget {
    bool hasId { false };
    int32_t id { 0 };
    bool hasParent { false };
    int32_t parent { -3 };
};

// Reads a layer command's operands up to the end mark (0xFF): tags 0 and 1 into the target, tags 16
// to 16 + attributeCount - 1 as the reals of attributes 0 to attributeCount - 1 (handed to
// setAttribute). Any other tag goes to other, which reads its operand and answers true when it took
// the tag; the tags it does not take (all of them without other) are evaluated and dropped.
void readLayerCmdOperands(CodeReader& in, LayerCmdTarget& target, int attributeCount,
    const std::function<void(int, double)>& setAttribute, const std::function<bool(uint8_t)>& other = {});

// Registers a newly created layer under the id, erasing a non-global layer that had it first. False
// when the manager does not take the layer.
bool replaceLayer(LayerManager& manager, int32_t id, std::shared_ptr<ManagedLayer> layer);

}
