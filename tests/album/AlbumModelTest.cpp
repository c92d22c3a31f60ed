/*
 * Tests the album model: path splitting and lookup, tree teardown at great depth, the model
 * commands run through AlbumModelCmdExecutor over an AlbumTestScene, and the composition of
 * layered pictures. dump renders a tree as one string, so a whole tree is checked in one
 * comparison. ModelRun assembles the commands, loads the scene, optionally prepares its variables,
 * then runs the executor.
 */
#include "album/AlbumImageVyr.h"
#include "album/AlbumModel.h"
#include "album/AlbumModelCmdExecutor.h"
#include "core/IOException.h"
#include "core/ByteArrayOutputStream.h"
#include "image/Image.h"
#include "tests/album/AlbumTestScene.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tyr5album;
using namespace tyr5album::album;
using tyr5album::test::AlbumTestScene;

namespace {

// The tree as text: each child's name, a directory's children in brackets, separated by spaces.
std::string dump(const AlbumDirectory& directory)
{
    // Example: root holding directory a (with empty directory b and picture p) and picture r gives
    // "a[b[] p] r". Names are narrowed unit by unit to char.
    std::string text;
    for (const auto& child : directory.children()) {
        if (!text.empty())
            text += ' ';
        for (char16_t unit : child->name())
            text += char(unit);
        if (auto* sub = dynamic_cast<AlbumDirectory*>(child.get()))
            text += "[" + dump(*sub) + "]";
    }
    return text;
}

// Runs the code that the function writes through a model executor over a fresh scene.
struct ModelRun {
    // The code is written before load. The before hook runs after the executor exists but before
    // the run, so values it sets are seen by the commands.
    explicit ModelRun(const std::function<void(AlbumTestScene&)>& code,
        const std::function<void(AlbumTestScene&)>& before = {})
    {
        code(scene);
        scene.load();
        executor = std::make_unique<AlbumModelCmdExecutor>(&scene.reader);
        if (before)
            before(scene);
        scene.run(*executor);
    }

    const AlbumDirectory& root() const { return *executor->root(); }
    // Null when the path is missing or names a directory.
    std::shared_ptr<AlbumPicture> picture(const std::u16string& path) const
    {
        return std::dynamic_pointer_cast<AlbumPicture>(findElement(executor->root(), path));
    }

    AlbumTestScene scene;
    std::unique_ptr<AlbumModelCmdExecutor> executor;
};

}

TEST(AlbumPaths, SplitPath)
{
    struct Case {
        std::u16string path, directory, leaf;
    };
    // From these cases: no slash gives an all-leaf path. A trailing slash gives the whole path as
    // directory with an empty leaf. A single leading slash keeps "/" as the directory.
    const Case cases[] = {
        { u"", u"", u"" },
        { u"abc", u"", u"abc" },
        { u"/", u"/", u"" },
        { u"/a", u"/", u"a" },
        { u"/a/", u"/a/", u"" },
        { u"/a/b", u"/a", u"b" },
        { u"/a/b/c", u"/a/b", u"c" },
        { u"a/b", u"a", u"b" },
        { u"//x", u"/", u"x" },
    };
    for (const Case& c : cases) {
        auto [directory, leaf] = splitPath(c.path);
        EXPECT_EQ(directory, c.directory) << std::string(c.path.begin(), c.path.end());
        EXPECT_EQ(leaf, c.leaf) << std::string(c.path.begin(), c.path.end());
    }
    EXPECT_EQ(joinPath(u"/", u"a"), u"/a");
    EXPECT_EQ(joinPath(u"/a", u"b"), u"/a/b");
}

TEST(AlbumPaths, FindDirectoryAndElement)
{
    auto root = AlbumDirectory::makeRoot();
    EXPECT_EQ(root->name(), u"root");
    EXPECT_EQ(root->title(), u"root");
    auto a = std::make_shared<AlbumDirectory>(u"a", u"A", nullptr);
    auto b = std::make_shared<AlbumDirectory>(u"b", u"B", nullptr);
    auto p = std::make_shared<AlbumPicture>(u"p", u"P", nullptr, nullptr);
    root->addChild(a);
    a->addChild(b);
    a->addChild(p);
    struct Case {
        std::u16string path;
        AlbumDirectory* directory;
    };
    // Lookup needs an absolute path, exact case and a directory at every step. Empty segments
    // fail, while one trailing slash is accepted.
    const Case cases[] = {
        { u"", nullptr }, { u"a", nullptr }, { u"/", root.get() }, { u"/a", a.get() }, { u"/a/", a.get() },
        { u"/a/b", b.get() }, { u"/a/b/", b.get() }, { u"/A", nullptr }, { u"/a/p", nullptr }, { u"/a/p/", nullptr },
        { u"/a/x/b", nullptr }, { u"//", nullptr }, { u"/a//b", nullptr },
    };
    for (const Case& c : cases)
        EXPECT_EQ(findDirectory(root, c.path).get(), c.directory) << std::string(c.path.begin(), c.path.end());
    EXPECT_EQ(findElement(root, u"/a/p"), p);
    EXPECT_EQ(findElement(root, u"/a/b"), b);
    EXPECT_EQ(findElement(root, u"/a/q"), nullptr);
    EXPECT_EQ(findElement(root, u"/x/p"), nullptr);
    // Out of range on either side gives null.
    EXPECT_EQ(a->getChildAt(1), p);
    EXPECT_EQ(a->getChildAt(2), nullptr);
    EXPECT_EQ(a->getChildAt(-1), nullptr);
}

TEST(AlbumModel, DeepChainsGoWithoutRecursion)
{
    // Deeper than any stack allows one frame per level; a directory held elsewhere keeps its subtree.
    constexpr int kDepth = 200000;
    auto root = AlbumDirectory::makeRoot();
    std::shared_ptr<AlbumDirectory> kept;
    AlbumDirectory* tail = root.get();
    // Each level holds a picture and the next directory. kept sits three levels above the bottom,
    // so once the chain is cut from root, kept still has both of its children and two levels below
    // it.
    for (int level = 0; level < kDepth; ++level) {
        auto next = std::make_shared<AlbumDirectory>(u"d", u"D", nullptr);
        next->addChild(std::make_shared<AlbumPicture>(u"p", u"P", nullptr, nullptr));
        tail->addChild(next);
        tail = next.get();
        if (level == kDepth - 3)
            kept = next;
    }
    ASSERT_TRUE(root->removeChild(u"d"));
    EXPECT_EQ(root->childCount(), 0u);
    ASSERT_EQ(kept->childCount(), 2u);
    auto below = kept->findChildDirectory(u"d");
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(below->childCount(), 2u);
    EXPECT_NE(below->findChildDirectory(u"d"), nullptr);

    // The same chain under a root that goes as a whole.
    root = AlbumDirectory::makeRoot();
    tail = root.get();
    for (int level = 0; level < kDepth; ++level) {
        auto next = std::make_shared<AlbumDirectory>(u"d", u"D", nullptr);
        tail->addChild(next);
        tail = next.get();
    }
    // Dropping the only owner of root destroys all 200,000 levels in one go.
    root.reset();
}

TEST(AlbumModelCommands, BuildTheTree)
{
    using S = AlbumTestScene;
    ModelRun run([](S& s) {
        s.c.command(0x300, { s.text(0, "/a/b"), s.text(1, "too early") }); // no /a yet
        s.c.command(0x300, { s.text(0, "/a"), s.text(1, "Alpha"), S::integer(2, 3) });
        s.c.command(0x300, { s.text(0, "/a/b"), s.text(1, "Beta") });
        s.c.command(0x300, { s.text(0, "/a"), s.text(1, "second a") }); // taken: the first stays
        s.c.command(0x301, { s.text(0, "/a"), s.text(1, "picture a") }); // taken by a directory
        s.c.command(0x300, { s.text(0, "c"), s.text(1, "relative") });
        s.c.command(0x300, { s.text(1, "no path") });
        s.c.command(0x301, { s.text(0, "/a/p"), s.text(1, "Pic"), S::integer(2, 1), S::integer(3, 0), S::integer(9, 5) });
        s.c.command(0x301, { s.text(0, "/q"), s.text(0, "/r") }); // a tag given twice keeps its last value
        s.c.command(0x301, { s.text(0, "/missing/p") });
    });
    // Expected tree: the early /a/b, the second /a, picture /a, the relative and pathless commands
    // and /missing/p add nothing, and /q gives way to /r.
    EXPECT_EQ(dump(run.root()), "a[b[] p] r");
    auto a = findElement(run.executor->root(), u"/a");
    // Tag 2 on a directory gives a resource thumbnail with that index; /a/b, without tag 2, has
    // none.
    EXPECT_EQ(a->title(), u"Alpha");
    auto thumbnail = std::dynamic_pointer_cast<AlbumImageVyr>(a->thumbnail());
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->index(), 3);
    EXPECT_FALSE(findElement(run.executor->root(), u"/a/b")->thumbnail());
    auto p = run.picture(u"/a/p");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->title(), u"Pic");
    // With tags 2 and 3 the picture has a thumbnail and a single-resource image; /r, without tag
    // 3, has no image.
    EXPECT_TRUE(p->thumbnail());
    EXPECT_TRUE(std::dynamic_pointer_cast<AlbumImageVyr>(p->getImage()));
    EXPECT_FALSE(run.picture(u"/r")->getImage());
}

TEST(AlbumModelCommands, RemoveEmptiesOrRemoves)
{
    struct Case {
        const char* path;
        const char* tree;
    };
    // From these cases: a trailing slash empties the directory but keeps it, so "/" empties the
    // root. Without a slash the element goes. Relative, empty and missing paths leave the tree as
    // built.
    const Case cases[] = {
        { "/", "" },
        { "/a/", "a[] x" },
        { "/a", "x" },
        { "/a/b", "a[p q] x" },
        { "/a/q", "a[b[z] p] x" },
        { "/a/nothing", "a[b[z] p q] x" },
        { "a", "a[b[z] p q] x" },
        { "/nothing/", "a[b[z] p q] x" },
        { "", "a[b[z] p q] x" },
    };
    for (const Case& c : cases) {
        using S = AlbumTestScene;
        ModelRun run([&c](S& s) {
            s.c.command(0x300, { s.text(0, "/a") });
            s.c.command(0x300, { s.text(0, "/a/b") });
            s.c.command(0x301, { s.text(0, "/a/b/z") });
            s.c.command(0x301, { s.text(0, "/a/p") });
            s.c.command(0x301, { s.text(0, "/a/q") });
            s.c.command(0x301, { s.text(0, "/x") });
            s.c.command(0x303, { s.text(0, c.path) });
        });
        EXPECT_EQ(dump(run.root()), c.tree) << c.path;
    }
}

TEST(AlbumModelCommands, CountEntriesOnlyOfDirectories)
{
    using S = AlbumTestScene;
    ModelRun run(
        [](S& s) {
            s.c.command(0x300, { s.text(0, "/a") });
            s.c.command(0x300, { s.text(0, "/a/b") });
            s.c.command(0x301, { s.text(0, "/a/p") });
            s.c.command(0x302, { s.text(0, "/a"), S::variable(1, 0) });
            s.c.command(0x302, { s.text(0, "/a/p"), S::variable(1, 1) }); // a picture
            s.c.command(0x302, { s.text(0, "/nothing"), S::variable(1, 2) });
            s.c.command(0x302, { s.text(0, "/"), S::variable(1, 3) });
            s.c.command(0x302, { s.text(0, "/a") }); // no variable
        },
        [](S& s) {
            // Every variable starts at -7, so any that the commands leave untouched show it.
            for (uint8_t m = 0; m < 4; ++m)
                s.setIntAt(m, -7);
        });
    // /a holds b and p, giving 2; the root holds only a, giving 1; the picture and the missing
    // path leave -7.
    EXPECT_EQ(run.scene.intAt(0), 2);
    EXPECT_EQ(run.scene.intAt(1), -7);
    EXPECT_EQ(run.scene.intAt(2), -7);
    EXPECT_EQ(run.scene.intAt(3), 1);
}

TEST(AlbumModelCommands, PictureLayersTakeTheModeOfTheTagBefore)
{
    using S = AlbumTestScene;
    using Entry = AlbumMultipleImageVyr::Entry;
    ModelRun run([](S& s) {
        // Tag 4 sets the mode of the next tag 3 only; later tags 3 are mode 1 again.
        s.c.command(0x301, { s.text(0, "/m"), S::integer(4, 0), S::integer(3, 0), S::integer(3, 1), S::integer(4, 3),
                               S::integer(4, 2), S::integer(3, 2), S::integer(3, 3) });
        // One layer keeps no mode: the picture is that image.
        s.c.command(0x301, { s.text(0, "/one"), S::integer(4, 0), S::integer(3, 2) });
        s.c.command(0x301, { s.text(0, "/hidden"), S::integer(4, 0), S::integer(3, 0), S::integer(4, 2), S::integer(3, 1) });
    });
    // Entries are (index, mode). Before index 2 two tag-4 values appear, and the later one, 2, is
    // the one kept.
    auto multiple = std::dynamic_pointer_cast<AlbumMultipleImageVyr>(run.picture(u"/m")->getImage());
    ASSERT_TRUE(multiple);
    EXPECT_EQ(multiple->entries(), (std::vector<Entry> { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 1 } }));

    // A single layer collapses into a plain AlbumImageVyr for that resource.
    auto one = std::dynamic_pointer_cast<AlbumImageVyr>(run.picture(u"/one")->getImage());
    ASSERT_TRUE(one);
    EXPECT_EQ(one->index(), 2);
    auto image = one->loadImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(AlbumTestScene::pixel(*image, 0, 0), 0x800000FFu);

    // Modes 0 and 2 draw nothing: the picture has no image.
    auto hidden = run.picture(u"/hidden")->getImage();
    ASSERT_TRUE(std::dynamic_pointer_cast<AlbumMultipleImageVyr>(hidden));
    EXPECT_FALSE(hidden->loadImage());
}

TEST(AlbumModelCommands, SaveAndRestoreThrow)
{
    AlbumModelCmdExecutor executor(nullptr);
    ruvo::io::ByteArrayOutputStream out;
    EXPECT_THROW(executor.saveState(out), ruvo::io::IOException);
    // Command indexes 0 and 3 map to 0x300 and 0x303; index 4 gives 0.
    EXPECT_EQ(executor.commandCode(0), 0x300);
    EXPECT_EQ(executor.commandCode(3), 0x303);
    EXPECT_EQ(executor.commandCode(4), 0);
}

TEST(AlbumMultipleImage, ComposesDrawnLayersAtTheirOrigins)
{
    AlbumTestScene scene;
    scene.load();
    using Entry = AlbumMultipleImageVyr::Entry;
    struct Case {
        std::vector<Entry> entries;
        // Expected pixels at (0, 0), (3, 1), (4, 2), (5, 3); 0 when the image is empty.
        uint32_t at00, at31, at42, at53;
    };
    const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, white = 0xFFFFFFFFu;
    const Case cases[] = {
        // The red base, the green square at (3, 1): its buffer covers (3..4, 1..2).
        { { { 0, 1 }, { 1, 1 } }, red, green, green, red },
        // Mode 3 draws, modes 0 and 2 do not; a missing resource is skipped.
        { { { 3, 0 }, { 0, 3 }, { 1, 2 }, { 99, 1 }, { 3, 1 } }, white, white, red, red },
        { { { 4, 1 }, { 0, 7 } }, 0, 0, 0, 0 },
        { {}, 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        // Each case builds a fresh picture over the same loaded scene; an at00 of 0 marks a case
        // that must load no image.
        AlbumMultipleImageVyr picture(&scene.reader, c.entries);
        auto image = picture.loadImage();
        if (c.at00 == 0) {
            EXPECT_FALSE(image);
            continue;
        }
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), 6);
        EXPECT_EQ(AlbumTestScene::pixel(*image, 0, 0), c.at00);
        EXPECT_EQ(AlbumTestScene::pixel(*image, 3, 1), c.at31);
        EXPECT_EQ(AlbumTestScene::pixel(*image, 4, 2), c.at42);
        EXPECT_EQ(AlbumTestScene::pixel(*image, 5, 3), c.at53);
    }
    // The cached resource image stays untouched by the composition.
    AlbumImageVyr base(&scene.reader, 0);
    EXPECT_EQ(AlbumTestScene::pixel(*base.loadImage(), 3, 1), red);
}
