/*
 * Adds three start-up steps, 13, 47 and 55, that build message objects into the system container
 * and register them as executors, game holders or natives. Later steps use what earlier ones
 * stored: step 47 hands step 13's history buffer to the text areas, and step 55 takes step 47's
 * wait-mark manager. Step 47 stops early without a layer manager. The message window is then still
 * created and held, but the selector, wait marks, executors and natives are not.
 */
#include "message/MessageSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "app/context/ContextManager.h"
#include "app/settings/VirtualFontNameTable.h"
#include "layers/LayerAttributes.h"
#include "layers/LayerManager.h"
#include "message/MessageHistoryBuffer.h"
#include "message/MessageHistoryCmdExecutor.h"
#include "message/SelectCmdExecutor.h"
#include "message/ClickCmdExecutor.h"
#include "message/FrameHider.h"
#include "message/TextAreaLayer.h"
#include "message/TextAreaLayerCmdExecutor.h"
#include "message/TextAreaLayerFunctions.h"
#include "message/TextAreaLayerSelector.h"
#include "message/TextWaitMark.h"
#include "scenario/Decoder.h"
#include "scenario/ImageResource.h"
#include "ui/ScreenInputComponent.h"
#include "scenario/ExecSpeed.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/VyrReader.h"

namespace tyr {

void contributeMessageSteps(InitChain& chain)
{
    chain.add(13, [](SystemContainer& c) {
        c.messageHistory = std::make_shared<MessageHistoryBuffer>(MessageHistoryBuffer::DefaultCapacity);
        c.addGameHolder(c.messageHistory.get());
        c.messageHistoryCmdExecutor = std::make_shared<MessageHistoryCmdExecutor>(c.messageHistory);
        registerExecutor(c, *c.messageHistoryCmdExecutor);
        if (c.natives && c.reader)
            initMessageHistoryFunctions(*c.natives, c.messageHistory, *c.reader);
        return true;
    });

    chain.add(47, [](SystemContainer& c) {
        textarealayer::TextAreaServices services;
        services.resources = textarealayer::scenarioResources(c.reader.get());
        services.history = c.messageHistory;
        // The shared pointer is copied into the callback, and the speed is read at each call,
        // falling back to 100 when there is no value.
        services.messageSpeed = [speed = c.messageSpeedValue] { return speed ? *speed : 100; };
        if (c.virtualFontNameTable) {
            services.virtualFonts = c.virtualFontNameTable;
            // The font lookup is set only when a table exists, so services otherwise keep their
            // own defaults.
            services.fontName = [fonts = c.virtualFontNameTable](const std::u16string& name) {
                return fonts->getFontName(name);
            };
        }
        auto type = std::make_shared<textarealayer::TextAreaLayerType>(c.reader.get(), c.cameraManager.get(), services);

        // The global message window: z 0, a child of the screen area, a game holder of its own and
        // the layer manager's global layer -2, which it does not save.
        // It takes the defaults that the layer commands give a new layer (visible, opaque, unscaled).
        auto layer = type->createTextAreaLayer();
        LayerAttributeSet defaults;
        defaults.setDefaults(0);
        defaults.applyTo(*layer);
        layer->applyValues();
        // The window becomes a game holder before the layer-manager check, so it is saved even
        // when the early return below is taken.
        c.addGameHolder(layer.get());
        c.messageWindowLayer = layer;
        // The message window is one of the frames the player and the scenario hide.
        if (c.frameHider)
            c.frameHider->add(layer->getComponent());
        if (!c.layerManager)
            return true;
        c.layerManager->addLayerType(type);
        c.layerManager->attachToLayer(layer.get(), -1);
        c.layerManager->addGlobalLayer(TextAreaLayerSelector::GlobalTextAreaId, layer);

        c.textAreaLayerSelector = std::make_shared<TextAreaLayerSelector>(*c.layerManager);
        c.addGameHolder(c.textAreaLayerSelector.get());
        // The selector is reset right after it is registered, so it starts from its initial state.
        c.textAreaLayerSelector->reset();

        VyrReader* reader = c.reader.get();
        c.textWaitMarkManager = std::make_shared<TextWaitMarkManager>(*c.layerManager, *c.textAreaLayerSelector,
            [reader](int32_t id) { return getImageResource(reader, id); });

        c.textAreaLayerCmdExecutor = std::make_shared<TextAreaLayerCmdExecutor>(c.reader.get(), *c.layerManager,
            *c.textAreaLayerSelector, c.execSpeed.get(), [contexts = c.contextManager.get()] {
                // A rewind point after the new page, the previous one kept in the history.
                if (contexts)
                    contexts->takeSnapshot(true);
            });
        // Only the choice and click executors are also game holders; the text-area executor is
        // only registered.
        registerExecutor(c, *c.textAreaLayerCmdExecutor);
        c.selectCmdExecutor = std::make_shared<SelectCmdExecutor>(*c.textAreaLayerSelector, *c.layerManager,
            c.screenInput.get(), c.execSpeed.get(), c.textWaitMarkManager.get(), c.reader.get(), c.variables.get());
        registerExecutor(c, *c.selectCmdExecutor);
        c.addGameHolder(c.selectCmdExecutor.get());
        if (c.natives)
            initTextAreaLayerFunctions(*c.natives, *c.layerManager, c.reader.get(), c.execSpeed.get());
        return true;
    });

    chain.add(55, [](SystemContainer& c) {
        // The wait-mark manager comes from step 47 and is null when that step has not created one.
        c.clickCmdExecutor = std::make_shared<ClickCmdExecutor>(c.screenInput.get(), c.execSpeed.get(),
            c.textWaitMarkManager.get(), c.reader.get());
        registerExecutor(c, *c.clickCmdExecutor);
        c.addGameHolder(c.clickCmdExecutor.get());
        return true;
    });
}

}
