/*
 * Exercises LayerManager directly, without scripts: id lookups, the type registry, removal that
 * spares global layers, delete listeners and focus, reattachment, and the save and load round trip
 * with its failure cases. Fixture builds a screen component with a graph component as its child,
 * registers the test image kind and wraps the two components as global layers -1 and -3. Its add()
 * registers a layer and attaches it, and childIds() maps a layer's child components back to ids,
 * with INT_MIN marking a child that is no layer. saveOf and loadFrom move the manager's state
 * through a memory byte buffer.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "core/OutputStream.h"
#include "layers/LayerAttributes.h"
#include "layers/LayerManager.h"
#include "layers/ManagedLayer.h"
#include "tests/support/layers/TestImageLayer.h"
#include "ui/Component.h"
#include "ui/ComponentHandle.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

using namespace tyr;
using ruvo::imagecompo::Component;
using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::makeComponent;
namespace A = tyr::LayerAttr;

namespace {

std::vector<uint8_t> saveOf(LayerManager& manager)
{
    ruvo::io::ByteArrayOutputStream out;
    manager.save(out);
    return std::vector<uint8_t>(out.data(), out.data() + out.length());
}

bool loadFrom(LayerManager& manager, const std::vector<uint8_t>& bytes)
{
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    // Returns load's result; exceptions from a short record pass through to the caller.
    return manager.load(in);
}

// Records what a delete listener sees while a layer goes.
struct DeleteRecorder final : ManagedLayerDeleteListener {
    explicit DeleteRecorder(LayerManager& m)
        : manager(m)
    {
    }
    // Captures, at the moment of the call, whether focus is still set and whether the id still
    // maps to this layer.
    void layerDeleted(int32_t id, ManagedLayer& layer) override
    {
        ids.push_back(id);
        focusWhileTold.push_back(manager.hasFocusLayer());
        stillRegistered.push_back(manager.findLayer(id).get() == &layer);
    }
    LayerManager& manager;
    std::vector<int32_t> ids;
    std::vector<bool> focusWhileTold;
    std::vector<bool> stillRegistered;
};

// A factory that refuses every record.
struct RejectingType final : ManagedLayerType {
    std::shared_ptr<ManagedLayer> create() override { return nullptr; }
    std::shared_ptr<ManagedLayer> createFromStream(ruvo::io::InputStream&) override { return nullptr; }
    const char* getTypeName() const override { return "Rejecting"; }
};

// A manager with the test layer kind and two global layers over plain components: the screen area -1
// and the graph area -3, which holds the script's layers.
struct Fixture {
    ComponentPtr<Component> screen = makeComponent<Component>();
    ComponentPtr<Component> graph = makeComponent<Component>();
    std::shared_ptr<test::TestImageLayerType> type = std::make_shared<test::TestImageLayerType>(nullptr, nullptr);
    LayerManager manager;

    Fixture()
    {
        screen->setVisible(true);
        screen->setRect({ 0, 0, 64, 48 });
        screen->addChild(graph.get());
        graph->setVisible(true);
        graph->setRect({ 0, 0, 64, 48 });
        manager.addLayerType(type);
        manager.addGlobalLayer(-1, std::make_shared<ManagedGlobalLayer>(screen.get()));
        manager.addGlobalLayer(-3, std::make_shared<ManagedGlobalLayer>(graph.get()));
    }

    // A test layer under the parent id (none: detached) with z 0.
    std::shared_ptr<test::TestImageLayer> add(int32_t id, int32_t parent = -3, bool attach = true)
    {
        std::shared_ptr<test::TestImageLayer> layer = type->make();
        // Equal z keeps siblings in attach order, and setting X to the id lets a reloaded layer be
        // recognized by its value.
        layer->setValue(A::Z, 0);
        layer->setValue(A::X, id);
        layer->applyValues();
        EXPECT_TRUE(manager.addLayer(id, layer));
        if (attach) {
            EXPECT_TRUE(manager.attachToLayer(layer.get(), parent));
        }
        return layer;
    }

    int32_t idOf(const Component* c) const
    {
        LayerManager::FoundId found = manager.findLayerIdByComponent(c);
        return found.found ? found.id : INT_MIN;
    }
    std::vector<int32_t> childIds(int32_t parent) const
    {
        std::vector<int32_t> ids;
        // The order follows the parent component's child list, which is the sibling order the
        // tests check.
        for (Component* c : manager.findLayerComponent(parent)->getChildren())
            ids.push_back(idOf(c));
        return ids;
    }
};

}

TEST(LayerManager, EmptyManagerSavesTheBareRecord)
{
    LayerManager manager;
    const uint8_t expected[17] = { 'L', 'a', 'y', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ(saveOf(manager), std::vector<uint8_t>(expected, expected + 17));
    // Globals change nothing.
    Fixture f;
    EXPECT_EQ(saveOf(f.manager), std::vector<uint8_t>(expected, expected + 17));
}

TEST(LayerManager, TableLookupsAndTypes)
{
    Fixture f;
    auto five = f.add(5);
    auto layer = f.type->make();
    EXPECT_FALSE(f.manager.addLayer(5, layer)); // id in use: the first stays
    EXPECT_EQ(f.manager.findLayer(5).get(), five.get());
    // A null layer is refused and leaves the id free.
    EXPECT_FALSE(f.manager.addLayer(6, nullptr));
    EXPECT_EQ(f.manager.findLayer(6), nullptr);

    // A TestImageLayer is itself the layer, its component and its animation target, so all three
    // lookups find id 5.
    EXPECT_EQ(f.manager.findLayerIdByLayer(five.get()).id, 5);
    EXPECT_EQ(f.manager.findLayerIdByComponent(five.get()).id, 5);
    EXPECT_EQ(f.manager.findLayerIdByAnimationTarget(five.get()).id, 5);
    // A layer that was made but never added has no id.
    EXPECT_FALSE(f.manager.findLayerIdByComponent(layer.get()).found);
    EXPECT_EQ(f.manager.findLayerComponent(-3), f.graph.get());
    // A global layer exposes the graph component but no animation target.
    EXPECT_EQ(f.manager.findLayerAnimationTarget(-3), nullptr);

    f.add(-7);
    // -7 counts as a local layer despite its negative id; the expected lists are in ascending id
    // order.
    EXPECT_EQ(f.manager.findLayersByType("TestImageLayer"), (std::vector<int32_t> { -7, 5 }));
    EXPECT_EQ(f.manager.findLayersByType("ManagedGlobalLayer"), (std::vector<int32_t> { -3, -1 }));
    EXPECT_TRUE(f.manager.findLayersByType("testimagelayer").empty()); // byte for byte
    EXPECT_TRUE(f.manager.findLayersByType(nullptr).empty());

    // A name already registered keeps its first factory; unknown names create nothing.
    f.manager.addLayerType(std::make_shared<test::TestImageLayerType>(nullptr, nullptr));
    EXPECT_EQ(f.manager.findLayerType("TestImageLayer"), f.type.get());
    EXPECT_NE(f.manager.createLayer("TestImageLayer"), nullptr);
    EXPECT_EQ(f.manager.createLayer("Nothing"), nullptr);
    // Only -7 and 5 count; the rejected layer and the globals do not.
    EXPECT_EQ(f.manager.countLocalLayers(), 2u);
}

TEST(LayerManager, GlobalLayersSurviveEveryRemoval)
{
    Fixture f;
    for (int32_t id : { -2, 3, 4, 5, 9 })
        f.add(id);
    // A reversed range removes nothing.
    f.manager.removeLayerRange(5, 3);
    EXPECT_EQ(f.manager.countLocalLayers(), 5u);
    f.manager.removeLayerRange(3, 5, "Other");
    EXPECT_EQ(f.manager.countLocalLayers(), 5u);
    // With the type filter, the range 3 to 5 takes 3, 4 and 5, leaving -2 and 9.
    f.manager.removeLayerRange(3, 5, "TestImageLayer");
    EXPECT_EQ(f.manager.countLocalLayers(), 2u);
    // The full int range clears every local layer while the globals stay.
    f.manager.removeLayerRange(INT_MIN, INT_MAX);
    EXPECT_EQ(f.manager.countLocalLayers(), 0u);

    f.add(1);
    // None of these calls removes layer 1 or a global: -3 is global, layer 1 is not of type Other,
    // and the ManagedGlobalLayer entries are globals.
    f.manager.removeLayer(-3);
    f.manager.removeLayer(1, "Other");
    f.manager.removeLayers("ManagedGlobalLayer");
    EXPECT_NE(f.manager.findLayer(1), nullptr);
    f.manager.removeLayers(nullptr);
    // reset succeeds, removes layer 1 and leaves just the two globals.
    EXPECT_TRUE(f.manager.reset());
    EXPECT_NE(f.manager.findLayer(-1), nullptr);
    EXPECT_NE(f.manager.findLayer(-3), nullptr);
    EXPECT_EQ(f.manager.findLayer(1), nullptr);
    EXPECT_EQ(f.manager.getLayers().size(), 2u);
}

TEST(LayerManager, ErasingTellsListenersFirstAndTakesTheLayerOffTheScreen)
{
    Fixture f;
    DeleteRecorder recorder(f.manager);
    f.manager.addDeleteListener(&recorder);
    // The second registration of the same listener is ignored, so each deletion is recorded once.
    f.manager.addDeleteListener(&recorder);
    auto focused = f.add(2);
    focused->setValue(A::KeyEnabled, 1);
    focused->applyValues();
    f.add(3);
    f.manager.setFocusLayer(2);
    ASSERT_TRUE(f.manager.hasFocusLayer());
    EXPECT_EQ(f.manager.getFocusLayerId(), 2);

    // Somebody else holding the component keeps it alive, but off the screen.
    ComponentPtr<Component> held(focused.get());
    focused.reset();
    f.manager.removeLayer(2);
    // The listener runs after focus has been cleared but while the id still maps to the layer.
    EXPECT_EQ(recorder.ids, std::vector<int32_t> { 2 });
    EXPECT_EQ(recorder.focusWhileTold, std::vector<bool> { false });
    EXPECT_EQ(recorder.stillRegistered, std::vector<bool> { true });
    EXPECT_FALSE(f.manager.hasFocusLayer());
    EXPECT_EQ(f.manager.getFocusLayerId(), 0);
    // The held component is detached from the graph area and no longer maps to an id.
    EXPECT_EQ(held->getParent(), nullptr);
    EXPECT_FALSE(f.manager.findLayerIdByComponent(held.get()).found);
    EXPECT_EQ(f.childIds(-3), std::vector<int32_t> { 3 });

    // Reset erases through the listeners too.
    f.manager.reset();
    EXPECT_EQ(recorder.ids, (std::vector<int32_t> { 2, 3 }));
    EXPECT_TRUE(f.graph->getChildren().empty());
}

TEST(LayerManager, FocusOnALayerWithoutInputLeavesNoFocus)
{
    Fixture f;
    auto layer = f.add(4);
    f.manager.setFocusLayer(4);
    ASSERT_TRUE(f.manager.hasFocusLayer());
    ComponentPtr<Component> plain = makeComponent<Component>();
    // A global layer over a plain component, added through addLayer under id 8, takes no input.
    f.manager.addLayer(8, std::make_shared<ManagedGlobalLayer>(plain.get()));
    // Focusing it drops the earlier focus on 4 instead of keeping it.
    f.manager.setFocusLayer(8);
    EXPECT_FALSE(f.manager.hasFocusLayer());
    EXPECT_EQ(f.manager.getFocusLayerId(), 0);
    // An unknown id also leaves no focus.
    f.manager.setFocusLayer(99);
    EXPECT_FALSE(f.manager.hasFocusLayer());
}

TEST(LayerManager, AttachMovesUnderTheParentOrLeavesDetached)
{
    Fixture f;
    auto a = f.add(1);
    auto b = f.add(2, 1);
    EXPECT_EQ(b->getParent(), a.get());
    // A missing parent 77 fails, yet b is still taken off layer a and left detached.
    EXPECT_FALSE(f.manager.attachToLayer(b.get(), 77));
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_TRUE(a->getChildren().empty());
    EXPECT_FALSE(f.manager.attachToLayer(nullptr, 1));
    // Parent -1 attaches to the screen component.
    EXPECT_TRUE(f.manager.attachToLayer(b.get(), -1));
    EXPECT_EQ(b->getParent(), f.screen.get());
}

TEST(LayerManager, SaveAndLoadRestoreLayersParentsSiblingOrderAndFocus)
{
    Fixture f;
    // Equal z under the graph area, added in an order that is not the id order.
    for (int32_t id : { 30, 10, 20 })
        f.add(id);
    // 40 goes under layer 10 rather than the graph area.
    auto child = f.add(40, 10);
    f.add(50, 0, false); // detached
    auto foreign = f.type->make(); // under a component that is no layer
    f.manager.addLayer(60, foreign);
    ComponentPtr<Component> window = makeComponent<Component>();
    // 60 hangs under a plain component, which load restores as detached.
    window->addChild(foreign.get());
    auto twenty = std::dynamic_pointer_cast<test::TestImageLayer>(f.manager.findLayer(20));
    twenty->setValue(A::KeyEnabled, 1);
    twenty->setValue(A::Opacity, 0.5);
    twenty->applyValues();
    f.manager.setFocusLayer(20);
    ASSERT_EQ(f.childIds(-3), (std::vector<int32_t> { 30, 10, 20 }));

    std::vector<uint8_t> saved = saveOf(f.manager);
    twenty.reset();
    child.reset();
    foreign.reset();
    f.manager.reset();
    ASSERT_EQ(f.manager.countLocalLayers(), 0u);
    ASSERT_TRUE(loadFrom(f.manager, saved));

    EXPECT_EQ(f.manager.countLocalLayers(), 6u);
    // The sibling order 30, 10, 20 comes back as saved, not sorted by id.
    EXPECT_EQ(f.childIds(-3), (std::vector<int32_t> { 30, 10, 20 }));
    EXPECT_EQ(f.childIds(10), std::vector<int32_t> { 40 });
    EXPECT_EQ(f.manager.findLayerComponent(50)->getParent(), nullptr);
    EXPECT_EQ(f.manager.findLayerComponent(60)->getParent(), nullptr);
    // The X that add() set to 40 survives the round trip.
    EXPECT_EQ(f.manager.findLayerAnimationTarget(40)->get(A::X), 40);
    // The 0.5 given before saving reads back as 128 / 255 after the round trip.
    EXPECT_EQ(f.manager.findLayerAnimationTarget(20)->get(A::Opacity), 128 / 255.0);
    EXPECT_TRUE(f.manager.hasFocusLayer());
    EXPECT_EQ(f.manager.getFocusLayerId(), 20);
    // The same population saves to the same bytes.
    EXPECT_EQ(saveOf(f.manager), saved);
}

TEST(LayerManager, LoadRefusesForeignRecordsAndThrowsOnShortOnes)
{
    Fixture f;
    f.manager.addLayerType(std::make_shared<RejectingType>());
    f.add(1);
    f.add(2);
    std::vector<uint8_t> saved = saveOf(f.manager);
    f.manager.reset();

    // Copies the saved bytes and overwrites them at the given offset.
    auto patched = [&](size_t at, const std::string& bytes) {
        std::vector<uint8_t> b = saved;
        std::memcpy(b.data() + at, bytes.data(), bytes.size());
        return b;
    };
    // The first entry's type name starts at 12 + 8 and is 14 bytes long; the second entry follows the
    // first one's 12 bytes of placement and its record.
    size_t firstName = 20;
    // Adds up to 20 + 14 + 12 + 8 + 560 + 8 + 8 = 630, which the assert below confirms holds the
    // second type name.
    size_t secondName = firstName + 14 + 12 + 8 + (72 - 2) * 8 + 2 * 4 + 8;
    ASSERT_EQ(std::string(saved.begin() + secondName, saved.begin() + secondName + 14), "TestImageLayer");

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t layersLeft;
    };
    // layersLeft counts entries loaded before the failure: a bad second entry still leaves the
    // first one, so a failed load is not undone.
    std::vector<Case> cases = {
        { "foreign tag", patched(0, "LayX"), 0 },
        { "version 1", patched(4, std::string("\1", 1)), 0 },
        { "unregistered type on the second entry", patched(secondName, "UnknownLayerXX"), 1 },
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset before each case so the count reflects only that load.
        f.manager.reset();
        EXPECT_FALSE(loadFrom(f.manager, c.bytes));
        EXPECT_EQ(f.manager.countLocalLayers(), c.layersLeft);
    }

    // A factory that refuses its record.
    ruvo::io::ByteArrayOutputStream rejecting;
    // A hand-built record naming the Rejecting type, whose factory returns null, so load must
    // report failure.
    rejecting.write("LayM", 4);
    ruvo::io::writeUInt32(rejecting, 0);
    ruvo::io::writeUInt32(rejecting, 1);
    ruvo::io::writeInt32(rejecting, 7);
    ruvo::io::writeString(rejecting, "Rejecting");
    for (int i = 0; i < 3; ++i)
        ruvo::io::writeUInt32(rejecting, 0);
    f.manager.reset();
    EXPECT_FALSE(loadFrom(f.manager, std::vector<uint8_t>(rejecting.data(), rejecting.data() + rejecting.length())));

    // Every cut of the record throws.
    for (size_t cut : { size_t(3), size_t(10), size_t(25), saved.size() - 60, saved.size() - 1 }) {
        // Cuts at several points, from inside the tag to the last byte, all throw
        // IOFormatException instead of returning false.
        SCOPED_TRACE(cut);
        f.manager.reset();
        EXPECT_THROW(loadFrom(f.manager, std::vector<uint8_t>(saved.begin(), saved.begin() + cut)),
            ruvo::io::IOFormatException);
    }
}
