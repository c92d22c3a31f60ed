/*
 * Drives the album window command executor through scenario code that the decoder runs. Each test
 * puts commands into an AlbumTestScene and loads it, then either starts the decoder with the
 * executor registered or runs the code straight through. Command 0x310 opens the album window and
 * keeps the decoder waiting until the window closes. 0x311 marks paths, or everything, as seen,
 * and 0x312 marks seen the pictures whose layer conditions match the layers on screen. The
 * fixture's run() alternates the global timer tasks with the screen's posted work, so closing a
 * window lets the waiting command finish.
 */
#include "album/AlbumImageVyr.h"
#include "album/AlbumModel.h"
#include "album/AlbumState.h"
#include "album/AlbumWindow.h"
#include "album/AlbumWindowCmdExecutor.h"
#include "album/ImageButton.h"
#include "core/AnimationTargetElement.h"
#include "core/GlobalTimerTaskManager.h"
#include "layers/LayerManager.h"
#include "layers/ManagedLayer.h"
#include "platform/MessageBox.h"
#include "tests/support/album/AlbumInterface.h"
#include "tests/album/AlbumTestScene.h"
#include "tests/windows/WindowFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace tyr5album;
using namespace tyr5album::album;
using tyr5album::test::AlbumTestScene;
using S = AlbumTestScene;

namespace {

// A layer that reports itself as an image layer showing one image resource (property 0).
class FakeLayer final : public tyr::ManagedLayer, public ruvo::animation::AnimationTargetElement {
public:
    // The image number is held as a double because it is read back through the animation-target
    // get(); LayerConditions uses it to decide which image resources count as shown.
    FakeLayer(const char* typeName, double image)
        : m_typeName(typeName)
        , m_image(image)
    {
    }
    // The type name decides whether the layer counts at all: in LayerConditions only "ImageLayer"
    // layers make their image count as shown.
    const char* getTypeName() const override { return m_typeName; }
    // No component, saving or setting is needed; the tests read only the type name and property 0.
    ruvo::imagecompo::Component* getComponent() override { return nullptr; }
    ruvo::animation::AnimationTargetElement* getAnimationTarget() override { return this; }
    void save(ruvo::io::OutputStream&) override { }
    double get(int property) override { return property == 0 ? m_image : -1; }
    void set(int, double) override { }
    void apply() override { }

private:
    const char* m_typeName;
    double m_image;
};

}

// The album window executor over a scenario in a temporary folder (its interface file beside it),
// the headless screen as the window's parent and a layer manager with fake image layers.
class AlbumWindowCmdTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the executor goes before the layers, root and
    // scene it points to, and the screen goes last.
    tyr::test::WindowFixture screen;
    AlbumTestScene scene;
    std::shared_ptr<AlbumDirectory> root = AlbumDirectory::makeRoot();
    tyr::LayerManager layers;
    std::unique_ptr<AlbumWindowCmdExecutor> executor;

    void TearDown() override
    {
        // The executor goes first so that its open window closes while the screen still exists;
        // the pump then handles whatever that close posted.
        executor.reset();
        screen.pump();
    }

    // Ends the code, writes the files, makes the executor and starts the decoder.
    void start(bool withInterface = true)
    {
        scene.load();
        // start(false) leaves the interface file out, which AMissingInterfaceFileFinishesAtOnce
        // relies on.
        if (withInterface)
            tyr5album::test::writeAlbumInterface(scene.dir.path());
        // The executor gets the scenario reader for image resources, the screen root as parent of
        // its window and the fake layers for 0x312. It must be registered before start(0) so that
        // the commands find it.
        executor = std::make_unique<AlbumWindowCmdExecutor>(root, nullptr, &scene.reader, screen.root(), nullptr, &layers);
        scene.decoder->registerExecutor(executor.get());
        // An ASSERT inside a helper only returns from start(), so tests check waiting() or
        // stopped() afterwards.
        ASSERT_TRUE(scene.decoder->start(0));
        run();
    }
    // Runs the decoder (and whatever the screen posts) until it stops or waits.
    void run()
    {
        // At most 1000 rounds, so a decoder that never settles cannot hang the test. Each round
        // runs due timer tasks and then the screen's posted messages, which is how a closed window
        // lets its command finish.
        for (int n = 0; n < 1000 && scene.decoder->isScheduled(); ++n) {
            ruvo::core::GlobalTimerTaskManager::getInstance().process();
            screen.pump();
        }
        // A last pump handles what the final round posted, and runs even when the decoder was
        // never scheduled.
        screen.pump();
    }
    // Executing means a command is still in progress, here an open album window holding the
    // decoder.
    bool waiting() const { return scene.decoder->state() == tyr::Decoder::Executing; }
    bool stopped() const { return scene.decoder->state() == tyr::Decoder::Stopped; }

    std::shared_ptr<AlbumDirectory> addDirectory(AlbumDirectory& parent, const char16_t* name)
    {
        auto d = std::make_shared<AlbumDirectory>(name, name, nullptr);
        parent.addChild(d);
        return d;
    }
    void addLayered(AlbumDirectory& parent, const char16_t* name, std::vector<AlbumMultipleImageVyr::Entry> entries)
    {
        // Each entry pairs an image resource with a shown/hidden condition. The picture has no
        // thumbnail, and its image is the layered one read through the scenario reader.
        parent.addChild(std::make_shared<AlbumPicture>(name, name, nullptr,
            std::make_shared<AlbumMultipleImageVyr>(&scene.reader, std::move(entries))));
    }
    void show(std::vector<int32_t> images, const char* typeName = "ImageLayer")
    {
        // Earlier layers are cleared so each case sees only its own list; ids restart at 1 on
        // every call.
        layers.reset();
        int32_t id = 1;
        for (int32_t image : images)
            layers.addLayer(id++, std::make_shared<FakeLayer>(typeName, image));
    }
};

TEST_F(AlbumWindowCmdTest, OpenWaitsUntilTheWindowClosesAndKeepsItsSettings)
{
    auto d = addDirectory(*root, u"d");
    // Pictures pa to pz cycle through image resources 0 to 3. Five columns give six rows, hence
    // the scroll maximum of 6.
    for (int i = 0; i < 26; ++i) {
        std::u16string name = u"p" + std::u16string(1, char16_t(u'a' + i));
        d->addChild(std::make_shared<AlbumPicture>(name, name, std::make_shared<AlbumImageVyr>(&scene.reader, i % 4),
            std::make_shared<AlbumImageVyr>(&scene.reader, i % 4)));
    }
    // Three open commands: /d, /d again with an integer operand, and the root. Each waits for its
    // window to close before the next runs.
    scene.c.command(0x310, { scene.text(0, "/d") });
    scene.c.command(0x310, { scene.text(0, "/d"), S::integer(1, 0) });
    scene.c.command(0x310, {}); // the root
    start();
    // pa, entry 0, is never marked, so it stays unseen; pb is marked only after this window has
    // listed its entries.
    executor->seenState()->markSeen(u"/d/pb"); // seen from the next window on
    // The executor registered for 0x310 also serves 0x311 and 0x312.
    EXPECT_EQ(scene.decoder->executorFor(0x311), executor.get());
    EXPECT_EQ(scene.decoder->executorFor(0x312), executor.get());
    ASSERT_TRUE(waiting());
    ASSERT_TRUE(executor->isAlbumOpen());
    AlbumWindow* w = executor->window();
    EXPECT_EQ(w->scrollBar().maximum(), 6);
    EXPECT_FALSE(w->entries()[0].seen);
    EXPECT_FALSE(executor->openAlbumWindow(u"/", true)); // one at a time

    w->setRepeat(true);
    w->setSlideTime(5000);
    // Shutdown writes the open window's settings.
    EXPECT_EQ(executor->currentSettings(), (AlbumSettings { 5000, true, false, true }));
    // settings() still holds the stored values until the window closes.
    EXPECT_FALSE(executor->settings().repeat);
    // Escape closes the window, the first 0x310 finishes and the second opens a new window.
    screen.key(27);
    run();
    // The next command opened a new window with the kept settings.
    ASSERT_TRUE(waiting());
    EXPECT_EQ(executor->settings().slideTime, 5000);
    EXPECT_TRUE(executor->settings().repeat);
    ASSERT_NE(executor->window(), w);
    EXPECT_EQ(executor->window()->getSlideTime(), 5000);
    EXPECT_TRUE(executor->window()->getRepeat());

    executor->window()->openEntry(1);
    ASSERT_NE(executor->window()->pictureView(), nullptr);
    executor->window()->pictureView()->setBarVisible(false);
    // Opening entry 1 gave a picture view with its bar hidden, and that state is carried back
    // through the view and the window when they close.
    screen.rightClick(400, 300); // closes the picture view
    screen.rightClick(400, 300); // and the album
    run();
    ASSERT_TRUE(waiting());
    EXPECT_FALSE(executor->settings().barVisible);
    // The third command opened the root, whose only child is d.
    EXPECT_EQ(executor->window()->entries().size(), 1u); // the root: directory d

    // With no command left, closing lets the decoder stop and removes the window from the screen
    // root.
    screen.click(executor->window()->button(AlbumWindow::CloseAlbum));
    run();
    EXPECT_TRUE(stopped());
    EXPECT_FALSE(executor->isAlbumOpen());
    EXPECT_EQ(screen.root()->getChildren().size(), 0u);
}

TEST_F(AlbumWindowCmdTest, DecoderResetClosesTheAlbum)
{
    scene.c.command(0x310, {});
    start();
    ASSERT_TRUE(executor->isAlbumOpen());
    // reset() while the command waits closes the window; the pump lets its removal from the screen
    // take effect.
    scene.decoder->reset();
    screen.pump();
    EXPECT_FALSE(executor->isAlbumOpen());
    EXPECT_EQ(executor->window(), nullptr);
    EXPECT_EQ(screen.root()->getChildren().size(), 0u);
}

TEST_F(AlbumWindowCmdTest, AMissingInterfaceFileFinishesAtOnce)
{
    std::vector<std::string> captions;
    // Each message box's caption is recorded instead of shown. The previous handler is put back
    // before the checks, so a failing check cannot leave this one installed.
    auto previous = ruvo::platform::setMessageBoxHandler(
        [&](const std::string& caption, const std::string&) { captions.push_back(caption); });
    scene.c.command(0x310, {});
    // Without the interface file the open command cannot load its images: it shows one box, opens
    // nothing and lets the decoder run to its end.
    start(false);
    ruvo::platform::setMessageBoxHandler(previous);
    EXPECT_TRUE(stopped());
    EXPECT_FALSE(executor->isAlbumOpen());
    EXPECT_EQ(captions, std::vector<std::string> { "画像読み込みに失敗。" });
    EXPECT_EQ(screen.root()->getChildren().size(), 0u);
}

TEST_F(AlbumWindowCmdTest, MarkSeenPathsAndEverything)
{
    // This executor has no reader, screen or layers; 0x311 needs only the seen state.
    executor = std::make_unique<AlbumWindowCmdExecutor>(root, nullptr);
    // Text operands are the paths to mark; integer(1, 0) does not mark everything, and the tag-7
    // operand adds no path.
    scene.c.command(0x311, { scene.text(0, "/a"), scene.text(0, "/b/c"), S::integer(1, 0), S::integer(7, 3) });
    scene.load();
    scene.run(*executor);
    EXPECT_EQ(executor->seenState()->seenPaths(), (std::set<std::u16string> { u"/a", u"/b/c" }));
    EXPECT_FALSE(executor->seenState()->isAllSeen());

    // A second scene reuses the same executor, whose seen state persists. integer(1, 1) marks
    // everything, after which "/later" is not stored and any path, even an unknown one, counts as
    // seen.
    AlbumTestScene second;
    second.c.command(0x311, { S::integer(1, 1), second.text(0, "/later") });
    second.load();
    second.run(*executor);
    EXPECT_TRUE(executor->seenState()->isAllSeen());
    EXPECT_TRUE(executor->seenState()->seenPaths().empty()); // nothing added after everything
    EXPECT_TRUE(executor->seenState()->isSeen(u"/no/such/picture"));
}

TEST_F(AlbumWindowCmdTest, LayerConditions)
{
    using E = AlbumMultipleImageVyr::Entry;
    // Entry condition 1 needs the image shown, 0 needs it hidden, and other values (2, 3, 7 in
    // "free") add no condition.
    addLayered(*root, u"both", { E { 0, 1 }, E { 1, 0 } }); // 0 shown, 1 not shown
    addLayered(*root, u"none", {});                         // always
    addLayered(*root, u"free", { E { 0, 2 }, E { 1, 3 }, E { 2, 7 } }); // no condition
    // A single-image picture and a picture with no image match in none of the cases.
    root->addChild(std::make_shared<AlbumPicture>(u"single", u"", nullptr, std::make_shared<AlbumImageVyr>(&scene.reader, 0)));
    root->addChild(std::make_shared<AlbumPicture>(u"empty", u"", nullptr, nullptr));
    auto sub = addDirectory(*root, u"sub");
    addLayered(*sub, u"two", { E { 2, 1 }, E { 3, 1 } });
    // The text operand selects no path; the command walks the whole tree.
    scene.c.command(0x312, { scene.text(0, "ignored") });
    scene.load();
    // No parent screen is given; matchesScreen needs only the reader and the layers.
    executor = std::make_unique<AlbumWindowCmdExecutor>(root, nullptr, &scene.reader, nullptr, nullptr, &layers);

    struct Case {
        std::vector<int32_t> shown;
        const char* typeName;
        std::set<std::u16string> matching;
    };
    // Trace of { 0, 1 }: "both" needs 0 shown, which holds, and 1 hidden, which fails, so it drops
    // out. "sub/two" needs 2 and 3 shown, which only the fourth case meets.
    const Case cases[] = {
        { {}, "ImageLayer", { u"none", u"free" } },
        { { 0 }, "ImageLayer", { u"both", u"none", u"free" } },
        { { 0, 1 }, "ImageLayer", { u"none", u"free" } },
        { { 2, 3 }, "ImageLayer", { u"none", u"free", u"sub/two" } },
        { { 0, 2, 3 }, "TextLayer", { u"none", u"free" } }, // only image layers count
    };
    for (const Case& c : cases) {
        show(c.shown, c.typeName);
        std::set<std::u16string> matching;
        for (const auto& child : root->children())
            if (auto* p = dynamic_cast<AlbumPicture*>(child.get()); p && executor->matchesScreen(*p))
                matching.insert(p->name());
        // The loop above looks only at the root's direct children, so the picture in sub is
        // checked on its own.
        if (auto* p = dynamic_cast<AlbumPicture*>(sub->children()[0].get()); executor->matchesScreen(*p))
            matching.insert(u"sub/two");
        EXPECT_EQ(matching, c.matching) << c.shown.size() << " " << c.typeName;
    }

    // The command walks the tree with full paths.
    show({ 0, 2, 3 });
    // Images 0, 2 and 3 are shown as image layers, so "both" matches (1 is hidden) and so does
    // "sub/two".
    scene.run(*executor);
    EXPECT_EQ(executor->seenState()->seenPaths(), (std::set<std::u16string> { u"/both", u"/none", u"/free", u"/sub/two" }));
    EXPECT_FALSE(executor->seenState()->isSeen(u"/single"));
    layers.reset();
}
