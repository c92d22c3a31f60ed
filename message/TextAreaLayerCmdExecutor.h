#pragma once

#include "message/TextAreaLayerEvent.h"
#include "scenario/CodeCmdExecutorImpl.h"
#include "scenario/ContextHolder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tyr {

class ExecSpeed;
class LayerManager;
class TextAreaLayerSelector;
class VyrReader;

namespace textarealayer {
class TextAreaLayer;
struct CharAtr;
}

// Shows text just appended to a window as message text does: nothing more with autoDisplay 0; at
// once under fast forward; else the typewriter starts, scaled by the player's message speed. True
// when the window is not displaying afterwards (nothing to wait for).
bool showAppendedText(textarealayer::TextAreaLayer& window, bool fastForward);

// The scenario's way into the message windows. It is the decoder's default executor: every run of
// message text (code -1) is appended to the current window and shown by its typewriter, and the
// command waits until the display has finished. It also owns the commands 0x1F0 to 0x21A (0x1F2
// does not exist): window creation and settings, backgrounds, styles, paragraphs, formatted text,
// ruby, inline images, display control and new pages.
//
// A command finds its window by the layer id of operand tag 0, which must name a message window,
// or else through the selector; without a window it reads its operands and completes. "Apply"
// below means applyPendingValues when the window shows changes at once (autoDisplay 1).
//
// While a command waits, the windows it waits for are pending and the executor listens to each;
// the command completes when the last one reports the end of its display, or on finishNow (the
// text is shown at once) or abort (it is not). saveState writes the ids of the pending windows.
//
// The context-holder part keeps whether a new page takes a rewind snapshot; the start-up chain
// does not register it, so a loaded game starts with snapshots on.
class TextAreaLayerCmdExecutor final : public CodeCmdExecutorImpl<TextAreaLayerCmdExecutor>,
                                       public ContextHolder,
                                       public textarealayer::TextAreaLayerListener {
public:
    enum Code : uint32_t {
        Text = 0xFFFFFFFF, // -1: message text
        CreateWindow = 0x1F0,
        ChangeWindow = 0x1F1,
        RemoveBackground = 0x1F3,
        SingleBackground = 0x1F4,
        TileBackground = 0x1F5,
        FormattedText = 0x1F6,
        ClearText = 0x1F7,
        NewLine = 0x1F8,
        Ruby = 0x1F9,
        RubyStyle = 0x1FA,
        SetTabStops = 0x1FB,
        ClearTabStops = 0x1FC,
        Tab = 0x1FD,
        InlineAlign = 0x1FE,
        Paragraph = 0x1FF,
        PushStyle = 0x200,
        PopStyle = 0x201,
        SizeUp = 0x202,
        SizeDown = 0x203,
        ItalicOn = 0x204,
        ItalicOff = 0x205,
        BoldOn = 0x206,
        BoldOff = 0x207,
        Spare1On = 0x208,
        Spare1Off = 0x209,
        Spare2On = 0x20A,
        Spare2Off = 0x20B,
        Shadow = 0x20C,
        NoDecoration = 0x20D,
        Outline = 0x20E,
        NoDecoration2 = 0x20F,
        InlineImage = 0x210,
        AutoIndent = 0x211,
        SelectWindow = 0x212,
        StartDisplay = 0x213,
        WaitDisplay = 0x214,
        AutoDisplay = 0x215,
        PushWait = 0x216,
        PopWait = 0x217,
        NoWait = 0x218,
        History = 0x219,
        NewPage = 0x21A,
    };
    static constexpr size_t MaxListedWindows = 256;
    static constexpr size_t MaxRubyParts = 20;
    static constexpr size_t MaxTabStops = 50;

    // Takes a rewind snapshot after a new page (keeping the previous one); may be empty.
    using SnapshotTaker = std::function<void()>;

    // None of the objects is owned; the layer manager and selector must outlive the executor.
    // execSpeed may be null (never fast forward).
    TextAreaLayerCmdExecutor(VyrReader* reader, LayerManager& layers, TextAreaLayerSelector& selector,
        ExecSpeed* execSpeed, SnapshotTaker snapshot);
    ~TextAreaLayerCmdExecutor() override;

    static const CodeCmdTableRow<TextAreaLayerCmdExecutor>* commandTable();

    void execute(int code, CodeReader* reader, Decoder* decoder) override;
    void pause() override;
    void resume() override;
    void finishNow() override;
    void abort() override;
    // Only while a command waits: u32 count and the i32 layer ids of the pending windows that the
    // layer manager knows. ruvo::io::IOException when nothing is pending.
    void saveState(ruvo::io::OutputStream& stream) override;
    // Waits again for the saved windows. IOFormatException on a short record; IOException for an id
    // that names no message window. A count of 0 (the windows were unknown when saved) completes
    // the command at once.
    void restoreState(ruvo::io::InputStream& stream, int code, CodeReader* reader, Decoder* decoder,
        bool paused) override;

    // Context holder: the snapshot switch of 0x21A as one byte.
    bool reset() override;
    void save(ruvo::io::OutputStream& stream) override;
    bool load(ruvo::io::InputStream& stream) override;

    void onTextAreaLayerEvent(const textarealayer::TextAreaLayerEvent& event) override;

    bool snapshotOnClear() const { return m_snapshotOnClear; }
    const std::vector<std::shared_ptr<textarealayer::TextAreaLayer>>& pendingWindows() const { return m_pending; }

private:
    using WindowPtr = std::shared_ptr<textarealayer::TextAreaLayer>;

    // A command's target window: the id of tag 0 when given, else the selector's current window.
    WindowPtr target(const std::optional<int32_t>& id) const;
    WindowPtr findWindow(int32_t id) const;
    // The windows of the listed ids (null for an id that names none); without ids the selector's
    // current window.
    std::vector<WindowPtr> windowsOf(const std::vector<int32_t>& ids) const;
    // Reads the common one-operand form (tag 0 only) and returns the window.
    WindowPtr readTargetOnly();
    bool fastForward() const;
    static void apply(textarealayer::TextAreaLayer& window);
    // showAppendedText, then waits for the window or completes.
    void showAndWait(const WindowPtr& window);
    void addPending(const WindowPtr& window);
    // Completes when nothing is pending.
    void completeUnlessPending();
    // Changes a copy of the window's main style and makes it current.
    void changeStyle(const std::function<void(textarealayer::CharAtr&)>& change);

    // 10.107: text and display.
    void text();
    void formattedText();
    void clearText();
    void newLine();
    void ruby();
    void tab();
    void inlineImage();
    void autoIndent();
    void selectWindow();
    void startDisplay();
    void waitDisplay();
    void autoDisplay();
    void pushWait();
    void popWait();
    void noWait();
    void history();
    void newPage();
    // 10.150: windows and styles.
    void createWindow();
    void changeWindow();
    void removeBackground();
    void singleBackground();
    void tileBackground();
    void rubyStyle();
    void setTabStops();
    void clearTabStops();
    void inlineAlign();
    void paragraph();
    void pushStyle();
    void popStyle();
    void styleStep();

    VyrReader* m_reader;
    LayerManager& m_layers;
    TextAreaLayerSelector& m_selector;
    ExecSpeed* m_execSpeed;
    SnapshotTaker m_snapshot;
    bool m_snapshotOnClear { true };
    int m_code { 0 };
    std::vector<WindowPtr> m_pending;
};

}
