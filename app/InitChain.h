#pragma once

// The system init chain: the 101 numbered start-up steps that fill the SystemContainer, run once,
// in number order, after the main window exists.
//
// How a library adds its steps
// ----------------------------
// 1. Write a contributor function in the library's own folder, declared in a small header:
//        // layers/LayerSteps.h
//        namespace tyr { class InitChain; void contributeLayerSteps(InitChain& chain); }
//    and register it in the library's CMakeLists.txt, after tyr_library:
//        tyr_init_steps(layers contributeLayerSteps layers/LayerSteps.h)
//    The generated library tyr_engine links every registered library and calls every contributor,
//    lowest library first (app, layers, input, audio, ...); the program tyr5 and the end-to-end
//    tests link tyr_engine.
// 2. In the contributor, fill the slots of the steps the library owns by number:
//        chain.add(37, [](SystemContainer& c) {
//            c.layerManager = std::make_shared<LayerManager>();
//            c.addGameHolder(c.layerManager.get());
//            c.layerManagerCmdExecutor = std::make_shared<LayerManagerCmdExecutor>(...);
//            registerExecutor(c, *c.layerManagerCmdExecutor);
//            return true;
//        });
//    A step gets the container and returns true, or false to stop start-up (only steps 92 and 94
//    may fail). Through the container it reaches everything earlier steps made: the application
//    (c.app: main loop, command line) and its main window (c.mainWindow()), the scenario reader
//    (c.reader: options), the decoder (register executors with registerExecutor below), the native
//    function manager (c.natives), the user-command manager (c.userCmdManager), the holder lists
//    (c.addGameHolder / c.addSystemHolder, in step order) and the hooks that start-up and the exit
//    procedure call (c.hooks). Objects go into their container members; objects with no member are
//    handed to their owner.
// 3. Several actions may share a slot (step 38 is built by two libraries); they run in the order
//    they were added. A slot nobody filled runs a stub that does nothing. The set-up flags of
//    steps 93, 95, 97, 98, 100 and 101 are set by the chain itself once the step's actions
//    succeeded: a step only loads the data.

#include <functional>
#include <string>
#include <vector>

namespace tyr {

class CodeCmdExecutor;
struct SystemContainer;

class InitChain {
public:
    static constexpr int kFirstStep = 1;
    static constexpr int kLastStep = 101;

    using Step = std::function<bool(SystemContainer&)>;

    // Every slot with its name and the stub.
    InitChain();

    // Appends an action to the slot (1 to 101; other numbers are ignored).
    void add(int step, Step action);
    // Replaces every action of the slot (tests put failing or recording steps in).
    void replace(int step, Step action);
    bool isFilled(int step) const;
    // The step's name, such as "layer manager"; empty for a number outside the chain.
    const std::string& name(int step) const;

    // Runs the steps in order; false as soon as one fails (the later ones do not run). A step that
    // throws fails with a level-2 report of the exception's text.
    bool run(SystemContainer& container);
    // The last step that ran (0 before run; the failing one after a failure).
    int lastStep() const { return m_lastStep; }

    // Called with each step's number before it runs; for tests and tracing.
    std::function<void(int step)> stepObserver;

private:
    struct Slot {
        std::string name;
        std::vector<Step> actions;
    };
    Slot m_slots[kLastStep + 1];
    int m_lastStep { 0 };
};

// The decoder registration of a step: enters the executor under every code it lists.
void registerExecutor(SystemContainer& container, CodeCmdExecutor& executor);

// Fills every slot that the registered libraries own (generated into tyr_engine).
void contributeAllSteps(InitChain& chain);

}
