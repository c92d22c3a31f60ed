#pragma once

// The whole engine of the engine-context fuzz target and of its seed maker: the built-in catalog
// and style sheet, an assembled scenario with media of our own writers (a picture archive and a
// mesh archive), and every library's init-chain step, headless on the fake clock. The scenario
// declares an album, read marks, a message window, a timer and event handlers; play() puts a layer
// of every kind on the screen (a mesh layer and a second message window among them) and runs the
// script into its pause, and the game can run on until it waits for events or runs a handler.

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "app/context/ContextManager.h"
#include "app/settings/StyleSheetLoader.h"
#include "core/AnimationTargetElement.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/MessageCatalog.h"
#include "core/MessagePump.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "layers/LayerAttributes.h"
#include "layers/LayerManager.h"
#include "layers/ManagedLayer.h"
#include "message/CpmCheckList.h"
#include "raster3d/Canvas.h"
#include "scenario/Decoder.h"
#include "scenario/VyrReader.h"
#include "scene3d/Mesh3DLayer.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/image/IarWriter.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"
#include "tests/support/scene3d/GarWriter.h"
#include "tests/support/scene3d/R3MWriter.h"
#include "ui/ScreenInputComponent.h"

#include <filesystem>
#include <memory>
#include <string>

namespace tyr::fuzz {

class EngineScene {
public:
    static constexpr int32_t kWidth = 320;
    static constexpr int32_t kHeight = 240;
    // Resource indices of the scenario.
    enum : int32_t { kPicture = 0, kCube = 1, kTexture = 2 };

    EngineScene()
    {
        ruvo::test::FakeClock::install();
        ruvo::core::loadMessageCatalog("TYR5_WITH_ALBUM", "ID_GMO_");
        ruvo::core::selectMessageCatalog("TYR5_WITH_ALBUM");
        writeMedia();
        std::string path = writeScenario();
        m_system.reader = std::make_shared<VyrReader>();
        if (!m_system.reader->readFile(std::u16string(path.begin(), path.end())))
            return;
        loadUIStyleSheet(u"", m_system.reader);
        contributeAllSteps(m_chain);
        m_started = m_system.initSystem(m_chain);
        if (!m_started)
            return;
        if (m_system.screenInput)
            m_system.screenInput->setPositionAndSize(0, 0, kWidth, kHeight);
        // Damaged code positions may loop: every operand's run and every slice of the decoder
        // stay short.
        m_system.decoder->codeReader().setInstructionBudget(20000);
    }
    ~EngineScene()
    {
        if (m_system.screenInput)
            m_system.screenInput->removeAllChildren();
        settle(3);
        m_system.tearDown();
    }
    EngineScene(const EngineScene&) = delete;
    EngineScene& operator=(const EngineScene&) = delete;

    bool started() const { return m_started; }
    SystemContainer& system() { return m_system; }
    ContextManager& contexts() { return *m_system.contextManager; }

    // Runs the timer tasks and posted messages, moving the clock on between rounds; the decoder's
    // continuous slice is cut to one step, as the fake clock does not move within a slice.
    void settle(int rounds, uint32_t stepMs = 0)
    {
        for (int round = 0; round < rounds; ++round) {
            if (m_system.decoder)
                m_system.decoder->setTimeSlice(0);
            if (stepMs)
                ruvo::test::FakeClock::advanceMs(stepMs);
            ruvo::core::GlobalTimerTaskManager::getInstance().process();
            ruvo::core::MessagePump::getInstance().process();
        }
    }

    // The screen as the player sees it.
    std::shared_ptr<ruvo::image::Image> paint()
    {
        std::shared_ptr<ruvo::image::Image> target(ruvo::image::createImageBRGB(kWidth, kHeight));
        if (m_system.screenInput) {
            ruvo::screen2d::Canvas canvas(target);
            ruvo::imagecompo::Component* start = nullptr;
            m_system.screenInput->paint(canvas, &start);
        }
        return target;
    }

    // How long the script pauses before it waits for events.
    static constexpr int32_t kPauseMs = 2000;

    // Layers of every kind, then the script for a second: it pauses while its timer runs.
    void play()
    {
        LayerManager& layers = *m_system.layerManager;
        auto add = [&layers](const char* type, int32_t id, int32_t parent, std::initializer_list<std::pair<int, double>> values) {
            std::shared_ptr<ManagedLayer> layer = layers.createLayer(type);
            if (!layer || !layers.addLayer(id, layer))
                return;
            layers.attachToLayer(layer->getComponent(), parent);
            if (ruvo::animation::AnimationTargetElement* target = layer->getAnimationTarget()) {
                for (auto [attribute, value] : values)
                    target->set(attribute, value);
                target->apply();
            }
        };
        namespace A = LayerAttr;
        add("ImageLayer", 10, -3, { { A::Image, kPicture }, { A::X, 12 }, { A::Y, 8 }, { A::Visible, 1 }, { A::Opacity, 0.75 } });
        add("CompositeLayer", 20, -3, { { A::Visible, 1 }, { A::X, 40 }, { A::Angle, 15 } });
        add("ColorLayer", 21, 20, { { A::Visible, 1 } });
        add("AdjustmentLayer", 22, 20, { { A::Visible, 1 } });
        add("TextLayer", 23, -3, { { A::Visible, 1 }, { A::Y, 100 } });
        add("Camera3DLayer", 24, -3, { { A::Visible, 1 } });
        add("Mesh3DLayer", 25, -3, { { Mesh3DAttr::MeshSrc, kCube }, { A::Visible, 1 }, { Mesh3DAttr::X, 160 },
                                      { Mesh3DAttr::Y, 120 }, { Mesh3DAttr::RY, 30 } });
        add("AudioLayer", 26, -3, {});
        add("UserCmdLayer", 27, -3, { { A::Visible, 1 } });
        add("TextAreaLayer", 28, -1, { { A::Visible, 1 }, { A::Y, 180 } });
        if (m_system.cpmCheckList) {
            m_system.cpmCheckList->setMarkRead(1);
            m_system.cpmCheckList->setMarkRead(5);
        }
        if (m_system.decoder && m_system.decoder->start(0))
            settle(20, 50);
    }

private:
    // img/pictures.iar (a picture and the cube's texture) and models/cube.gar (the cube).
    void writeMedia()
    {
        const testsupport::TempDir& dir = m_sandbox.dir();
        std::filesystem::create_directories(dir.file("game/img"));
        std::filesystem::create_directories(dir.file("game/models"));
        auto picture = ruvo::image::createImageBARGB(24, 16, true);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 24; ++x) {
                uint8_t* pixel = picture->pixelAddress(x, y);
                pixel[0] = uint8_t(x * 10);
                pixel[1] = uint8_t(y * 16);
                pixel[2] = 0x80;
                pixel[3] = x < 12 ? 0xFF : 0x80;
            }
        }
        ruvo::test::IarArchive iar;
        iar.entries = { ruvo::test::makePlainEntry(*picture), ruvo::test::makePlainEntry(*picture) };
        std::vector<uint8_t> iarBytes = ruvo::test::writeIar(iar);
        testsupport::writeWholeFile(dir.file("game/img/pictures.iar"), std::string(iarBytes.begin(), iarBytes.end()));
        testsupport::GarWriter gar;
        int32_t models = gar.addCollection(gar.root(), "models");
        gar.addFile(models, "cube.r3m", testsupport::writeR3M(testsupport::texturedCube("tex")));
        testsupport::writeWholeFile(dir.file("game/models/cube.gar"), gar.build().bytes);
    }

    std::string writeScenario()
    {
        using test::OptionNode;
        using Op = test::CommandAssembler;
        test::ScenarioBuilder builder;
        uint32_t game = builder.type("Game", test::TypeNode::record({ { "a", test::TypeNode::primitive(2) } }));
        uint32_t system = builder.type("System", test::TypeNode::record({ { "s", test::TypeNode::primitive(2) } }));
        uint32_t stringType = builder.type("int8", test::TypeNode::primitive(0));
        builder.variables(int32_t(game), int32_t(system));
        builder.resources()
            .add("picture", "image", "file-iar", { { "path", std::string("img\\pictures.iar") }, { "arc-index", 0 } })
            .add("cube", "mesh3d", "file-gar", { { "path", std::string("models\\cube.gar") }, { "arc-path", std::string("/models/cube.r3m") } })
            .add("tex", "image", "file-iar", { { "path", std::string("img\\pictures.iar") }, { "arc-index", 1 } });
        std::vector<OptionNode::Entry> options {
            { "Registry", test::registryOption(u"Tyr5 Fuzz", u"Engine") },
            { "Title", OptionNode::string(u"Fuzz") },
            { "CPM_COUNT", OptionNode::integer(16) },
            { "CPM_ZONES", OptionNode::tuple({ OptionNode::map({ { "Name", OptionNode::string(u"Z") },
                               { "IdLower", OptionNode::integer(0) }, { "IdUpper", OptionNode::integer(8) } }) }) },
        };
        for (auto& [key, value] : test::acceptedScenarioOptions(std::move(options)))
            builder.option(key, value);
        auto text = [stringType](uint8_t tag, const std::string& value) {
            return Op::expression(tag, [stringType, value](test::ExpressionAssembler& e) { e.pushString8(stringType, value); });
        };
        Op c(builder.code());
        // The album tree, one picture seen.
        c.command(0x300, { text(0, "/d"), text(1, "Pictures") });
        c.command(0x301, { text(0, "/d/a"), text(1, "A") });
        c.command(0x311, { text(0, "/d/a") });
        // The message window's frame and text rectangle, then a page of text.
        c.command(0x1F1, { Op::intValue(2, 8), Op::intValue(3, 6), Op::intValue(4, 300), Op::intValue(5, 60) });
        c.text(u"Text in the window, then a new line");
        c.command(0x1F8);
        c.text(u"and more.");
        // Timer 1 fires every 500 ms; its handler and a left-press handler of layer 10 and a key
        // handler of it run the handler code below. The firings are counted while the script
        // pauses, then the script waits for events and the handler runs for each one.
        const auto handler = c.newLabel();
        c.command(0x1d1, { Op::intValue(0, 1), Op::intValue(2, 500) });
        c.command(0x1d0, { Op::codeAddress(1, handler), Op::intValue(3, 1) });
        c.command(0x1c0, { Op::codeAddress(1, handler), Op::intValue(3, 10), Op::intValue(4, 2) });
        c.command(0x1c1, { Op::codeAddress(1, handler), Op::intValue(2, 3), Op::intValue(3, 10), Op::intValue(4, 0x41) });
        c.command(0x1d3, { Op::intValue(0, 1) });
        c.command(0x3c, { Op::intValue(0, kPauseMs) });
        c.command(0x1b0);
        c.end();
        // The handler counts into the game variable and pauses within itself, so that a save can
        // come while it runs; the return goes back to the waiting command.
        c.bind(handler);
        c.command(2, { Op::expression(9, [](test::ExpressionAssembler& e) {
            e.presetReference(0).member(0).presetReference(0).member(0).loadI32().pushInt(1).addI32().storeI32();
        }) });
        c.command(0x3c, { Op::intValue(0, 250) });
        c.command(4);
        std::vector<uint8_t> bytes = builder.bytes();
        std::string path = m_sandbox.dir().file("game/engine.vyr5");
        testsupport::writeWholeFile(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }

    test::XdgSandbox m_sandbox;
    SystemContainer m_system;
    InitChain m_chain;
    bool m_started { false };
};

}
