#pragma once

#include "layers/LayerAttributes.h"
#include "scenario/CodeCmdExecutorImpl.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace tyr {

class CodeReader;
class LayerManager;
class ManagedLayer;

// The operands of a layer kind's create and modify commands: tag 0 the layer id, tag 1 the parent
// layer id, tags 16 + id the reals of the kind's attributes.
struct LayerKindOperands {
    // The graph area, the parent of a new layer when the command names none.
    static constexpr int32_t DefaultParent = -3;

    std::optional<int32_t> id;
    std::optional<int32_t> parent;
    LayerAttributeSet attributes;

    int32_t parentOrDefault() const { return parent.value_or(DefaultParent); }
};

// The create and modify commands of one layer kind; both complete at once. Without a layer id (or
// a layer manager) they do nothing.
//
// Create makes a layer of the kind (the manager's layer of the type name), gives it the values the
// command leaves out (the common defaults, Z = -id), applies the values, puts it in place of a
// non-global layer of the id and attaches it under its parent (tag 1, else the graph area).
// Modify applies the values to the kind's layer of the id (nothing without one) and re-attaches it
// when tag 1 is given. A kind changes these steps through the hooks.
class LayerKindCmdExecutor : public CodeCmdExecutorBase {
public:
    // What a new layer takes for the values the create command leaves out.
    enum class NewLayerValues { CommonDefaults, AsGiven };

    // The manager may be null; typeName is the kind's type name (kept); attributeCount its number
    // of attributes (at most 72).
    LayerKindCmdExecutor(std::shared_ptr<LayerManager> manager, const char* typeName, uint32_t createCode,
        uint32_t modifyCode, int attributeCount, NewLayerValues newLayerValues = NewLayerValues::CommonDefaults);
    ~LayerKindCmdExecutor() override;

    int commandCode(int index) override;
    void execute(int code, CodeReader* reader, Decoder* decoder) override;

    // The two commands on an operand block, for executors that own more commands.
    void create(CodeReader& reader);
    void modify(CodeReader& reader);

protected:
    LayerManager* layerManager() const { return m_manager.get(); }
    int attributeCount() const { return m_attributeCount; }

    // Reads the operand block.
    virtual void readOperands(CodeReader& reader, LayerKindOperands& operands);
    // A new layer of the kind, or null.
    virtual std::shared_ptr<ManagedLayer> makeLayer(LayerManager& manager);
    // Adds the values a new layer takes where the command gives none (with CommonDefaults).
    virtual void addDefaults(LayerManager& manager, LayerKindOperands& operands);
    // Registers a new layer under the id and attaches it.
    virtual void place(LayerManager& manager, const std::shared_ptr<ManagedLayer>& layer,
        const LayerKindOperands& operands);
    // Re-attaches a modified layer.
    virtual void reattach(LayerManager& manager, ManagedLayer& layer, const LayerKindOperands& operands);

private:
    std::shared_ptr<LayerManager> m_manager;
    const char* m_typeName;
    uint32_t m_codes[3];
    int m_attributeCount;
    NewLayerValues m_newLayerValues;
};

// The kinds drawn into a rectangle of their own (the colour and adjustment layers). A new layer is
// made directly (not through the manager); WIDTH and HEIGHT default to its parent's size (100 x 100
// without a parent) and the listed own attributes to 0; it is attached to the parent found before
// it replaces the old layer.
class ScaledRectLayerCmdExecutor : public LayerKindCmdExecutor {
protected:
    ScaledRectLayerCmdExecutor(std::shared_ptr<LayerManager> manager, const char* typeName, uint32_t createCode,
        uint32_t modifyCode, int attributeCount, std::initializer_list<int> zeroDefaults);
    ~ScaledRectLayerCmdExecutor() override;

    void addDefaults(LayerManager& manager, LayerKindOperands& operands) override;
    void place(LayerManager& manager, const std::shared_ptr<ManagedLayer>& layer,
        const LayerKindOperands& operands) override;

private:
    std::vector<int> m_zeroDefaults;
};

// Registers a newly created layer under the id, erasing a non-global layer that had it first. False
// when the manager does not take the layer.
bool replaceLayer(LayerManager& manager, int32_t id, std::shared_ptr<ManagedLayer> layer);

}
