#pragma once

#include "core/ActionListener.h"
#include "core/ChangeListener.h"
#include "core/TimerTask.h"
#include "ui/ComponentHandle.h"
#include "ui/Frame.h"
#include "ui/InputListeners.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::image {
class Image;
}

namespace tyr5album {

namespace album {
class AlbumElement;
}
class AlbumCheckState;
class AlbumSeenState;
class AlbumOtherWindowManager;
class ImageButton;
class ImageSlider;

using AlbumInterfaceImages = std::vector<std::shared_ptr<ruvo::image::Image>>;
using AlbumChildren = std::vector<std::shared_ptr<album::AlbumElement>>;

// The slide-show interval in milliseconds for a position of the interval slider (0 to 100000,
// logarithmic: 0 gives 132 ms, 100000 gives 120000 ms), and the slider position that shows an
// interval (1 below 100 ms, 100000 above 120000 ms). Both truncate.
int32_t slideTimeForSliderValue(int32_t value);
int32_t sliderValueForSlideTime(int32_t milliseconds);

// The interval display: the digit images (80 + digit) and the decimal point (79) drawn for an
// interval, in tenths of a second, right to left from x 149: tenths, point, units, then tens and
// hundreds while digits remain, at most four digits.
struct AlbumDigitGlyph {
    int32_t image { 0 };
    int32_t x { 0 };
    bool operator==(const AlbumDigitGlyph&) const = default;
};
std::vector<AlbumDigitGlyph> albumIntervalGlyphs(int32_t milliseconds);

// The rectangle a picture of w x h is drawn into by a view of viewWidth x viewHeight: fitted (scaled
// to the view keeping its aspect ratio, centred) or at its natural size, centred (not counting the
// picture's origin).
ruvo::imagecompo::Rect albumPictureRect(int32_t viewWidth, int32_t viewHeight, int32_t w, int32_t h, bool fit);

// The control strip of the picture view: eleven image buttons and the interval slider over a
// background, compact (the rightmost 200 pixels) or extended to the left, drawn faint until the
// pointer is over it. It keeps the slide-show interval in milliseconds; the slider only changes it
// when the player moves the slider.
class AlbumPictureBar final : public ruvo::imagecompo::InputableComponent,
                              public ruvo::imagecompo::MouseListener,
                              public ruvo::core::ActionListener,
                              public ruvo::core::ChangeListener {
public:
    enum Command : int32_t {
        Close = 100,
        HideBar = 101,
        NextChecked = 102,
        PreviousChecked = 103,
        Extend = 104,
        Shrink = 105,
        NextSeen = 106,
        PreviousSeen = 107,
        StartSlideShow = 108,
        StopSlideShow = 109,
        RepeatOn = 110,
        RepeatOff = 111,
        CopyToWindow = 112,
        Check = 113,
        Uncheck = 114,
        Interval = 115,
    };
    // The buttons in table order (toggles once, under their first command).
    enum ButtonIndex : int32_t {
        ButtonClose,
        ButtonHide,
        ButtonNextChecked,
        ButtonPreviousChecked,
        ButtonExtend,
        ButtonNextSeen,
        ButtonPreviousSeen,
        ButtonSlideShow,
        ButtonRepeat,
        ButtonCopy,
        ButtonCheck,
        ButtonCount,
    };
    static constexpr int32_t kFaintOpacity = 100;

    // Every control also reports its actions to viewListener.
    AlbumPictureBar(const AlbumInterfaceImages& images, ruvo::core::ActionListener* viewListener);
    ~AlbumPictureBar() override;

    ImageButton* button(ButtonIndex index) const { return m_buttons[index].get(); }
    ImageSlider* slider() const { return m_slider.get(); }

    void setSlideTime(int32_t milliseconds);
    int32_t getSlideTime() const { return m_slideTime; }
    void setExtended(bool extended);
    bool isExtended() const { return m_extended; }
    bool isHover() const { return m_hover; }

    void paintContent(ruvo::screen2d::Canvas& canvas) override;
    void mouseEntered(const ruvo::imagecompo::MouseEvent& event) override;
    void mouseExited(const ruvo::imagecompo::MouseEvent& event) override;
    void actionPerformed(const ruvo::core::ActionEvent& event) override;
    void stateChanged(const ruvo::core::ChangeEvent& event) override;

private:
    void setHover(bool hover);

    AlbumInterfaceImages m_images;
    std::array<ruvo::imagecompo::ComponentPtr<ImageButton>, ButtonCount> m_buttons;
    ruvo::imagecompo::ComponentPtr<ImageSlider> m_slider;
    int32_t m_slideTime { 2000 };
    bool m_extended { false };
    bool m_hover { false };
};

// One entry of an album directory shown over the album window: the picture fitted to the view or at
// its natural size, paging over the seen (or seen and checked) pictures of the directory, the check
// mark, a slide show on a timer, and a copy into a separate window. Closing it posts the frame's
// close event; the album window then reads its settings back.
class AlbumPictureView final : public ruvo::qiv::Frame,
                               public ruvo::imagecompo::MouseListener,
                               public ruvo::core::ActionListener,
                               public ruvo::core::TimerTask,
                               public ruvo::imagecompo::KeyListener {
public:
    // The states and the manager are not owned and must outlive the view (the manager may be null).
    AlbumPictureView(ruvo::imagecompo::Component* parent, const AlbumInterfaceImages& images,
        std::shared_ptr<AlbumCheckState> checkState, std::shared_ptr<AlbumSeenState> seenState,
        AlbumOtherWindowManager* otherWindows);
    ~AlbumPictureView() override;

    // Shows the child at index of the directory at directoryPath (a copy of its child list is kept).
    void showEntry(const std::u16string& directoryPath, const AlbumChildren& children, int32_t index);

    void setSlideTime(int32_t milliseconds);
    int32_t getSlideTime() const;
    void setRepeat(bool repeat);
    bool getRepeat() const { return m_repeat; }
    void setBarExtended(bool extended);
    bool getBarExtended() const;
    void setBarVisible(bool visible);
    bool getBarVisible() const;
    void setFitToView(bool fit);

    void startSlideShow();
    void stopSlideShow();
    bool isSlideShowRunning() const { return m_slideShow; }

    int32_t currentIndex() const { return m_index; }
    const std::shared_ptr<ruvo::image::Image>& currentPicture() const { return m_picture; }
    const std::u16string& currentTitle() const { return m_title; }
    AlbumPictureBar* bar() const { return m_bar.get(); }

    // The next (step +1) or previous (-1) picture that is seen (and checked with checkedOnly), with
    // wrap-around when repeating; -1 when there is none.
    int32_t findNextViewable(int32_t step, bool checkedOnly) const;
    // Shows that picture; false (nothing changes) when there is none.
    bool showNextViewable(int32_t step, bool checkedOnly);

    void paintContent(ruvo::screen2d::Canvas& canvas) override;
    void run() override;
    // Stops the slide show before the frame closes.
    void close() override;

    void leftPressed(const ruvo::imagecompo::MouseEvent& event) override;
    void rightReleased(const ruvo::imagecompo::MouseEvent& event) override;
    void actionPerformed(const ruvo::core::ActionEvent& event) override;
    void keyPressed(const ruvo::imagecompo::KeyEvent& event) override;
    // The view takes every key while it is open (for the frame and its key listener alike).
    bool handleKey(const ruvo::imagecompo::KeyEvent& event) override;

private:
    std::u16string pathOf(int32_t index) const;
    bool isViewable(int32_t index, bool checkedOnly) const;
    void updateNavigationButtons();
    void setCurrentChecked(bool checked);
    void toggleBar();

    AlbumInterfaceImages m_images;
    std::shared_ptr<AlbumCheckState> m_checkState;
    std::shared_ptr<AlbumSeenState> m_seenState;
    AlbumOtherWindowManager* m_otherWindows;
    ruvo::imagecompo::ComponentPtr<AlbumPictureBar> m_bar;
    std::u16string m_directoryPath;
    AlbumChildren m_children;
    int32_t m_index { -1 };
    std::shared_ptr<ruvo::image::Image> m_picture;
    std::u16string m_title;
    bool m_slideShow { false };
    bool m_repeat { false };
    bool m_fit { true };
};

}
