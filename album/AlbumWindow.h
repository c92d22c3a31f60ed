#pragma once

#include "album/AlbumPictureView.h"
#include "core/ActionListener.h"
#include "core/ChangeListener.h"
#include "core/MemFunEventListener.h"
#include "ui/ComponentHandle.h"
#include "ui/Frame.h"
#include "ui/InputListeners.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::imagecompo {
class TextDrawComponent;
}

namespace tyr5album {

namespace album {
class AlbumDirectory;
}
// The interface image file of the album screens, in the scenario's folder, and its entry count.
constexpr const char16_t* kAlbumInterfaceFile = u"album800.iar";
constexpr int32_t kAlbumInterfaceImageCount = 90;
// The caption of the box shown when an interface image cannot be read.
constexpr const char* kAlbumInterfaceErrorCaption = "画像読み込みに失敗。";

// One child of the shown directory as the grid shows it.
struct AlbumWindowEntry {
    std::u16string name;
    std::u16string title;
    std::shared_ptr<ruvo::image::Image> thumbnail; // null: none, or it could not be made
    bool seen { false };
    bool checked { false };
};

// The scroll bar of the grid, counted in rows of five entries: a thumb in a fixed track that is
// dragged, paged one row by a press beside the thumb, and moved one row per wheel notch.
class AlbumScrollBar {
public:
    static constexpr ruvo::imagecompo::Rect kTrack { 722, 82, 21, 429 };
    static constexpr int32_t kPage = 5;

    void setMinimumThumbLength(int32_t length) { m_minimumThumb = length; }
    // Sets the row count and clamps the value.
    void setMaximum(int32_t maximum);
    int32_t maximum() const { return m_maximum; }
    int32_t value() const { return m_value; }
    // Clamps to [0, maximum - page] (0 at least); true when the value changed.
    bool setValue(int32_t value);
    const ruvo::imagecompo::Rect& thumb() const { return m_thumb; }
    bool isDragging() const { return m_dragging; }

    // Mouse handling in window coordinates; each answers whether the value changed.
    bool leftPressed(int32_t x, int32_t y);
    bool dragTo(int32_t y);
    void leftReleased() { m_dragging = false; }
    bool wheel(int32_t delta);

private:
    void relayout();

    bool m_dragging { false };
    int32_t m_dragStartY { 0 };
    int32_t m_dragStartValue { 0 };
    ruvo::imagecompo::Rect m_thumb { kTrack };
    int32_t m_maximum { 0 };
    int32_t m_value { 0 };
    int32_t m_minimumThumb { 10 };
};

// The album's browsing screen: an 800 x 600 frame over the game showing the entries of one album
// directory as a grid of five by five thumbnails with a scroll bar, six image buttons (scroll up,
// scroll down, close, slide show, check all, uncheck all), a check box on each thumbnail and a
// tooltip. Everything it draws comes from the 90 images of "album800.iar", placed by their own
// origins; it draws no text but the tooltip. Opening a seen entry shows it in a picture view on top.
class AlbumWindow final : public ruvo::qiv::Frame,
                          public ruvo::imagecompo::MouseListener,
                          public ruvo::core::ActionListener,
                          public ruvo::core::ChangeListener,
                          public ruvo::imagecompo::KeyListener,
                          public ruvo::core::MemFunEventListener {
public:
    enum Command : int32_t {
        ScrollUp = 0,
        ScrollDown = 1,
        CloseAlbum = 2,
        SlideShow = 3,
        CheckAll = 4,
        UncheckAll = 5,
        CommandCount = 6,
    };
    static constexpr int32_t kColumns = 5;
    static constexpr int32_t kRows = 5;
    static constexpr int32_t kGridX = 64;
    static constexpr int32_t kGridY = 56;
    static constexpr int32_t kCellWidth = 128;
    static constexpr int32_t kCellHeight = 96;
    static constexpr int32_t kCheckBoxSize = 24;
    static constexpr int32_t kDimmedOpacity = 178;

    struct CellHit {
        int32_t index { -1 }; // -1: none
        bool onCheckBox { false };
        bool operator==(const CellHit&) const = default;
    };

    // The other-window manager is not owned (it may be null). Built hidden.
    AlbumWindow(ruvo::imagecompo::Component* parent, AlbumOtherWindowManager* otherWindows);
    ~AlbumWindow() override;

    // Loads the interface images from scenarioDirectory + "album800.iar" and builds the controls.
    // A missing image shows a message box with the file path and answers false.
    bool setupInterface(const std::u16string& scenarioDirectory);
    bool loadInterfaceImages(const std::u16string& scenarioDirectory);
    const AlbumInterfaceImages& interfaceImages() const { return m_images; }

    void setFitToView(bool fit);
    void setSlideTime(int32_t milliseconds);
    void setRepeat(bool repeat);
    void setBarExtended(bool extended);
    void setBarVisible(bool visible);
    void setRoot(std::shared_ptr<album::AlbumDirectory> root) { m_root = std::move(root); }
    void setCheckState(std::shared_ptr<AlbumCheckState> state) { m_checkState = std::move(state); }
    void setSeenState(std::shared_ptr<AlbumSeenState> state) { m_seenState = std::move(state); }
    // Shows the directory at the path; a path that names no directory leaves the grid as it is.
    void openPath(const std::u16string& path);

    // From the open picture view when there is one, else the stored values.
    int32_t getSlideTime() const;
    bool getRepeat() const;
    bool getBarExtended() const;
    bool getBarVisible() const;

    const std::vector<AlbumWindowEntry>& entries() const { return m_entries; }
    const AlbumScrollBar& scrollBar() const { return m_scrollBar; }
    int32_t selection() const { return m_selected; }
    bool isOnCheckBox() const { return m_onCheckBox; }
    bool isSelectedByKeyboard() const { return m_selectedByKeyboard; }
    AlbumPictureView* pictureView() const { return m_view.get(); }
    ImageButton* button(Command command) const { return m_buttons[command].get(); }
    ruvo::imagecompo::TextDrawComponent* tooltip() const { return m_tooltip.get(); }

    // The entry index under a point of the window (it may lie beyond the last entry).
    CellHit hitTestCell(int32_t x, int32_t y) const;
    // The 128 x 96 rectangle of the visible cell of an entry; empty when it is not visible.
    ruvo::imagecompo::Rect cellRect(int32_t index) const;
    void moveSelection(int32_t dx, int32_t dy);
    void openEntry(int32_t index);
    void startSlideShow();
    void setAllChecked(bool checked);
    void toggleChecked(int32_t index);
    void scrollBy(int32_t rows);

    void paintContent(ruvo::screen2d::Canvas& canvas) override;

    void mouseMoved(const ruvo::imagecompo::MouseEvent& event) override;
    void leftPressed(const ruvo::imagecompo::MouseEvent& event) override;
    void leftReleased(const ruvo::imagecompo::MouseEvent& event) override;
    void rightPressed(const ruvo::imagecompo::MouseEvent& event) override;
    void wheelMoved(const ruvo::imagecompo::MouseEvent& event) override;
    void actionPerformed(const ruvo::core::ActionEvent& event) override;
    void stateChanged(const ruvo::core::ChangeEvent& event) override;
    void keyPressed(const ruvo::imagecompo::KeyEvent& event) override;
    // The window takes every key while it is open (nothing reaches the game behind it).
    bool handleKey(const ruvo::imagecompo::KeyEvent& event) override;

private:
    std::u16string entryPath(int32_t index) const;
    bool isEntry(int32_t index) const { return index >= 0 && static_cast<size_t>(index) < m_entries.size(); }
    void rebuildEntries();
    void updateButtons();
    void invalidateCell(int32_t index);
    void showEntryTooltip(int32_t index);
    void showButtonTooltip(int32_t command);
    void hideTooltip();
    void scrollChanged();
    void onPictureViewClosed(const ruvo::qiv::FrameEvent& event);
    void paintCell(ruvo::screen2d::Canvas& canvas, int32_t index, int32_t x, int32_t y);
    void paintScrollThumb(ruvo::screen2d::Canvas& canvas);

    AlbumOtherWindowManager* m_otherWindows;
    std::shared_ptr<AlbumCheckState> m_checkState;
    std::shared_ptr<AlbumSeenState> m_seenState;
    std::shared_ptr<album::AlbumDirectory> m_root;
    AlbumInterfaceImages m_images;
    std::u16string m_path;
    std::shared_ptr<album::AlbumDirectory> m_directory;
    std::vector<AlbumWindowEntry> m_entries;
    AlbumScrollBar m_scrollBar;
    std::array<ruvo::imagecompo::ComponentPtr<ImageButton>, CommandCount> m_buttons;
    ruvo::imagecompo::ComponentPtr<ruvo::imagecompo::TextDrawComponent> m_tooltip;
    int32_t m_selected { -1 };
    bool m_onCheckBox { false };
    bool m_selectedByKeyboard { false };
    ruvo::imagecompo::ComponentPtr<AlbumPictureView> m_view;
    int32_t m_slideTime { 2000 };
    bool m_repeat { false };
    bool m_barExtended { false };
    bool m_barVisible { true };
    bool m_fit { true };
};

}
