/*
 * Runs the two layer cursor script commands and registers the layer cursor natives, both of which
 * forward to one LayerCursorManager. The commands read optional operands from their block and
 * apply every target that is given. The natives take their arguments from the VM's execution
 * context.
 */
#include "input/LayerCursorCmdExecutor.h"

#include "input/LayerCursorManager.h"
#include "layers/LayerNatives.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/OperandTable.h"

#include <optional>

namespace tyr {

LayerCursorCmdExecutor::LayerCursorCmdExecutor(LayerCursorManager& manager)
    : m_manager(manager)
{
}

const CodeCmdTableRow<LayerCursorCmdExecutor>* LayerCursorCmdExecutor::commandTable()
{
    // The row with a null handler ends the table.
    static const CodeCmdTableRow<LayerCursorCmdExecutor> rows[] = {
        { Set, 0, &LayerCursorCmdExecutor::set },
        { Remove, 0, &LayerCursorCmdExecutor::remove },
        { 0, 0, nullptr },
    };
    return rows;
}

void LayerCursorCmdExecutor::set()
{
    std::optional<int32_t> layer;
    std::optional<int32_t> first;
    std::optional<int32_t> last;
    bool force = false;
    std::optional<int32_t> index;
    // Operand 4, the cursor index, is required; without it nothing happens. Force, a single layer
    // and a range may all be given in one command and are applied in that order. For example,
    // force with layer 7 both sets the forced index and stores 7's assignment.
    readOperandBlock(*reader(), { { 0, layer }, { 1, first }, { 2, last }, { 3, force }, { 4, index } });
    if (!index)
        return;
    if (force)
        m_manager.forceCursor(*index);
    if (layer)
        m_manager.setLayerCursor(*layer, *index);
    if (first && last)
        m_manager.setLayerCursorRange(*first, *last, *index);
}

void LayerCursorCmdExecutor::remove()
{
    std::optional<int32_t> layer;
    std::optional<int32_t> first;
    std::optional<int32_t> last;
    bool all = false;
    // Clearing runs first, so a command that clears all and also names a layer has nothing more to
    // remove.
    readOperandBlock(*reader(), { { 0, layer }, { 1, first }, { 2, last }, { 3, all } });
    if (all)
        m_manager.clearAll();
    if (layer)
        m_manager.removeLayerCursor(*layer);
    if (first && last)
        m_manager.removeLayerCursorRange(*first, *last);
}

void initLayerCursorFunctions(NativeFunctionManager& natives, LayerCursorManager& manager)
{
    // Each lambda captures the manager's address, so the manager must outlive the registered
    // natives.
    LayerCursorManager* m = &manager;
    natives.registerFunction(nativeIdFromHex("b51f303c81e25349bad79efc1107aa27"), [m](ketvm::ExecutionContext& c) {
        NativeArgumentsNoResult args(c, 2);
        args.expect(0, ketvm::ValueTag::Int32);
        args.expect(1, ketvm::ValueTag::Int32);
        m->setLayerCursor(args.int32At(0), args.int32At(1));
    });
    natives.registerFunction(nativeIdFromHex("a9d2b81ad15fb14b8eca041b25c19452"), [m](ketvm::ExecutionContext& c) {
        NativeArgumentsNoResult args(c, 1);
        m->forceCursor(args.int32At(0));
    });
    natives.registerFunction(nativeIdFromHex("81bb459f30f57a4cb2310d7ec15a7e6f"), [m](ketvm::ExecutionContext& c) {
        NativeArgumentsNoResult args(c, 1);
        m->removeLayerCursor(args.int32At(0));
    });
    natives.registerFunction(nativeIdFromHex("31c926ddf172c64491a9a0a5dd0db45c"), [m](ketvm::ExecutionContext& c) {
        NativeArgumentsNoResult args(c, 0);
        (void)args;
        m->clearAll();
    });
}

}
