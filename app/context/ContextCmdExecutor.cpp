/*
 * Carries out the context script commands. commandTable maps each opcode to a member, and each
 * member reads its operand block from reader(), calls finishCommand, then acts through the context
 * manager, the user save/load proxy, the chapter summarizer or the user command manager. Commands
 * that branch move the reader to a code address taken from their operands. save picks that address
 * before finishCommand and moves back to the position after its operands when no save happens. A
 * failed load restarts the game and shows a box from the factory, which m_box keeps until the next
 * failure replaces it.
 */
#include "app/context/ContextCmdExecutor.h"

#include "app/MessageBoxFactory.h"
#include "app/context/ContextManager.h"
#include "app/context/ContextSummarizer.h"
#include "app/context/UserSaveLoadProxy.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "core/PathUtil.h"
#include "input/usercmd/UserCmdEnabled.h"
#include "input/usercmd/UserCmdManager.h"
#include "scenario/CodeReader.h"
#include "scenario/OperandTable.h"

#include <optional>

namespace tyr {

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
    // Each row pairs an opcode with a member. The middle column is 0 in every row except 0x47's,
    // which has 1. The all-zero row with a null member ends the table.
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
    // Started as running, so that the window's close finishes it and the player's key for the
    // same window does not open (and pause the game for) a second one over it.
    if (UserCmdPtr command = m_userCommands ? m_userCommands->find(name) : nullptr)
        command->startDespiteDisabled();
}

void ContextCmdExecutor::save()
{
    CodeReader& r = *reader();
    // These defaults hold for operands the block leaves out: no slot, no name, take a snapshot, no
    // extension, forced save, no rotation.
    int32_t slot = -1;
    std::u16string name;
    std::u16string comment;
    std::optional<uint32_t> address;
    bool snapshot = true;
    bool appendExtension = false;
    bool force = true;
    int32_t rotation = 0;
    readOperandBlock(r, {
        { 0, slot },
        { 1, name },
        { 2, comment },
        Operand::codeAddress(3, address),
        { 4, snapshot },
        { 5, appendExtension },
        { 6, force },
        { 7, rotation },
    });
    // With neither a name nor a slot, no file is targeted, and the command can only open the Save
    // window.
    bool target = !name.empty() || slot != -1;
    // This is the reader's position just past the operands. A save that does not happen returns
    // here from the continue address.
    int32_t after = r.position();
    if (target && address)
        r.setPosition(*address);
    finishCommand();

    // The snapshot is taken even when the save is not allowed, and also when the command only
    // opens the window.
    if (snapshot)
        m_manager->takeSnapshot(true);
    // allowed also gates opening the Save window below, not just the file save.
    bool allowed = force || (m_proxy && m_proxy->saveSwitch().isEnabled());
    if (!target) {
        if (allowed)
            runWindowCommand(u"Save");
        return;
    }
    // An empty name becomes the extension alone when the extension is non-empty. The slot path
    // below is then skipped even if a slot was given.
    if (appendExtension)
        name += m_manager->getExtension();
    std::u16string path;
    if (name.empty()) {
        path = m_manager->getSlotFilePath(slot);
    } else if (rotation < 2) {
        path = m_manager->getContextFilePath(name);
    } else {
        std::u16string file = ruvo::util::getFileName(name);
        // rfind takes the last dot, so "a.b.sav" gives stem "a.b" and extension ".sav". With no
        // dot, the whole file part is the stem and the extension is empty.
        size_t dot = file.rfind(u'.');
        std::u16string stem = dot == std::u16string::npos ? file : file.substr(0, dot);
        std::u16string extension = dot == std::u16string::npos ? std::u16string() : file.substr(dot);
        path = m_manager->chooseRotatingPath(stem, rotation, extension);
    }
    // The comment is handed over before the save so the save can pick it up. An empty comment
    // operand sets nothing.
    if (!comment.empty())
        setPendingComment(*m_manager, comment);
    // When saving is not allowed, m_manager->save is never called and saved stays false.
    bool saved = allowed && m_manager->save(path);
    // Without a continue address the reader never moved, so there is nothing to restore.
    if (!saved && address)
        r.setPosition(after);
}

void ContextCmdExecutor::setUserSave()
{
    UserSaveLoadProxy* proxy = m_proxy.get();
    readOperandBlock(*reader(), {
        Operand::onBool(0, [proxy](bool on) {
            // With a null proxy both operands are still read, but they change nothing.
            if (proxy)
                proxy->saveSwitch().setEnabled(on);
        }),
        Operand::onBool(1, [proxy](bool on) {
            if (proxy)
                proxy->setSnapshotBeforeSave(on);
        }),
    });
    finishCommand();
}

void ContextCmdExecutor::load()
{
    int32_t slot = -1;
    std::u16string name;
    readOperandBlock(*reader(), { { 0, slot }, { 1, name } });
    finishCommand();
    std::u16string path;
    // A name wins over a slot. With neither, the Load window opens, and the proxy's load switch is
    // not consulted here.
    if (!name.empty()) {
        path = m_manager->getContextFilePath(name);
    } else if (slot == -1) {
        runWindowCommand(u"Load");
        return;
    } else {
        path = m_manager->getSlotFilePath(slot);
    }
    // A failure's box (reportLoadFailure) sends the player to the log for why, or says it where
    // the log could not take it.
    ruvo::core::ReportsNamedByBox namedByBox;
    if (!m_manager->load(path)) {
        // The restart comes before the box, so the box is shown over the restarted game.
        restartAfterFailedLoad(*m_manager);
        reportLoadFailure(path);
    }
}

void ContextCmdExecutor::reportLoadFailure(const std::u16string& path)
{
    // The old box is dropped first. With no factory, or a factory that returns null, no box is
    // left.
    m_box.reset();
    if (m_boxes)
        m_box = m_boxes->create(loadFailureText(path), MessageBoxOk);
    if (m_box)
        m_box->show();
}

void ContextCmdExecutor::setUserLoad()
{
    UserSaveLoadProxy* proxy = m_proxy.get();
    readOperandBlock(*reader(), {
        Operand::onBool(0, [proxy](bool on) {
            if (proxy)
                proxy->loadSwitch().setEnabled(on);
        }),
    });
    finishCommand();
}

void ContextCmdExecutor::setChapter()
{
    ContextSummarizerChapter* chapter = m_chapter.get();
    readOperandBlock(*reader(), {
        Operand::onWString(0, [chapter](std::u16string text) {
            // With a null chapter summarizer, the text operand is read and discarded.
            if (chapter)
                chapter->setChapter(std::move(text));
        }),
    });
    finishCommand();
}

void ContextCmdExecutor::saveSystemContext()
{
    CodeReader& r = *reader();
    std::optional<uint32_t> address;
    readOperandBlock(r, { Operand::codeAddress(0, address) });
    // The writer runs only if one is set. The reader jumps only when the writer reports a write
    // and an address was given; otherwise it continues after the operands.
    if (m_systemContextWriter && m_systemContextWriter() && address)
        r.setPosition(*address);
    finishCommand();
}

void ContextCmdExecutor::testFile()
{
    CodeReader& r = *reader();
    std::optional<uint32_t> existing;
    std::optional<uint32_t> missing;
    std::u16string path;
    ContextManager& manager = *m_manager;
    // Operands 2 and 3 both set path. If both are given, the handler that runs later decides the
    // file.
    readOperandBlock(r, {
        Operand::codeAddress(0, existing),
        Operand::codeAddress(1, missing),
        Operand::onInt(2, [&](int32_t slot) { path = manager.getSlotFilePath(slot); }),
        Operand::onWString(3, [&](std::u16string name) { path = manager.getContextFilePath(name); }),
    });
    // Without a slot or name nothing branches, even when addresses were given. The same holds if
    // the manager returns an empty path.
    if (!path.empty()) {
        // A file that could only fail to load (cut, damaged, another game's) is no save to go on
        // from: the scenario takes the way of a missing one.
        bool exists = m_manager->inspectSaveFile(path).state == ContextManager::SaveFileState::Sound;
        // Each outcome needs its own address. If the matching one is missing, the reader stays
        // after the operands.
        if (exists && existing)
            r.setPosition(*existing);
        else if (!exists && missing)
            r.setPosition(*missing);
    }
    finishCommand();
}

void ContextCmdExecutor::snapshot()
{
    // finishCommand comes first, as in the other commands, and the snapshot follows it.
    finishCommand();
    m_manager->takeSnapshot(true);
}

}
