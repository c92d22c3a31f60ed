#include "app/context/ContextCmdExecutor.h"

#include "app/context/ContextManager.h"
#include "app/context/ContextSummarizer.h"
#include "app/context/UserSaveLoadProxy.h"
#include "core/PathUtil.h"
#include "input/usercmd/UserCmdEnabled.h"
#include "input/usercmd/UserCmdManager.h"
#include "scenario/CodeReader.h"

namespace tyr {

namespace {

constexpr uint8_t kEndOfOperands = 0xFF;

}

ContextCmdExecutor::ContextCmdExecutor(std::shared_ptr<UserCmdManager> userCommands,
    std::shared_ptr<ContextManager> manager, std::shared_ptr<ContextSummarizerChapter> chapter,
    std::shared_ptr<UserSaveLoadProxy> proxy)
    : m_userCommands(std::move(userCommands))
    , m_manager(std::move(manager))
    , m_chapter(std::move(chapter))
    , m_proxy(std::move(proxy))
{
}

ContextCmdExecutor::~ContextCmdExecutor() = default;

const CodeCmdTableRow<ContextCmdExecutor>* ContextCmdExecutor::commandTable()
{
    static const CodeCmdTableRow<ContextCmdExecutor> rows[] = {
        { 0x40, 0, &ContextCmdExecutor::save },
        { 0x41, 0, &ContextCmdExecutor::setUserSave },
        { 0x42, 0, &ContextCmdExecutor::load },
        { 0x43, 0, &ContextCmdExecutor::setUserLoad },
        { 0x44, 0, &ContextCmdExecutor::setChapter },
        { 0x45, 0, &ContextCmdExecutor::saveSystemContext },
        { 0x46, 0, &ContextCmdExecutor::testFile },
        { 0x47, 1, &ContextCmdExecutor::snapshot },
        { 0, 0, nullptr },
    };
    return rows;
}

void ContextCmdExecutor::runWindowCommand(const char16_t* name)
{
    UserCmdPtr command = m_userCommands ? m_userCommands->find(name) : nullptr;
    if (command && !command->isRunning())
        command->execute();
}

void ContextCmdExecutor::save()
{
    CodeReader& r = *reader();
    int32_t slot = -1;
    std::u16string name;
    std::u16string comment;
    bool hasAddress = false;
    uint32_t address = 0;
    bool snapshot = true;
    bool appendExtension = false;
    bool force = true;
    int32_t rotation = 0;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        switch (tag) {
        case 0: slot = r.readInt(); break;
        case 1: name = r.readWString(); break;
        case 2: comment = r.readWString(); break;
        case 3:
            address = r.readCodeAddress();
            hasAddress = true;
            break;
        case 4: snapshot = r.readBool(); break;
        case 5: appendExtension = r.readBool(); break;
        case 6: force = r.readBool(); break;
        case 7: rotation = r.readInt(); break;
        default: r.evaluate(); break;
        }
    }
    bool target = !name.empty() || slot != -1;
    int32_t after = r.position();
    if (target && hasAddress)
        r.setPosition(address);
    finishCommand();

    if (snapshot)
        m_manager->takeSnapshot(true);
    bool allowed = force || (m_proxy && m_proxy->saveSwitch().isEnabled());
    if (!target) {
        if (allowed)
            runWindowCommand(u"Save");
        return;
    }
    if (appendExtension)
        name += m_manager->getExtension();
    std::u16string path;
    if (name.empty()) {
        path = m_manager->getSlotFilePath(slot);
    } else if (rotation < 2) {
        path = m_manager->getContextFilePath(name);
    } else {
        std::u16string file = ruvo::util::getFileName(name);
        size_t dot = file.rfind(u'.');
        std::u16string stem = dot == std::u16string::npos ? file : file.substr(0, dot);
        std::u16string extension = dot == std::u16string::npos ? std::u16string() : file.substr(dot);
        path = m_manager->chooseRotatingPath(stem, rotation, extension);
    }
    if (!comment.empty())
        setPendingComment(*m_manager, comment);
    bool saved = allowed && m_manager->save(path);
    if (!saved && hasAddress)
        r.setPosition(after);
}

void ContextCmdExecutor::setUserSave()
{
    CodeReader& r = *reader();
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0) {
            bool on = r.readBool();
            if (m_proxy)
                m_proxy->saveSwitch().setEnabled(on);
        } else if (tag == 1) {
            bool on = r.readBool();
            if (m_proxy)
                m_proxy->setSnapshotBeforeSave(on);
        } else {
            r.evaluate();
        }
    }
    finishCommand();
}

void ContextCmdExecutor::load()
{
    CodeReader& r = *reader();
    int32_t slot = -1;
    std::u16string name;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0)
            slot = r.readInt();
        else if (tag == 1)
            name = r.readWString();
        else
            r.evaluate();
    }
    finishCommand();
    std::u16string path;
    if (!name.empty()) {
        path = m_manager->getContextFilePath(name);
    } else if (slot == -1) {
        runWindowCommand(u"Load");
        return;
    } else {
        path = m_manager->getSlotFilePath(slot);
    }
    if (!m_manager->load(path))
        m_manager->reset(true);
}

void ContextCmdExecutor::setUserLoad()
{
    CodeReader& r = *reader();
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0) {
            bool on = r.readBool();
            if (m_proxy)
                m_proxy->loadSwitch().setEnabled(on);
        } else {
            r.evaluate();
        }
    }
    finishCommand();
}

void ContextCmdExecutor::setChapter()
{
    CodeReader& r = *reader();
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0) {
            std::u16string text = r.readWString();
            if (m_chapter)
                m_chapter->setChapter(std::move(text));
        } else {
            r.evaluate();
        }
    }
    finishCommand();
}

void ContextCmdExecutor::saveSystemContext()
{
    CodeReader& r = *reader();
    bool hasAddress = false;
    uint32_t address = 0;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0) {
            address = r.readCodeAddress();
            hasAddress = true;
        } else {
            r.evaluate();
        }
    }
    if (m_manager->saveSystemContext() && hasAddress)
        r.setPosition(address);
    finishCommand();
}

void ContextCmdExecutor::testFile()
{
    CodeReader& r = *reader();
    bool hasExisting = false;
    bool hasMissing = false;
    uint32_t existing = 0;
    uint32_t missing = 0;
    std::u16string path;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        switch (tag) {
        case 0:
            existing = r.readCodeAddress();
            hasExisting = true;
            break;
        case 1:
            missing = r.readCodeAddress();
            hasMissing = true;
            break;
        case 2: path = m_manager->getSlotFilePath(r.readInt()); break;
        case 3: path = m_manager->getContextFilePath(r.readWString()); break;
        default: r.evaluate(); break;
        }
    }
    if (!path.empty()) {
        bool exists = m_manager->readFileSummary(path) != nullptr;
        if (exists && hasExisting)
            r.setPosition(existing);
        else if (!exists && hasMissing)
            r.setPosition(missing);
    }
    finishCommand();
}

void ContextCmdExecutor::snapshot()
{
    finishCommand();
    m_manager->takeSnapshot(true);
}

}
