/*
 * Checks that UserLayerAttributeManager ties a layer attribute to a user setting, so that the
 * attribute holds the setting's value times a factor (numerator over denominator) and follows
 * later changes. It also checks that a setting is observed only while some binding uses its key,
 * that bindings go when their layer is unbound or removed, and that bindings survive a save and
 * load. Each test first assembles commands into c, then calls prepare() to build layers, settings
 * and the executor, then execute() to run the commands.
 */
#include "app/settings/SettingItem.h"
#include "app/settings/UserSettingManager.h"
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "core/OutputStream.h"
#include "layers/LayerAttributes.h"
#include "layers/ManagedLayer.h"
#include "layers/kinds/ImageLayer.h"
#include "layers/kinds/UserLayerAttributeManager.h"
#include "scenario/Decoder.h"
#include "tests/layers/kinds/LayerCommandFixture.h"

#include <optional>

#include <gtest/gtest.h>

#include <cmath>

using namespace tyr;
using namespace tyr::test;
using Op = CommandAssembler;

namespace {

// Attribute ids as plain ints, the form that the bind operands and the animation target's get()
// take.
constexpr int Opacity = static_cast<int>(LayerAttr::Opacity);
constexpr int Angle = static_cast<int>(LayerAttr::Angle);

// Layers 3 and 4 (image layers) and the settings "Level" (a slider 0..255 at 0), "Other" (a check
// box) and "Plain" (an item that cannot be observed).
class UserLayerAttributeTest : public LayerCommandFixture {
protected:
    // A boolean item with a fixed value and a setter that does nothing; the first test expects a
    // bind to its key to be refused as not observable.
    class PlainItem final : public SettingItemBool {
    public:
        PlainItem() : SettingItemBool(u"Plain", u"") {}
        bool getBool() const override { return true; }
        void setBool(bool) override {}
    };

    // Runs after the commands are assembled and before execute(). An ASSERT failure here returns
    // only from prepare(), not from the test.
    void prepare()
    {
        load();
        for (int32_t id : { 3, 4 }) {
            auto layer = layers.createLayer("ImageLayer");
            ASSERT_TRUE(layer);
            ASSERT_TRUE(layers.addLayer(id, layer));
        }
        settings->addItem(level);
        settings->addItem(other);
        settings->addItem(std::make_shared<PlainItem>());
        // The manager needs the settings already filled, and the executor needs the manager,
        // before the decoder can dispatch 0xbc and 0xbd to it.
        manager = std::make_shared<UserLayerAttributeManager>(layerManager(), settings);
        commands = std::make_unique<UserLayerAttributeCmdExecutor>(manager);
        decoder->registerExecutor(commands.get());
    }

    // The fixture's layer manager lives in the fixture; the attribute manager shares it without owning it.
    std::shared_ptr<LayerManager> layerManager() { return std::shared_ptr<LayerManager>(&layers, [](LayerManager*) {}); }

    double value(int32_t layerId, int attribute)
    {
        return layers.findLayer(layerId)->getAnimationTarget()->get(attribute);
    }

    // Operand slots are 0 key, 1 layer, 2 attribute, 3 numerator and 4 denominator. An omitted
    // factor is simply left out, so the executor's default applies.
    void bindCommand(const std::string& key, int32_t layer, int32_t attribute, std::optional<double> numerator = {},
        std::optional<double> denominator = {})
    {
        std::vector<Op::Operand> operands { str(0, key), Op::intValue(1, layer), Op::intValue(2, attribute) };
        if (numerator)
            operands.push_back(Op::doubleValue(3, *numerator));
        if (denominator)
            operands.push_back(Op::doubleValue(4, *denominator));
        c.command(0xbc, operands);
    }

    std::shared_ptr<UserSettingManager> settings = std::make_shared<UserSettingManager>();
    std::shared_ptr<SettingItemAnyInt> level = std::make_shared<SettingItemAnyInt>(u"Level", u"Level",
        SettingItem::UiLinear, 0, 0, 255, u"", u"");
    std::shared_ptr<SettingItemAnyInt> other = std::make_shared<SettingItemAnyInt>(u"Other", u"Other",
        SettingItem::UiBool, 1, 0, 0, u"", u"");
    std::shared_ptr<UserLayerAttributeManager> manager;
    std::unique_ptr<UserLayerAttributeCmdExecutor> commands;
};

}

// Level at 128 gives 128 * 1/255 for layer 3's opacity and 128 * 2/1 = 256 for layer 4's angle. At
// 255 these become 1.0 and 510.
TEST_F(UserLayerAttributeTest, BindFollowsTheSettingAndKeepsTheFirstBindingOfAnAttribute)
{
    level->setIndex(128);
    bindCommand("Level", 3, Opacity, 1.0, 255.0);
    bindCommand("Other", 3, Opacity);                 // the same layer and attribute: ignored
    bindCommand("Level", 4, Angle, 2.0);              // denominator 1
    // 1/0 is not finite, so this binding is dropped and layer 4's opacity stays a finite number.
    bindCommand("Level", 4, Opacity, 1.0, 0.0);       // a factor that is not finite: refused
    bindCommand("Missing", 4, Opacity);               // no such setting
    bindCommand("Plain", 4, Opacity);                 // not observable
    bindCommand("Level", 9, Opacity);                 // no such layer
    c.command(0xbc, { str(0, "Level"), Op::intValue(1, 4) }); // no attribute id
    prepare();
    execute();
    ASSERT_EQ(manager->bindings().size(), 2u);
    EXPECT_DOUBLE_EQ(value(3, Opacity), 128.0 / 255.0);
    EXPECT_DOUBLE_EQ(value(4, Angle), 256.0);
    EXPECT_TRUE(std::isfinite(value(4, Opacity)));
    // Both surviving bindings use Level. The Other binding was ignored as a duplicate, so Other is
    // never observed.
    EXPECT_EQ(manager->keyUses(u"Level"), 2);
    EXPECT_TRUE(level->hasObserver(manager.get()));
    EXPECT_FALSE(other->hasObserver(manager.get()));

    level->setIndex(255);
    EXPECT_DOUBLE_EQ(value(3, Opacity), 1.0);
    EXPECT_DOUBLE_EQ(value(4, Angle), 510.0);
}

// 0xbd unbinds layer 3, leaving one use of Level. unbindLayer(4) removes the last use, and the
// observer goes with it.
TEST_F(UserLayerAttributeTest, ObservesAKeyWhileABindingUsesIt)
{
    bindCommand("Level", 3, Opacity, 1.0, 255.0);
    bindCommand("Level", 4, Opacity, 1.0, 255.0);
    c.command(0xbd, { Op::intValue(0, 3) });
    prepare();
    execute();
    EXPECT_EQ(manager->keyUses(u"Level"), 1);
    EXPECT_TRUE(level->hasObserver(manager.get()));
    manager->unbindLayer(4);
    EXPECT_EQ(manager->keyUses(u"Level"), 0);
    EXPECT_FALSE(level->hasObserver(manager.get()));
    EXPECT_TRUE(manager->bindings().empty());
}

TEST_F(UserLayerAttributeTest, DeletedLayersTakeTheirBindings)
{
    bindCommand("Level", 3, Opacity, 1.0, 255.0);
    bindCommand("Other", 4, Opacity);
    prepare();
    execute();
    ASSERT_EQ(manager->bindings().size(), 2u);
    // Removing the layer through the layer manager alone drops its binding and, with it, the only
    // use of Level.
    layers.removeLayer(3);
    ASSERT_EQ(manager->bindings().size(), 1u);
    EXPECT_EQ(manager->bindings()[0].layerId, 4);
    EXPECT_FALSE(level->hasObserver(manager.get()));
    level->setIndex(10); // touches nothing
    EXPECT_DOUBLE_EQ(value(4, Opacity), 1.0);
}

TEST_F(UserLayerAttributeTest, SavedRecordRebindsWhatStillExists)
{
    prepare();
    execute();
    ruvo::io::ByteArrayOutputStream empty;
    manager->save(empty);
    // A record with no bindings is just a four-byte count of zero.
    EXPECT_EQ(std::vector<uint8_t>(empty.data(), empty.data() + empty.length()), std::vector<uint8_t>(4, 0));

    level->setIndex(51);
    manager->bind(u"Level", 3, Opacity, 1.0 / 255.0);
    manager->bind(u"Other", 4, Angle, 10.0);
    ruvo::io::ByteArrayOutputStream saved;
    manager->save(saved);
    // count 2; "Level" (5 units), 3, 10, 1/255; ...
    std::vector<uint8_t> bytes(saved.data(), saved.data() + saved.length());
    // Each binding takes a 4-byte key length, 10 bytes for a five-unit key, 4 for the layer, 4 for
    // the attribute and 8 for the factor. That is 30 bytes per binding, so 4 + 30 + 30 = 64 in
    // all.
    ASSERT_EQ(bytes.size(), 4u + (4 + 10 + 4 + 4 + 8) + (4 + 10 + 4 + 4 + 8));

    ASSERT_TRUE(manager->reset());
    EXPECT_TRUE(manager->bindings().empty());
    EXPECT_EQ(manager->keyUses(u"Level"), 0);
    // Layer 4 is removed and Level is changed between save and load. Only layer 3's binding can
    // come back, and it takes the current 102 rather than the saved 51.
    layers.removeLayer(4);
    level->setIndex(102);
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(manager->load(in));
    ASSERT_TRUE(manager->postLoad());
    ASSERT_EQ(manager->bindings().size(), 1u); // layer 4 is gone
    EXPECT_DOUBLE_EQ(value(3, Opacity), 102.0 / 255.0);

    // Short records throw.
    for (size_t length : { size_t(2), size_t(4 + 4 + 3), bytes.size() - 1 }) {
        manager->reset();
        ruvo::io::MemoryInputStream cut(bytes.data(), bytes.data() + length);
        EXPECT_THROW(manager->load(cut), ruvo::io::IOFormatException) << length;
    }
}
