/*
 * Creates the context manager and everything around it on the init chain, in the steps numbered 1,
 * 64, 67, 68, 93 and 94 given to chain.add. Step 1 binds the manager to the container's holder
 * lists and installs the container's hooks. Each hook captures the container by reference and
 * checks the manager, the proxy or the reader only when it is called, so a hook called before they
 * exist does nothing, returns false or returns an empty path. Later steps add summarizers and
 * holders to the container's lists, which the manager sees through the binding. The chain ends
 * with the system context load and the first snapshot.
 */
#include "app/context/ContextSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "app/context/ContextCmdExecutor.h"
#include "app/context/ContextFileHeader.h"
#include "app/context/ContextManager.h"
#include "app/context/ContextSummarizer.h"
#include "app/context/UserSaveLoadProxy.h"
#include "core/FileUtil.h"
#include "core/MessageCatalog.h"
#include "core/TextEncoding.h"
#include "input/usercmd/UserCmdEnabled.h"
#include "scenario/VyrOption.h"
#include "scenario/VyrReader.h"

#include <algorithm>

namespace tyr {

namespace {

// Every lambda holds a reference to the container, so the container must outlive the hooks it
// fills.
void installHooks(SystemContainer& c)
{
    SystemHooks& h = c.hooks;
    h.contextFilePath = [&c](const std::u16string& name) {
        return c.contextManager ? c.contextManager->getContextFilePath(name) : std::u16string();
    };
    h.loadGameContext = [&c](const std::u16string& path) { return c.contextManager && c.contextManager->load(path); };
    h.resetGameContext = [&c](bool newGame) { return c.contextManager && c.contextManager->reset(newGame); };
    // The resume file is kept only when resume is wanted and the proxy's save succeeds. When
    // resume is off, when its hook is unset, or when the save fails, the path is removed, so no
    // older resume file stays behind. An empty option name writes and removes nothing.
    h.writeResumeFile = [&c] {
        if (!c.contextManager || !c.userSaveLoadProxy || !c.reader)
            return;
        std::u16string name = c.reader->getOptionString("ResumeOnStartupFileName", u"resume.cfg");
        if (name.empty())
            return;
        std::u16string path = c.contextManager->getContextFilePath(name);
        bool wanted = c.hooks.resumeOnStartupEnabled && c.hooks.resumeOnStartupEnabled();
        if (wanted && c.userSaveLoadProxy->save(path, ruvo::core::translate("for Resume On Startup")))
            return;
        // Never recursive: a folder of that name goes only when it is empty.
        ruvo::util::removeFileOrDirectory(path);
    };
    h.saveOnExit = [&c] {
        if (!c.contextManager || !c.userSaveLoadProxy || !c.reader)
            return;
        // The option defaults to 0, so save on exit is off unless the scenario turns it on.
        if (c.reader->getOptionInt("SaveOnExitEnabled", 0) == 0)
            return;
        // With the default extension the default name is "onexit.sdt".
        std::u16string name
            = c.reader->getOptionString("SaveOnExitFileName", u"onexit" + c.contextManager->getExtension());
        if (name.empty())
            return;
        std::u16string comment
            = c.reader->getOptionString("SaveOnExitComment", ruvo::core::translate("Auto Saved On Exit"));
        // The save's result is not checked, because nothing more is done at exit either way.
        c.userSaveLoadProxy->save(c.contextManager->getContextFilePath(name), comment);
    };
    h.saveSystemContext = [&c] { return c.contextManager && c.contextManager->saveSystemContext(); };
}

}

void contributeContextSteps(InitChain& chain)
{
    chain.add(1, [](SystemContainer& c) {
        auto manager = std::make_shared<ContextManager>();
        // The manager reads the container's lists through pointers, so holders the container gets
        // in steps 64 and 68 are seen without adding them to the manager again.
        manager->bindHolderLists(&c.gameHolders(), &c.systemHolders());
        if (c.reader) {
            manager->configure(*c.reader);
            // MaxCount comes from the UserCmdRewind map and defaults to 0. setMaxSnapshots turns a
            // negative count into 0, and with 0 the history is emptied instead of growing.
            manager->setMaxSnapshots(getVyrOptionInt(c.reader->getOptionMap("UserCmdRewind"), "MaxCount", 0));
        }
        c.contextManager = std::move(manager);
        installHooks(c);
        return true;
    });

    chain.add(64, [](SystemContainer& c) {
        c.chapterSummarizer = std::make_shared<ContextSummarizerChapter>();
        c.commentSummarizer = std::make_shared<ContextSummarizerComment>();
        c.dateSummarizer = std::make_shared<ContextSummarizerDate>();
        if (c.contextManager) {
            // Summary items are made in this order: date, chapter, comment.
            c.contextManager->addSummarizer(c.dateSummarizer.get());
            c.contextManager->addSummarizer(c.chapterSummarizer.get());
            c.contextManager->addSummarizer(c.commentSummarizer.get());
        }
        // The chapter summarizer is also a game holder, so its text goes into snapshots and comes
        // back on a load. It is added even without a manager.
        c.addGameHolder(c.chapterSummarizer.get());
        return true;
    });

    chain.add(67, [](SystemContainer& c) {
        if (!c.contextManager || !c.reader)
            return true;
        std::u16string guid = c.reader->getOptionString("ContextFileGameGuid", u"");
        GameId id = parseGameGuid(ruvo::util::toAnsi(guid.c_str()));
        std::u16string title = c.reader->getOptionString("Title", u"");
        // The rich header is used only when the id has a nonzero byte and the title is not empty.
        // Otherwise the manager keeps whatever header provider it already had.
        bool hasId = std::any_of(id.begin(), id.end(), [](uint8_t b) { return b != 0; });
        if (hasId && !title.empty())
            c.contextManager->setHeaderProvider(std::make_shared<ContextFileHeaderRich>(
                id, title, c.chapterSummarizer, c.commentSummarizer, c.thumbnailSummarizer));
        return true;
    });

    chain.add(68, [](SystemContainer& c) {
        if (!c.contextManager)
            return true;
        auto proxy = std::make_shared<UserSaveLoadProxy>(c.contextManager);
        // Records go into a snapshot in registration order. The save switch, the load switch and
        // the proxy therefore sit in this order after the chapter's record, and reordering these
        // lines moves their records.
        c.addGameHolder(&proxy->saveSwitch());
        c.addGameHolder(&proxy->loadSwitch());
        c.addGameHolder(proxy.get());
        c.userSaveLoadProxy = proxy;
        c.contextCmdExecutor
            = std::make_shared<ContextCmdExecutor>(c.userCmdManager, c.contextManager, c.chapterSummarizer, proxy);
        // The executor writes the system context file through the container, not the manager.
        c.contextCmdExecutor->setSystemContextWriter([&c] { return c.saveSystemContext(); });
        c.hooks.reportLoadFailure = [&c](const std::u16string& path) {
            if (c.contextCmdExecutor)
                c.contextCmdExecutor->reportLoadFailure(path);
        };
        registerExecutor(c, *c.contextCmdExecutor);
        return true;
    });

    chain.add(93, [](SystemContainer& c) {
        if (!c.contextManager || !c.reader)
            return true;
        c.contextManager->configureSystemContext(*c.reader);
        // A game without a file of its own (or whose file failed) starts from reset system state.
        c.contextManager->loadSystemContext();
        // Written at exit, and after each save and new game too: a session that ends without the
        // exit procedure (a crash, a power cut) keeps its read marks up to then.
        c.contextManager->setSafePointHandler([&c] { c.saveSystemContext(); });
        return true;
    });

    // The step fails only when a manager exists and its first snapshot fails. The snapshot is
    // taken without history, so a save made before anything changes still has a snapshot to write.
    chain.add(94, [](SystemContainer& c) { return !c.contextManager || c.contextManager->takeSnapshot(false); });
}

}
