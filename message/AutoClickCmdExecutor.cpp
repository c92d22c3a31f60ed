#include "message/AutoClickCmdExecutor.h"

#include "message/AutoClickManager.h"
#include "scenario/CodeReader.h"

namespace tyr {

namespace {

constexpr uint8_t kEndOfOperands = 0xFF;

template<typename Handle>
void forEachOperand(CodeReader& r, Handle handle)
{
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (!handle(tag))
            r.evaluate();
    }
}

}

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

void AutoClickCmdExecutor::setVoices()
{
    CodeReader& r = *reader();
    std::vector<int32_t> listed;
    bool anyListed = false;
    forEachOperand(r, [&](uint8_t tag) {
        if (tag == 0) {
            m_manager->setVoiceIds({ r.readInt() });
        } else if (tag == 1) {
            if (r.readBool())
                m_manager->setVoiceIds({});
        } else if (tag == 2) {
            int32_t id = r.readInt();
            anyListed = true;
            if (listed.size() < AutoClickManager::MaxVoiceIds)
                listed.push_back(id);
        } else {
            return false;
        }
        return true;
    });
    if (anyListed)
        m_manager->setVoiceIds(std::move(listed));
}

void AutoClickCmdExecutor::switchOff()
{
    m_manager->setEnabled(false);
}

void AutoClickCmdExecutor::setMarks()
{
    CodeReader& r = *reader();
    TextWaitMarkSettings settings;
    int32_t duration = 500;
    int32_t placement = -1;
    int32_t values[6] = { 0, 0, 2, 0, 0, 0 }; // x, y, lineMode, alignMode, offsetAcross, offsetAlong
    int32_t which = 0;
    forEachOperand(r, [&](uint8_t tag) {
        if (tag == 0) {
            placement = r.readInt();
        } else if (tag >= 1 && tag <= 6) {
            int32_t v = r.readInt();
            if ((tag == 3 && (v < 0 || v > 4)) || (tag == 4 && (v < 0 || v > 3)))
                return true; // out of range: the value read before stays
            values[tag - 1] = v;
        } else if (tag == 16) {
            duration = r.readInt();
        } else if (tag == 17) {
            settings.frames.push_back({ r.readInt(), duration });
        } else if (tag == 32 || tag == 33) {
            settings.allTextAreas = r.readBool();
        } else if (tag == 34) {
            int32_t id = r.readInt();
            if (settings.layerIds.size() < ClickCmdExecutor::MaxLayerIds)
                settings.layerIds.push_back(id);
        } else if (tag == 48) {
            which = r.readInt();
        } else if (tag == 49) {
            settings.useProgress = r.readBool();
        } else {
            return false;
        }
        return true;
    });
    if (placement == 0 || placement == 1) {
        settings.absolute = placement == 0;
        settings.x = values[0];
        settings.y = values[1];
        settings.lineMode = values[2];
        settings.alignMode = values[3];
        settings.offsetAcross = values[4];
        settings.offsetAlong = values[5];
    }
    if (which == 0)
        m_manager->charWaitMarks() = std::move(settings);
    else if (which == 1)
        m_manager->voiceWaitMarks() = std::move(settings);
}

}
