/*
 * Carries out the three auto-mode script commands by reading each command's operand block and
 * writing what it gathers into the shared auto-click manager. The command table sends each code to
 * its handler. Handlers read tagged operands through callbacks and apply most results after the
 * block ends. The order of tags matters only where a callback uses a value that an earlier tag
 * set.
 */
#include "message/AutoClickCmdExecutor.h"

#include "message/AutoClickManager.h"
#include "scenario/OperandTable.h"

namespace tyr {

AutoClickCmdExecutor::AutoClickCmdExecutor(std::shared_ptr<AutoClickManager> manager)
    : m_manager(std::move(manager))
{
}

AutoClickCmdExecutor::~AutoClickCmdExecutor() = default;

const CodeCmdTableRow<AutoClickCmdExecutor>* AutoClickCmdExecutor::commandTable()
{
    static const CodeCmdTableRow<AutoClickCmdExecutor> rows[] = {
        { SetVoices, 0, &AutoClickCmdExecutor::setVoices },
        { SwitchOff, 1, &AutoClickCmdExecutor::switchOff },
        { SetMarks, 0, &AutoClickCmdExecutor::setMarks },
        { 0, 0, nullptr },
    };
    return rows;
}

// A tag 0 sets a single voice at once, and a true tag 1 clears the voices. Tag 2 entries are
// gathered and applied after the block, so they replace both: 0=5, 2=7, 2=8 leaves {7, 8}.
void AutoClickCmdExecutor::setVoices()
{
    std::vector<int32_t> listed;
    bool anyListed = false;
    AutoClickManager& manager = *m_manager;
    readOperandBlock(*reader(), {
        Operand::onInt(0, [&manager](int32_t id) { manager.setVoiceIds({ id }); }),
        Operand::onBool(1, [&manager](bool none) {
            if (none)
                manager.setVoiceIds({});
        }),
        Operand::onInt(2, [&](int32_t id) {
            anyListed = true;
            // Stops gathering at MaxVoiceIds, so a script that lists more cannot grow the vector
            // without bound.
            if (listed.size() < AutoClickManager::MaxVoiceIds)
                listed.push_back(id);
        }),
    });
    // Applies only when a tag 2 came, so a block with just tag 0 or 1 keeps what those set.
    if (anyListed)
        m_manager->setVoiceIds(std::move(listed));
}

void AutoClickCmdExecutor::switchOff()
{
    m_manager->setEnabled(false);
}

// Each tag 17 adds a frame with the duration read so far, 500 ms by default: 16=100, 17=a, 16=200,
// 17=b gives (a, 100), (b, 200). Tags 1 to 6 fill placement slots 0 to 5. Tags 32 and 33 both
// write allTextAreas, and the later one wins.
void AutoClickCmdExecutor::setMarks()
{
    TextWaitMarkSettings settings;
    int32_t duration = 500;
    TextWaitMarkPlacement placement;
    int32_t which = 0;
    readOperandBlock(*reader(), {
        { 0, placement.placement },
        Operand::onInt(1, 6, [&placement](uint8_t tag, int32_t value) { placement.set(tag - 1, value); }),
        { 16, duration },
        Operand::onInt(17, [&](int32_t image) { settings.frames.push_back({ image, duration }); }),
        { 32, settings.allTextAreas },
        { 33, settings.allTextAreas },
        Operand::list(34, settings.layerIds, ClickCmdExecutor::MaxLayerIds),
        { 48, which },
        { 49, settings.useProgress },
    });
    // Applied after the block, so placement tags take effect in whatever order they came.
    placement.applyTo(settings);
    // A which other than 0 or 1 drops the settings it read.
    if (which == 0)
        m_manager->charWaitMarks() = std::move(settings);
    else if (which == 1)
        m_manager->voiceWaitMarks() = std::move(settings);
}

}
