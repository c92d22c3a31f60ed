#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::core {
class App;
class CursorBackend;
class Window;
}
namespace ruvo::screen2d {
class Screen2DByWindow;
}
namespace ruvo::imagecompo {
class ScreenInputComponent;
class ScreenComponentFliper;
}
namespace tyr::textarealayer {
class TextAreaLayer;
}
namespace tyr5album {
class AlbumModelCmdExecutor;
class AlbumWindowCmdExecutor;
class AlbumOtherWindowManager;
}

namespace tyr {

class ContextHolder;
class InitChain;
class VyrReader;
class ContextManager;
class PauseState;
class VariableManager;
class NativeFunctionManager;
class Decoder;
class ResourceReadCheckList;
class DecoderCmdExecutor;
class RandomGenerator;
class CalcCmdExecutor;
class ResourceCmdExecutor;
class ImageResourceCmdExecutor;
class MessageHistoryBuffer;
class MessageHistoryCmdExecutor;
class UserCmdManager;
class UserCmdCmdExecutor;
class UserSettingManager;
class UserSettingCmdExecutor;
class ExecSpeed;
class CpmCheckList;
class ExecSpeedCmdExecutor;
class AudioPlayerSdl;
class AudioManager;
class AudioCmdExecutor;
class VirtualFontNameTable;
class Camera3DManager;
class Camera3DCmdExecutor;
class LayerManager;
class LayerManagerCmdExecutor;
class ImageEffector;
class ScreenArea;
class GraphArea;
class ScreenCmdExecutor;
class GraphCmdExecutor;
class TyrFrameHider;
class FrameHiderCmdExecutor;
class UserLayerAttributeManager;
class UserLayerAttributeCmdExecutor;
class ImageLayerCmdExecutor;
class ColorLayerCmdExecutor;
class AdjustmentLayerCmdExecutor;
class TextLayerCmdExecutor;
class TextAreaLayerSelector;
class TextWaitMarkManager;
class TextAreaLayerCmdExecutor;
class SelectCmdExecutor;
class CompositeLayerCmdExecutor;
class UserCmdLayerCmdExecutor;
class Mesh3DLayerCmdExecutor;
class Camera3DLayerCmdExecutor;
class AudioLayerCmdExecutor;
class DynamicLayerController;
class DynamicLayerControllerCmdExecutor;
class LayerCursorManager;
class LayerCursorCmdExecutor;
class ClickCmdExecutor;
class AutoClickManager;
class AutoClickCmdExecutor;
class InputStringCmdExecutorQiv;
class WaitCmdExecutor;
class TimerManager;
class TimerEventSource;
class EventManager;
class EventManagerCmdExecutor;
class FunctionalEventHandlerManager;
class LayerMouseEventSource;
class LayerKeyEventSource;
class LayerEventCmdExecutor;
class LayerMouseFunctionalEventHandlerType;
class LayerKeyFunctionalEventHandlerType;
class LayerCmdKeyFunctionalEventHandlerType;
class TimerEventCmdExecutor;
class TimerFunctionalEventHandlerType;
class ContextSummarizerChapter;
class ContextSummarizerComment;
class ContextSummarizerDate;
class ContextSummarizerThumbnail;
class ContextSummarizerTextArea;
class UserSaveLoadProxy;
class ContextCmdExecutor;
class SettingItemResumeOnStartup;
class MessageBoxFactoryQiv;
class KeyCmdSender;
class UserCmdMainMenuQiv;
class QivVirtualFontMapper;
class AppExternalCommandReceiver;
class ClipboardCmdExecutor;

// What start-up and the exit procedure call on objects that libraries above this one build. The
// init-chain step that creates such an object fills its hooks; an empty hook is skipped.
struct SystemHooks {
    // Start-up, after the decoder started: the path of a file in the context directory (empty
    // when there is none), loading a game context file and restarting a new game (after a failed
    // load, with its reports kept to the log: the load failure's box points there).
    std::function<std::u16string(const std::u16string& fileName)> contextFilePath;
    std::function<bool(const std::u16string& path)> loadGameContext;
    std::function<bool(bool newGame)> resetGameContext;
    // Tells the player that the load of the file failed and the game starts anew.
    std::function<void(const std::u16string& path)> reportLoadFailure;
    // Paints the game's picture (the layers' screen area) plain black, or shows it again: a start
    // of the game shows nothing of it until the scenario first waits (StartupScreen).
    std::function<void(bool veiled)> veilGamePicture;

    // Destruction of the application object, in this order (each gated as runExitProcedure says).
    std::function<void()> saveAlbumSettings;
    std::function<void()> closeAlbumWindows;
    std::function<void()> writeLatestSlotId;
    // Writes the resume file when the player's "ResumeOnStartup" setting is on, else deletes it.
    std::function<void()> writeResumeFile;
    // The player's "ResumeOnStartup" setting, filled by the step that makes it (empty: off).
    std::function<bool()> resumeOnStartupEnabled;
    std::function<void()> saveOnExit;
    std::function<void()> saveUserSettings;
    std::function<void()> saveKeyBindings;
    // Writes the system context file; false when it was not written. Called only through
    // SystemContainer::saveSystemContext.
    std::function<bool()> saveSystemContext;
};

// Every manager and script command executor of the running game. Only the init chain fills the
// members (InitChain.h); a member stays empty when start-up stopped before its step. The members
// are declared in their fixed order and destroyed in exactly the reverse order (the destructor
// drops them one by one, the album objects first and the scenario reader last), so an object
// still shared elsewhere lives on until its last holder lets go. The set-up flags record how far
// start-up got: the exit procedure writes back only what was loaded.
struct SystemContainer {
    SystemContainer();
    ~SystemContainer();
    SystemContainer(const SystemContainer&) = delete;
    SystemContainer& operator=(const SystemContainer&) = delete;

    // Runs the init chain over this container (once, from start-up); false when a step failed.
    bool initSystem(InitChain& chain);
    // The exit procedure: latest slot id, resume file, save on exit, user settings and key
    // bindings, system context file, each only when its set-up flag is set.
    void runExitProcedure();
    // What the program writes when it must end without its windows (the display went away): the
    // album settings, the latest slot id, the user settings and key bindings and the system context
    // file, each only when its set-up flag is set. Nothing here draws or touches a window.
    void saveLastingData();
    // The one way the system data (the system context file) is written: at exit, when the display
    // went away, after each save and new game, by script command 0x45 and before a scenario reload.
    // Only while the system state is the one this start-up loaded (systemContextLoaded): a reload
    // that failed after its reset clears the flag, and nothing may then replace the file with the
    // state that was left. False when nothing was written. The player hears of a failed write once:
    // the later failures reach the log only, until a write succeeds again. A failure whose report
    // went to the log only (the restart after a failed load) has not told the player: the next
    // failure still shows its box.
    bool saveSystemContext();
    // Drops the members in reverse order of declaration (the destructor does the same).
    void tearDown();

    // Registration of context holders (not owned), in the order the chain registers them; the
    // context manager saves and loads its records in this order.
    void addGameHolder(ContextHolder* holder);
    void addSystemHolder(ContextHolder* holder);
    const std::vector<ContextHolder*>& gameHolders() const { return m_gameHolders; }
    const std::vector<ContextHolder*>& systemHolders() const { return m_systemHolders; }

    // The application's main window (null before it exists or without an application).
    std::shared_ptr<ruvo::core::Window> mainWindow() const;

    // 1: back pointer to the application object, set by init just before the chain runs.
    ruvo::core::App* app { nullptr };
    // 2 ..
    std::shared_ptr<VyrReader> reader;
    std::shared_ptr<ContextManager> contextManager;
    std::shared_ptr<PauseState> pauseState;
    std::shared_ptr<VariableManager> variables;
    std::shared_ptr<NativeFunctionManager> natives;
    std::shared_ptr<Decoder> decoder;
    std::shared_ptr<ResourceReadCheckList> readCheckList;
    std::shared_ptr<DecoderCmdExecutor> decoderCmdExecutor;
    // 10
    bool systemContextLoaded { false };
    std::shared_ptr<ruvo::screen2d::Screen2DByWindow> screen;
    std::shared_ptr<RandomGenerator> random;
    std::shared_ptr<CalcCmdExecutor> calcCmdExecutor;
    std::shared_ptr<ResourceCmdExecutor> resourceCmdExecutor;
    std::shared_ptr<ImageResourceCmdExecutor> imageResourceCmdExecutor;
    std::shared_ptr<MessageHistoryBuffer> messageHistory;
    std::shared_ptr<MessageHistoryCmdExecutor> messageHistoryCmdExecutor;
    std::shared_ptr<UserCmdManager> userCmdManager;
    std::shared_ptr<UserCmdCmdExecutor> userCmdCmdExecutor;
    // 20
    std::shared_ptr<UserSettingManager> userSettingManager;
    bool userSettingsLoaded { false };
    std::shared_ptr<UserSettingCmdExecutor> userSettingCmdExecutor;
    std::shared_ptr<ExecSpeed> execSpeed;
    std::shared_ptr<CpmCheckList> cpmCheckList;
    std::shared_ptr<ExecSpeedCmdExecutor> execSpeedCmdExecutor;
    std::shared_ptr<AudioPlayerSdl> audioPlayer;
    std::shared_ptr<AudioManager> audioManager;
    std::shared_ptr<AudioCmdExecutor> audioCmdExecutor;
    // 29: the player's message speed (step 34 sets it to 100)
    std::shared_ptr<int32_t> messageSpeedValue;
    // 30
    std::shared_ptr<VirtualFontNameTable> virtualFontNameTable;
    std::shared_ptr<Camera3DManager> cameraManager;
    std::shared_ptr<Camera3DCmdExecutor> cameraCmdExecutor;
    std::shared_ptr<LayerManager> layerManager;
    std::shared_ptr<LayerManagerCmdExecutor> layerManagerCmdExecutor;
    std::shared_ptr<ImageEffector> imageEffector;
    std::shared_ptr<ruvo::imagecompo::ScreenInputComponent> screenInput;
    std::shared_ptr<ruvo::imagecompo::ScreenComponentFliper> screenFlipper;
    std::shared_ptr<ScreenArea> screenArea;
    std::shared_ptr<GraphArea> graphArea;
    // 40
    std::shared_ptr<ScreenCmdExecutor> screenCmdExecutor;
    std::shared_ptr<GraphCmdExecutor> graphCmdExecutor;
    std::shared_ptr<TyrFrameHider> frameHider;
    std::shared_ptr<FrameHiderCmdExecutor> frameHiderCmdExecutor;
    std::shared_ptr<UserLayerAttributeManager> userLayerAttributeManager;
    std::shared_ptr<UserLayerAttributeCmdExecutor> userLayerAttributeCmdExecutor;
    std::shared_ptr<ImageLayerCmdExecutor> imageLayerCmdExecutor;
    std::shared_ptr<ColorLayerCmdExecutor> colorLayerCmdExecutor;
    std::shared_ptr<AdjustmentLayerCmdExecutor> adjustmentLayerCmdExecutor;
    std::shared_ptr<TextLayerCmdExecutor> textLayerCmdExecutor;
    // 50: the message window layer and its companions
    std::shared_ptr<textarealayer::TextAreaLayer> messageWindowLayer;
    std::shared_ptr<TextAreaLayerSelector> textAreaLayerSelector;
    std::shared_ptr<TextWaitMarkManager> textWaitMarkManager;
    std::shared_ptr<TextAreaLayerCmdExecutor> textAreaLayerCmdExecutor;
    std::shared_ptr<SelectCmdExecutor> selectCmdExecutor;
    std::shared_ptr<CompositeLayerCmdExecutor> compositeLayerCmdExecutor;
    std::shared_ptr<UserCmdLayerCmdExecutor> userCmdLayerCmdExecutor;
    std::shared_ptr<Mesh3DLayerCmdExecutor> meshLayerCmdExecutor;
    std::shared_ptr<Camera3DLayerCmdExecutor> cameraLayerCmdExecutor;
    std::shared_ptr<AudioLayerCmdExecutor> audioLayerCmdExecutor;
    // 60
    std::shared_ptr<DynamicLayerController> dynamicLayerController;
    std::shared_ptr<DynamicLayerControllerCmdExecutor> dynamicLayerControllerCmdExecutor;
    std::shared_ptr<LayerCursorManager> layerCursorManager;
    // Where the layer cursors come from; step 54 takes SDL's when none is set before it.
    std::shared_ptr<ruvo::core::CursorBackend> cursorBackend;
    std::shared_ptr<LayerCursorCmdExecutor> layerCursorCmdExecutor;
    std::shared_ptr<ClickCmdExecutor> clickCmdExecutor;
    std::shared_ptr<AutoClickManager> autoClickManager;
    std::shared_ptr<AutoClickCmdExecutor> autoClickCmdExecutor;
    std::shared_ptr<InputStringCmdExecutorQiv> inputStringCmdExecutor;
    std::shared_ptr<WaitCmdExecutor> waitCmdExecutor;
    std::shared_ptr<TimerManager> timerManager;
    // 70
    std::shared_ptr<TimerEventSource> timerEventSource;
    std::shared_ptr<EventManager> eventManager;
    std::shared_ptr<EventManagerCmdExecutor> eventManagerCmdExecutor;
    std::shared_ptr<FunctionalEventHandlerManager> functionalEventHandlerManager;
    std::shared_ptr<LayerMouseEventSource> layerMouseEventSource;
    std::shared_ptr<LayerKeyEventSource> layerKeyEventSource;
    std::shared_ptr<LayerEventCmdExecutor> layerEventCmdExecutor;
    std::shared_ptr<LayerMouseFunctionalEventHandlerType> layerMouseFunctionalEventHandlerType;
    std::shared_ptr<LayerKeyFunctionalEventHandlerType> layerKeyFunctionalEventHandlerType;
    std::shared_ptr<LayerCmdKeyFunctionalEventHandlerType> layerCmdKeyFunctionalEventHandlerType;
    // 80
    std::shared_ptr<TimerEventCmdExecutor> timerEventCmdExecutor;
    std::shared_ptr<TimerFunctionalEventHandlerType> timerFunctionalEventHandlerType;
    std::shared_ptr<ContextSummarizerChapter> chapterSummarizer;
    std::shared_ptr<ContextSummarizerComment> commentSummarizer;
    std::shared_ptr<ContextSummarizerDate> dateSummarizer;
    std::shared_ptr<ContextSummarizerThumbnail> thumbnailSummarizer;
    std::shared_ptr<ContextSummarizerTextArea> textAreaSummarizer;
    std::shared_ptr<UserSaveLoadProxy> userSaveLoadProxy;
    std::shared_ptr<ContextCmdExecutor> contextCmdExecutor;
    bool startupCompleted { false };
    // 90
    std::shared_ptr<SettingItemResumeOnStartup> resumeOnStartupSetting;
    bool resumeArmed { false };
    std::shared_ptr<MessageBoxFactoryQiv> messageBoxFactory;
    std::shared_ptr<KeyCmdSender> keyCmdSender;
    std::shared_ptr<UserCmdMainMenuQiv> mainMenuCmd;
    bool latestSlotIdLoaded { false };
    // 96: read and changed by the default save and load commands through a reference
    int32_t defaultSaveLoadMethod { 1 };
    std::shared_ptr<QivVirtualFontMapper> virtualFontMapper;
    std::shared_ptr<AppExternalCommandReceiver> externalCommandReceiver;
    std::shared_ptr<ClipboardCmdExecutor> clipboardCmdExecutor;
    // 100
    bool albumSettingsLoaded { false };
    std::shared_ptr<tyr5album::AlbumModelCmdExecutor> albumModelCmdExecutor;
    std::shared_ptr<tyr5album::AlbumWindowCmdExecutor> albumWindowCmdExecutor;
    std::shared_ptr<tyr5album::AlbumOtherWindowManager> albumOtherWindowManager;

    // Not members of the fixed order: the operations of later libraries' objects, and the two
    // holder lists. Cleared after the members are gone.
    SystemHooks hooks;

    // Told the index of each member as it is dropped (103 first); for tests of the teardown order.
    std::function<void(int member)> teardownObserver;

private:
    // The user settings, key bindings and system context file of both procedures above.
    void saveSettingsAndSystemContext();

    std::vector<ContextHolder*> m_gameHolders;
    std::vector<ContextHolder*> m_systemHolders;
    // The player was shown that the system context file cannot be written, and no write has
    // succeeded since.
    bool m_systemContextFailureTold { false };
};

}
