// The component tree: stacking order, ownership, invalidation with opaque cover, deferred changes,
// visible rectangles and painting from the frontmost opaque component.
#include "tests/support/ui/ScreenFakes.h"
#include "image/Image.h"
#include "raster3d/Canvas.h"
#include "ui/ComponentHandle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

using namespace ruvo::imagecompo;
using ruvo::test::ColorComponent;
using ruvo::test::FakeScreen2D;
using ruvo::test::InvalidationRecorder;
using ruvo::test::nameOf;

namespace {

using Rects = std::vector<Rect>;

// Returns the children in getChildren order. Painting follows this order, so the first name is the
// rearmost and the last is the frontmost.
std::vector<std::string> childNames(const Component& parent)
{
    std::vector<std::string> names;
    for (const Component* c : parent.getChildren())
        names.push_back(nameOf(c));
    return names;
}

// Defaults to position 0,0, z 0 and opaque black. The component is made visible last, after its
// geometry is set.
ComponentPtr<ColorComponent> makeColor(const char* name, Rect rect, int32_t x = 0, int32_t y = 0, int32_t z = 0,
    std::vector<std::string>* log = nullptr, uint32_t color = 0xFF000000)
{
    auto c = makeComponent<ColorComponent>(name, color, log);
    c->setRect(rect);
    c->setPosition(x, y);
    c->setZOrder(z);
    c->setVisible(true);
    return c;
}

// The root is an InvalidationRecorder. The tests read root->rects as the rectangles invalidated
// below it, in root coordinates.
struct TreeFixture : ::testing::Test {
    ComponentPtr<InvalidationRecorder> root = makeComponent<InvalidationRecorder>();
    void SetUp() override
    {
        root->setRect({ 0, 0, 100, 100 });
        root->setVisible(true);
    }
};

using ComponentTree = TreeFixture;

}

TEST_F(ComponentTree, ChildrenStayInDescendingZOrderAndEqualsGoInFront)
{
    auto a = makeColor("a", { 0, 0, 1, 1 });
    auto b = makeColor("b", { 0, 0, 1, 1 });
    auto c = makeColor("c", { 0, 0, 1, 1 }, 0, 0, 5);
    root->addChild(a.get());
    root->addChild(b.get());
    root->addChild(c.get());
    // The higher z order goes to the back, so c with z 5 comes first. b, added after a with the
    // same z, goes in front of it.
    EXPECT_EQ(childNames(*root), (std::vector<std::string> { "c", "a", "b" }));

    root->addChild(a.get()); // re-adding moves it to the front of its group
    EXPECT_EQ(childNames(*root), (std::vector<std::string> { "c", "b", "a" }));

    c->setZOrder(0); // equal to the next sibling: behind the whole group of equals
    EXPECT_EQ(childNames(*root), (std::vector<std::string> { "b", "a", "c" }));
    b->setZOrder(-3);
    EXPECT_EQ(childNames(*root), (std::vector<std::string> { "a", "c", "b" }));
    // For a z 0, c z 0 and b z -3, inserting z 0 gives index 2: after the last equal child and
    // before b.
    EXPECT_EQ(Component::findChildInsertPosition(root->getChildren(), 0), 2u);
}

TEST_F(ComponentTree, RefusedChildrenAndReferenceCounts)
{
    auto a = makeColor("a", { 0, 0, 1, 1 });
    auto inner = makeColor("inner", { 0, 0, 1, 1 });
    root->addChild(a.get());
    a->addChild(inner.get());
    // One reference is held by the handle and one by root as parent.
    EXPECT_EQ(a->refCount(), 2);

    // Each of the four additions below is refused: itself, an ancestor, a child owned by another
    // parent, and null. The checks that follow confirm the tree is unchanged.
    a->addChild(a.get());
    inner->addChild(root.get()); // an ancestor
    auto other = makeComponent<InvalidationRecorder>();
    other->addChild(inner.get()); // owned elsewhere
    a->addChild(nullptr);
    EXPECT_EQ(inner->getParent(), a.get());
    EXPECT_TRUE(other->getChildren().empty());
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_TRUE(root->isAncestorOrSelfOf(inner.get()));
    EXPECT_FALSE(inner->isAncestorOrSelfOf(root.get()));

    root->removeChild(a.get());
    // removeChild gives up the parent's reference and clears the parent pointer.
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(a->getParent(), nullptr);
    root->removeChild(a.get()); // not a child: nothing
    EXPECT_EQ(a->refCount(), 1);
}

TEST_F(ComponentTree, DestroyingTheLastHandleOfADetachedParentReleasesItsChildren)
{
    auto inner = makeColor("inner", { 0, 0, 1, 1 });
    {
        auto a = makeColor("a", { 0, 0, 1, 1 });
        a->addChild(inner.get());
        EXPECT_EQ(inner->refCount(), 2);
    }
    // Destroying a's last handle drops its reference to inner and detaches it.
    EXPECT_EQ(inner->refCount(), 1);
    EXPECT_EQ(inner->getParent(), nullptr);
}

TEST_F(ComponentTree, GeometryChangesInvalidateWhatChanged)
{
    auto a = makeColor("a", { 0, 0, 20, 20 }, 10, 10);
    root->addChild(a.get());
    EXPECT_EQ(root->rects, (Rects { { 10, 10, 20, 20 } }));

    struct Case {
        const char* what;
        std::function<void()> change;
        Rects expected;
    };
    // The cases run in order on the same a, each starting from where the previous one left it.
    // Overlapping move: 10..30 and 15..35 merge into 10..35, width 25. Own part: a at 0,0 is
    // 30x20, so 25..35 by 15..25 is clipped to 5 by 5. Clipped to the parent: 90..120 by 95..115
    // is cut at the root's 100, giving 10 by 5.
    std::vector<Case> cases = {
        { "overlapping move: one union", [&] { a->setPosition(15, 10); }, { { 10, 10, 25, 20 } } },
        { "far move: old area first", [&] { a->setPosition(60, 60); }, { { 15, 10, 20, 20 }, { 60, 60, 20, 20 } } },
        { "growing", [&] { a->setSize(30, 20); }, { { 60, 60, 30, 20 } } },
        { "hiding invalidates before the flag", [&] { a->setVisible(false); }, { { 60, 60, 30, 20 } } },
        { "a hidden component is not invalidated", [&] { a->setPosition(0, 0); }, {} },
        { "showing", [&] { a->setVisible(true); }, { { 0, 0, 30, 20 } } },
        { "part of the own rectangle", [&] { Rect r { 25, 15, 10, 10 }; a->invalidateRect(&r); }, { { 25, 15, 5, 5 } } },
        { "clipped to the parent", [&] { a->setPosition(90, 95); }, { { 0, 0, 30, 20 }, { 90, 95, 10, 5 } } },
    };
    for (const Case& c : cases) {
        root->rects.clear();
        c.change();
        EXPECT_EQ(root->rects, c.expected) << c.what;
    }
}

TEST_F(ComponentTree, InvalidationsCoveredByAnOpaqueComponentInFrontAreDropped)
{
    auto back = makeColor("back", { 0, 0, 20, 20 }, 10, 10);
    // front has z -1, so it lies in front of back. Its opaque 50x50 covers back's whole 10..30
    // area.
    auto front = makeColor("front", { 0, 0, 50, 50 }, 0, 0, -1);
    front->setOpaque(true);
    root->addChild(back.get());
    root->addChild(front.get());
    root->rects.clear();

    back->invalidateRect();
    EXPECT_TRUE(root->rects.empty());
    back->setPosition(40, 40); // the old area is covered, the new one only partly
    // back's old area lies fully under front and is dropped. The new area 40..60 is only partly
    // covered, and it is reported whole, not cut to its uncovered part.
    EXPECT_EQ(root->rects, (Rects { { 40, 40, 20, 20 } }));

    // Hiding the children of a component invalidates its extent first.
    root->rects.clear();
    front->setClipChildren(false);
    auto inner = makeColor("inner", { 0, 0, 10, 10 }, 60, 0);
    front->addChild(inner.get());
    root->rects.clear();
    front->setChildrenVisible(false);
    // With child clipping off, inner at x 60 and 10 wide stretches front's extent to 70 by 50.
    // That extent is invalidated before the children are hidden.
    EXPECT_EQ(root->rects, (Rects { { 0, 0, 70, 50 } }));
    EXPECT_TRUE(inner->getVisibleRect().isEmpty());
}

TEST_F(ComponentTree, DeferredChangesApplyInOneStep)
{
    auto a = makeColor("a", { 0, 0, 10, 10 }, 10, 10);
    root->addChild(a.get());
    struct Case {
        const char* what;
        std::function<void()> pending;
        bool result;
        Rects expected;
    };
    // The cases run in order on the same a. Position only: 10..20 and 15..25 in x, 10..20 and
    // 12..22 in y, giving 10,10 by 15,12. applyDeferredChanges returns true only when the
    // rectangle changes. Show and move far reports only the new area, because a was hidden before.
    std::vector<Case> cases = {
        { "no pending flags", [] {}, false, {} },
        { "position only", [&] { a->setPendingX(15); a->setPendingY(12); }, false, { { 10, 10, 15, 12 } } },
        { "rectangle", [&] { a->setPendingRect({ 0, 0, 20, 10 }); }, true, { { 15, 12, 20, 10 } } },
        { "equal values change nothing", [&] { a->setPendingX(15); a->setPendingVisible(true); }, false, {} },
        { "hide invalidates while still visible", [&] { a->setPendingVisible(false); }, false, { { 15, 12, 20, 10 } } },
        { "show and move far", [&] { a->setPendingVisible(true); a->setPendingX(70); }, false, { { 70, 12, 20, 10 } } },
    };
    for (const Case& c : cases) {
        root->rects.clear();
        c.pending();
        EXPECT_EQ(a->applyDeferredChanges(), c.result) << c.what;
        EXPECT_EQ(root->rects, c.expected) << c.what;
        EXPECT_EQ(a->getPendingFlags(), 0u);
    }
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(a->getX(), 70);
}

TEST_F(ComponentTree, VisibleRectanglesAndCoordinates)
{
    auto a = makeColor("a", { 0, 0, 50, 50 }, 60, 70);
    auto b = makeColor("b", { -5, 0, 20, 20 }, 30, 25);
    root->addChild(a.get());
    a->addChild(b.get());
    // b spans root x 85..105, y 95..115: clipped by the root.
    EXPECT_EQ(b->getVisibleRect(), (Rect { -5, 0, 15, 5 }));
    // 100 - 60 - 30 = 10 and 100 - 70 - 25 = 5.
    EXPECT_EQ(b->rootToLocal(100, 100), (Point { 10, 5 }));
    int32_t x = 1;
    int32_t y = 2;
    // b sits at 30,25 in a, so 1,2 becomes 31,27.
    ASSERT_TRUE(a->convertPointFrom(b.get(), x, y));
    EXPECT_EQ((Point { x, y }), (Point { 31, 27 }));
    PointMapping m = root->mapPointToDescendant(b.get(), { 100, 100 });
    EXPECT_TRUE(m.valid);
    EXPECT_EQ((Point { m.x, m.y }), (Point { 10, 5 }));
    // a is not a descendant of b, and stranger is in no common tree, so both mappings fail.
    EXPECT_FALSE(b->mapPointToDescendant(a.get(), { 0, 0 }).valid);
    auto stranger = makeColor("s", { 0, 0, 1, 1 });
    EXPECT_FALSE(a->convertPointFrom(stranger.get(), x, y));

    a->setChildrenVisible(false);
    EXPECT_TRUE(b->getVisibleRect().isEmpty());
    a->setChildrenVisible(true);
    a->setClipChildren(false);
    EXPECT_EQ(a->getExtent(), (Rect { 0, 0, 50, 50 }));
    b->setPosition(40, 40);
    // Unclipped, b moved to 40,40 spans 35..55 by 40..60, which stretches a's extent to 55 by 60.
    EXPECT_EQ(a->getExtent(), (Rect { 0, 0, 55, 60 }));
}

namespace {

// back has z 10, is opaque and fills the screen. mid has z 5, is 10x10 at 5,5 and is not opaque.
// front has z 0, is opaque and is 20x20 at 20,0.
struct PaintFixture : ::testing::Test {
    FakeScreen2D screen { 40, 30 };
    std::vector<std::string> log;
    ComponentPtr<ColorComponent> root = makeColor("root", { 0, 0, 40, 30 }, 0, 0, 0, &log, 0xFF000000);
    ComponentPtr<ColorComponent> back = makeColor("back", { 0, 0, 40, 30 }, 0, 0, 10, &log, 0xFFFF0000);
    ComponentPtr<ColorComponent> mid = makeColor("mid", { 0, 0, 10, 10 }, 5, 5, 5, &log, 0xFF00FF00);
    ComponentPtr<ColorComponent> front = makeColor("front", { 0, 0, 20, 20 }, 20, 0, 0, &log, 0xFF0000FF);

    void SetUp() override
    {
        back->setOpaque(true);
        front->setOpaque(true);
        root->addChild(back.get());
        root->addChild(mid.get());
        root->addChild(front.get());
    }

    void paint(Rect clip)
    {
        log.clear();
        screen.getCanvas()->getImage()->setClipRect(clip);
        root->paintTree(*screen.getCanvas());
    }
};

using Painting = PaintFixture;

}

TEST_F(Painting, StartsAtTheFrontmostOpaqueComponentThatCoversTheClip)
{
    struct Case {
        Rect clip;
        std::vector<std::string> painted;
    };
    // With the full clip, back covers it, so the root is skipped. front covers 20..40 by 0..20
    // exactly. 0,20 by 10 misses front and mid, and back covers it. mid covers 6,6 by 2 but is not
    // opaque, so painting starts at back.
    std::vector<Case> cases = {
        { { 0, 0, 40, 30 }, { "back", "mid", "front" } },
        { { 20, 0, 20, 20 }, { "front" } },
        { { 0, 20, 10, 10 }, { "back" } },
        { { 6, 6, 2, 2 }, { "back", "mid" } },
    };
    for (const Case& c : cases) {
        paint(c.clip);
        EXPECT_EQ(log, c.painted) << c.clip.x << "," << c.clip.y;
    }
    paint({ 0, 0, 40, 30 });
    EXPECT_EQ(screen.pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(screen.pixel(5, 5), 0x00FF00u);
    EXPECT_EQ(screen.pixel(14, 14), 0x00FF00u);
    // mid covers 5..15, so 14,14 is its last pixel and 15,15 is back. front ends at y 20, so 39,20
    // is back again.
    EXPECT_EQ(screen.pixel(15, 15), 0xFF0000u);
    EXPECT_EQ(screen.pixel(20, 0), 0x0000FFu);
    EXPECT_EQ(screen.pixel(39, 19), 0x0000FFu);
    EXPECT_EQ(screen.pixel(39, 20), 0xFF0000u);

    // Without an opaque component everything is drawn, from the root's own content on.
    back->setOpaque(false);
    front->setOpaque(false);
    paint({ 20, 0, 20, 20 });
    // mid lies outside 20..40 by 0..20 and is not painted.
    EXPECT_EQ(log, (std::vector<std::string> { "root", "back", "front" }));
}

TEST_F(Painting, ChildrenAreClippedToTheirParentUnlessItSaysOtherwise)
{
    auto inner = makeColor("inner", { 0, 0, 10, 10 }, 15, 15, 0, &log, 0xFFFFFFFF);
    // mid is at 5,5, so inner covers 20..30 on the screen. It is not painted while mid clips its
    // children.
    mid->addChild(inner.get()); // at 20..30 on the screen, outside mid
    paint({ 0, 0, 40, 30 });
    EXPECT_EQ(log, (std::vector<std::string> { "back", "mid", "front" }));
    mid->setClipChildren(false);
    front->setVisible(false);
    paint({ 0, 0, 40, 30 });
    EXPECT_EQ(log, (std::vector<std::string> { "back", "mid", "inner" }));
    EXPECT_EQ(screen.pixel(20, 20), 0xFFFFFFu);
    EXPECT_EQ(screen.pixel(29, 29), 0xFFFFFFu);
}

TEST_F(Painting, AChildAtTheFarEndOfTheCoordinateRangeIsMissedNotNegated)
{
    // A layer may be placed anywhere in the 32-bit range; moving a clip into its coordinates wraps.
    auto far = makeColor("far", { 0, 0, 10, 10 }, INT32_MIN, INT32_MIN, -1, &log, 0xFFFFFFFF);
    far->setOpaque(true);
    root->addChild(far.get());
    paint({ 0, 0, 40, 30 });
    // The far opaque layer is neither painted nor taken as the start, so back still paints pixel
    // 0,0 red.
    EXPECT_EQ(log, (std::vector<std::string> { "back", "mid", "front" }));
    EXPECT_EQ(screen.pixel(0, 0), 0xFF0000u);
}

TEST_F(Painting, ATraversalThatMissesTheStartRunsOnceMore)
{
    // Overrides paint so that it never paints children and only counts its calls.
    struct Skipping : ColorComponent {
        using ColorComponent::ColorComponent;
        int paints = 0;
        void paint(ruvo::screen2d::Canvas&, Component**) override { ++paints; }
    };
    auto skipping = makeComponent<Skipping>("skipping", 0xFF000000u, &log);
    skipping->setRect({ 0, 0, 40, 30 });
    skipping->setZOrder(-5);
    skipping->setVisible(true);
    root->addChild(skipping.get());
    auto hidden = makeColor("hidden", { 0, 0, 40, 30 }, 0, 0, 0, &log);
    hidden->setOpaque(true);
    skipping->addChild(hidden.get());
    paint({ 0, 0, 40, 30 });
    // hidden, opaque and covering the clip, is chosen as the start, but Skipping's paint never
    // reaches it, so the traversal runs a second time. The empty log shows nothing behind the
    // start was painted in either pass.
    EXPECT_EQ(skipping->paints, 2);
    EXPECT_TRUE(log.empty());
}
