/*
 * Implements a full-screen picture viewer and the control strip laid over it. The bar builds
 * eleven image buttons and a slider from one table. Each control reports both to the bar, which
 * handles extending, shrinking and hover opacity, and to the view, which turns the other commands
 * into paging, check marks, a timer-driven slide show or a copy into another window. The bar holds
 * the slide interval in milliseconds and maps it to and from a logarithmic slider position. The
 * view keeps a copy of a directory's child list and an index into it, and paging, button enabling
 * and check lookups all work on that pair.
 */
#include "album/AlbumPictureView.h"

#include "album/AlbumModel.h"
#include "album/AlbumOtherWindow.h"
#include "album/AlbumState.h"
#include "album/ImageButton.h"
#include "album/ImageSlider.h"
#include "image/Blit.h"
#include "image/Image.h"
#include "image/SubpixelStretch.h"
#include "raster3d/Canvas.h"

#include <algorithm>
#include <cmath>

namespace tyr5album {

using ruvo::imagecompo::makeComponent;
using ruvo::imagecompo::MouseEvent;
using ruvo::imagecompo::Rect;

namespace {

// The slider runs from 0 to kSliderMaximum; the two slide times bound the interval that
// sliderValueForSlideTime maps into that range.
constexpr int32_t kSliderMaximum = 100000;
constexpr int32_t kSliderTrack = 149;
constexpr int32_t kShortestSlideTime = 100;
constexpr int32_t kLongestSlideTime = 120000;

// Interface images of the view and the bar.
constexpr int32_t kNoPictureImage = 33;
constexpr int32_t kBarImage = 34;
constexpr int32_t kExtendedBarImage = 35;
constexpr int32_t kSliderImage = 78;
constexpr int32_t kPointImage = 79;
constexpr int32_t kFirstDigitImage = 80;

// The compact rectangle is the rightmost 200 pixels of the extended one; kDigitRect spans x 104 to
// 148, the area albumIntervalGlyphs fills and setSlideTime repaints.
constexpr Rect kCompactBarRect { 440, 0, 200, 40 };
constexpr Rect kExtendedBarRect { 0, 0, 640, 40 };
constexpr Rect kDigitRect { 104, 4, 44, 14 };
constexpr int32_t kBarX = 160;
constexpr int32_t kBarY = 560;
constexpr int32_t kViewWidth = 800;
constexpr int32_t kViewHeight = 600;

enum Key : int {
    KeyEnter = 13,
    KeyEscape = 27,
    KeySpace = 32,
    KeyLeft = 37,
    KeyRight = 39,
    KeyX = 88,
    KeyZ = 90,
};

// first is the command, or a toggle's on command; second is a toggle's off command; images are
// interface-image indices for the five states.
struct BarControl {
    int32_t first;
    int32_t second; // -1: a push button
    std::array<int32_t, 5> images;
};

// The buttons in ButtonIndex order; images normal, hover, pressed-and-hovered, pressed, disabled.
constexpr BarControl kBarControls[AlbumPictureBar::ButtonCount] = {
    { AlbumPictureBar::Close, -1, { 36, 37, 38, 38, 36 } },
    { AlbumPictureBar::HideBar, -1, { 39, 40, 41, 41, 39 } },
    { AlbumPictureBar::NextChecked, -1, { 42, 43, 44, 44, 45 } },
    { AlbumPictureBar::PreviousChecked, -1, { 46, 47, 48, 48, 49 } },
    { AlbumPictureBar::Extend, AlbumPictureBar::Shrink, { 50, 51, 52, 53, 50 } },
    { AlbumPictureBar::NextSeen, -1, { 54, 55, 56, 56, 57 } },
    { AlbumPictureBar::PreviousSeen, -1, { 58, 59, 60, 60, 61 } },
    { AlbumPictureBar::StartSlideShow, AlbumPictureBar::StopSlideShow, { 62, 63, 64, 65, 62 } },
    { AlbumPictureBar::RepeatOn, AlbumPictureBar::RepeatOff, { 66, 67, 68, 69, 66 } },
    { AlbumPictureBar::CopyToWindow, -1, { 70, 71, 72, 72, 73 } },
    { AlbumPictureBar::Check, AlbumPictureBar::Uncheck, { 74, 75, 76, 77, 74 } },
};

// Out-of-range indices give null, so a missing interface image is passed on as null and drawAt
// skips it.
const ruvo::image::Image* imageAt(const AlbumInterfaceImages& images, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < images.size() ? images[index].get() : nullptr;
}

std::shared_ptr<ruvo::image::Image> sharedImageAt(const AlbumInterfaceImages& images, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < images.size() ? images[index] : nullptr;
}

// Draws the image with its image coordinate (0, 0) at (x, y) of the canvas.
void drawAt(ruvo::screen2d::Canvas& canvas, const ruvo::image::Image* image, int32_t x, int32_t y, int32_t opacity)
{
    // Nothing is drawn without an image or a canvas target.
    if (image && canvas.getImage())
        ruvo::image::drawImageWithOpacity(canvas.getImage().get(), image, x, y, opacity);
}

}

// Worked value: 100000 gives (10^0 × 1234.4 − 34.4) × 100 = 120000 ms, and lower values shrink the
// power of ten, so the interval falls off exponentially toward 0. The cast truncates.
int32_t slideTimeForSliderValue(int32_t value)
{
    double t = (std::pow(10.0, (value - 100000) / 65000.0) * 1234.4 - 34.4) * 100.0;
    return static_cast<int32_t>(t);
}

// Inverse of slideTimeForSliderValue: 120000 ms gives log10(1234.4 / 1234.4) × 65000 + 100000 =
// 100000. Inside the allowed range the result can still be negative, since 100 ms gives about
// −260, which is why stateChanged clamps before comparing.
int32_t sliderValueForSlideTime(int32_t milliseconds)
{
    if (milliseconds < kShortestSlideTime)
        return 1;
    if (milliseconds > kLongestSlideTime)
        return kSliderMaximum;
    double v = std::log10((milliseconds / 100.0 + 34.4) / 1234.4) * 65000.0 + 100000.0;
    return static_cast<int32_t>(v);
}

// Works in tenths of a second and emits glyphs right to left. For 2000 ms, n = 20: digit 0 goes at
// x 139 and the point at 134, then digit 2 at 124; n is then 0, so the bar reads 2.0. For 120000
// ms, n = 1200 and four digits reach x 104, reading 120.0.
std::vector<AlbumDigitGlyph> albumIntervalGlyphs(int32_t milliseconds)
{
    std::vector<AlbumDigitGlyph> glyphs;
    int32_t n = std::max(milliseconds, 0) / 100;
    int32_t x = 149;
    for (int32_t digit = 0; digit < 4; ++digit) {
        // The tenths and units digits are always emitted, so zero shows as 0.0; higher digits
        // appear only while some remain.
        if (digit >= 2 && n == 0)
            break;
        glyphs.push_back({ kFirstDigitImage + n % 10, x - 10 });
        if (digit == 0) {
            glyphs.push_back({ kPointImage, x - 15 });
            x -= 15;
        } else {
            x -= 10;
        }
        n /= 10;
    }
    return glyphs;
}

// Example, an 800×600 view and a 1600×900 picture: 800×900 < 600×1600, so the width is 800 and the
// height 800×900/1600 = 450, placed at y 75. The products are taken in 64 bits so they do not
// overflow int32. A non-fitted picture larger than the view gets a negative x or y.
Rect albumPictureRect(int32_t viewWidth, int32_t viewHeight, int32_t w, int32_t h, bool fit)
{
    // A picture with no area yields an empty rectangle.
    if (w <= 0 || h <= 0)
        return {};
    if (!fit)
        return { (viewWidth - w) / 2, (viewHeight - h) / 2, w, h };
    int64_t W = viewWidth;
    int64_t H = viewHeight;
    int32_t width;
    int32_t height;
    if (W * h < H * w) {
        width = viewWidth;
        height = static_cast<int32_t>(W * h / w);
    } else {
        width = static_cast<int32_t>(H * w / h);
        height = viewHeight;
    }
    return { (viewWidth - width) / 2, (viewHeight - height) / 2, width, height };
}

// ---------------------------------------------------------------- bar

AlbumPictureBar::AlbumPictureBar(const AlbumInterfaceImages& images, ruvo::core::ActionListener* viewListener)
    : m_images(images)
{
    // The bar listens to its own pointer events and to those of each child added below, so
    // entering any of them calls setHover.
    addMouseListener(this);
    for (int32_t i = 0; i < ButtonCount; ++i) {
        const BarControl& control = kBarControls[i];
        auto button = makeComponent<ImageButton>();
        button->setImages({ sharedImageAt(images, control.images[0]), sharedImageAt(images, control.images[1]),
            sharedImageAt(images, control.images[2]), sharedImageAt(images, control.images[3]),
            sharedImageAt(images, control.images[4]) });
        // Push buttons send one command; toggles alternate between the table's two commands.
        if (control.second < 0)
            button->setCommand(control.first);
        else
            button->setToggleCommands(control.first, control.second);
        // Each control reports to the bar, which reacts only to Extend and Shrink, and to the
        // view, which handles the rest.
        button->addActionListener(this);
        button->addActionListener(viewListener);
        button->addMouseListener(this);
        // Controls start faint to match the bar's non-hover state; setHover changes them all
        // together.
        button->setOpacity(kFaintOpacity, false);
        button->setVisible(true);
        addChild(button.get());
        m_buttons[i] = button;
    }
    m_slider = makeComponent<ImageSlider>();
    std::shared_ptr<ruvo::image::Image> thumb = sharedImageAt(images, kSliderImage);
    // The thumb uses one image for all five states.
    m_slider->setImages({ thumb, thumb, thumb, thumb, thumb });
    m_slider->setCommand(Interval);
    m_slider->setVertical(false);
    m_slider->setInverted(false);
    m_slider->setMaximum(kSliderMaximum);
    m_slider->setTrackLength(kSliderTrack);
    m_slider->setValue(0);
    m_slider->addActionListener(this);
    m_slider->addActionListener(viewListener);
    m_slider->addMouseListener(this);
    m_slider->addChangeListener(this);
    m_slider->setOpacity(kFaintOpacity, false);
    m_slider->setVisible(true);
    addChild(m_slider.get());
    // The bar starts compact; setExtended switches between the two rectangles.
    setRect(kCompactBarRect);
}

AlbumPictureBar::~AlbumPictureBar()
{
    // The listener registrations on the children are removed before the children are detached.
    removeMouseListener(this);
    for (auto& button : m_buttons)
        button->removeMouseListener(this);
    m_slider->removeMouseListener(this);
    removeAllChildren();
}

void AlbumPictureBar::setSlideTime(int32_t milliseconds)
{
    // m_slideTime is set before the slider moves, because stateChanged compares the slider against
    // it; in the other order, a change event could replace the value with the truncated round
    // trip.
    m_slideTime = milliseconds;
    m_slider->setValue(sliderValueForSlideTime(milliseconds));
    invalidateRect(&kDigitRect);
}

void AlbumPictureBar::setExtended(bool extended)
{
    // The extend toggle is synced here, so a call coming from the view also shows the right button
    // state.
    m_extended = extended;
    m_buttons[ButtonExtend]->setSelected(extended);
    setRect(extended ? kExtendedBarRect : kCompactBarRect);
    invalidateRect();
}

void AlbumPictureBar::paintContent(ruvo::screen2d::Canvas& canvas)
{
    // Full opacity under the pointer and faint otherwise, the same rule setHover applies to the
    // children.
    int32_t opacity = m_hover ? 255 : kFaintOpacity;
    // The extended background goes under the compact bar image, and both are drawn at the bar's
    // origin.
    if (m_extended)
        drawAt(canvas, imageAt(m_images, kExtendedBarImage), 0, 0, opacity);
    drawAt(canvas, imageAt(m_images, kBarImage), 0, 0, opacity);
    // Glyph x positions come from albumIntervalGlyphs; all glyphs share the digit row's y.
    for (const AlbumDigitGlyph& glyph : albumIntervalGlyphs(m_slideTime))
        drawAt(canvas, imageAt(m_images, glyph.image), glyph.x, kDigitRect.y, opacity);
}

void AlbumPictureBar::mouseEntered(const MouseEvent&)
{
    setHover(true);
}

void AlbumPictureBar::mouseExited(const MouseEvent&)
{
    setHover(false);
}

void AlbumPictureBar::setHover(bool hover)
{
    // Repeated enter or exit events change nothing and repaint nothing.
    if (m_hover == hover)
        return;
    m_hover = hover;
    int32_t opacity = hover ? 255 : kFaintOpacity;
    for (auto& button : m_buttons)
        button->setOpacity(opacity, true);
    m_slider->setOpacity(opacity, true);
    invalidateRect();
}

void AlbumPictureBar::actionPerformed(const ruvo::core::ActionEvent& event)
{
    // The view receives these same events and ignores them, so the bar's layout is handled only
    // here.
    if (event.command[0] == Extend)
        setExtended(true);
    else if (event.command[0] == Shrink)
        setExtended(false);
}

void AlbumPictureBar::stateChanged(const ruvo::core::ChangeEvent& event)
{
    // Only value changes from the bar's own slider matter.
    if (event.source != static_cast<void*>(m_slider.get()) || event.what != ChangeEnabledOrValue)
        return;
    // The milliseconds stay the value of record: while the slider stands where the current
    // interval puts it (setSlideTime moved it there; events may still be queued from before), the
    // interval is left as it is. The slider's present value counts, not the event's.
    int32_t value = m_slider->value();
    if (value != std::clamp(sliderValueForSlideTime(m_slideTime), 0, kSliderMaximum))
        m_slideTime = slideTimeForSliderValue(value);
    invalidateRect(&kDigitRect);
}

// ---------------------------------------------------------------- view

AlbumPictureView::AlbumPictureView(ruvo::imagecompo::Component* parent, const AlbumInterfaceImages& images,
    std::shared_ptr<AlbumCheckState> checkState, std::shared_ptr<AlbumSeenState> seenState,
    AlbumOtherWindowManager* otherWindows)
    : Frame(parent, "", "album-picture-view")
    , m_images(images)
    , m_checkState(std::move(checkState))
    , m_seenState(std::move(seenState))
    , m_otherWindows(otherWindows)
{
    // The view covers the whole 800×600 area and is focusable so key events reach it.
    setPositionAndSize(0, 0, kViewWidth, kViewHeight);
    addMouseListener(static_cast<ruvo::imagecompo::MouseListener*>(this));
    addKeyListener(static_cast<ruvo::imagecompo::KeyListener*>(this));
    setFocusable(true);
    // The view passes itself as the bar's action listener, so every bar command also arrives in
    // actionPerformed below.
    m_bar = makeComponent<AlbumPictureBar>(m_images, static_cast<ruvo::core::ActionListener*>(this));
    m_bar->setPosition(kBarX, kBarY);
    m_bar->setVisible(true);
    addChild(m_bar.get());
}

AlbumPictureView::~AlbumPictureView()
{
    // Cancels any pending slide-show timer before the view is torn down.
    cancel();
    removeMouseListener(static_cast<ruvo::imagecompo::MouseListener*>(this));
    removeKeyListener(static_cast<ruvo::imagecompo::KeyListener*>(this));
    removeAllChildren();
}

void AlbumPictureView::close()
{
    // Stopping first keeps a timer tick from paging a closed view.
    stopSlideShow();
    Frame::close();
}

void AlbumPictureView::showEntry(const std::u16string& directoryPath, const AlbumChildren& children, int32_t index)
{
    m_directoryPath = directoryPath;
    // showNextViewable passes the view's own list, and this check skips copying it onto itself.
    if (&children != &m_children)
        m_children = children;
    // The tree may have changed since the album window listed it: an index beyond the children
    // shows no picture.
    m_index = index >= 0 && static_cast<size_t>(index) < m_children.size() ? index : -1;
    // Picture and title are reset first, so a non-picture entry or an out-of-range index paints
    // the no-picture image with an empty title.
    m_picture = nullptr;
    m_title.clear();
    if (m_index >= 0) {
        // Entries that are not AlbumPicture leave m_picture null.
        if (auto* picture = dynamic_cast<album::AlbumPicture*>(m_children[index].get())) {
            if (picture->getImage())
                m_picture = picture->getImage()->loadImage();
            m_title = picture->title();
        }
    }
    invalidateAll();
    // This runs after m_index is set, because the searches start from the current index.
    updateNavigationButtons();
    // Without a check state the check button shows as unselected.
    bool checked = m_index >= 0 && m_checkState && m_checkState->isChecked(pathOf(m_index));
    m_bar->button(AlbumPictureBar::ButtonCheck)->setSelected(checked);
}

std::u16string AlbumPictureView::pathOf(int32_t index) const
{
    return album::joinPath(m_directoryPath, m_children[index]->name());
}

bool AlbumPictureView::isViewable(int32_t index, bool checkedOnly) const
{
    // An entry is viewable if it is a picture the seen state reports as seen and, with
    // checkedOnly, is also checked; a missing seen state makes nothing viewable.
    if (!dynamic_cast<album::AlbumPicture*>(m_children[index].get()))
        return false;
    std::u16string path = pathOf(index);
    if (!m_seenState || !m_seenState->isSeen(path))
        return false;
    return !checkedOnly || (m_checkState && m_checkState->isChecked(path));
}

int32_t AlbumPictureView::findNextViewable(int32_t step, bool checkedOnly) const
{
    int32_t count = static_cast<int32_t>(m_children.size());
    // With fewer than two entries there is no other entry to move to.
    if (count < 2)
        return -1;
    int32_t index = m_index;
    // The search takes at most count − 1 steps, so the current entry is never returned. Example, 5
    // entries, current 4, step +1, repeating: 5 wraps to 0, then 0 to 3 are tried. Without repeat,
    // the first step past the end returns −1.
    for (int32_t tries = 0; tries < count - 1; ++tries) {
        index += step;
        if (index >= count || index < 0) {
            if (!m_repeat)
                return -1;
            index = index < 0 ? count - 1 : 0;
        }
        if (isViewable(index, checkedOnly))
            return index;
    }
    return -1;
}

bool AlbumPictureView::showNextViewable(int32_t step, bool checkedOnly)
{
    int32_t index = findNextViewable(step, checkedOnly);
    if (index < 0)
        return false;
    showEntry(m_directoryPath, m_children, index);
    return true;
}

void AlbumPictureView::updateNavigationButtons()
{
    // Each button is enabled only when its search finds a target, so this runs after every change
    // of index, repeat or check mark.
    m_bar->button(AlbumPictureBar::ButtonNextChecked)->setEnabled(findNextViewable(1, true) >= 0);
    m_bar->button(AlbumPictureBar::ButtonPreviousChecked)->setEnabled(findNextViewable(-1, true) >= 0);
    m_bar->button(AlbumPictureBar::ButtonNextSeen)->setEnabled(findNextViewable(1, false) >= 0);
    m_bar->button(AlbumPictureBar::ButtonPreviousSeen)->setEnabled(findNextViewable(-1, false) >= 0);
}

void AlbumPictureView::setSlideTime(int32_t milliseconds)
{
    m_bar->setSlideTime(milliseconds);
}

int32_t AlbumPictureView::getSlideTime() const
{
    return m_bar->getSlideTime();
}

void AlbumPictureView::setRepeat(bool repeat)
{
    m_repeat = repeat;
    m_bar->button(AlbumPictureBar::ButtonRepeat)->setSelected(repeat);
    updateNavigationButtons();
}

void AlbumPictureView::setBarExtended(bool extended)
{
    m_bar->setExtended(extended);
}

bool AlbumPictureView::getBarExtended() const
{
    return m_bar->isExtended();
}

void AlbumPictureView::setBarVisible(bool visible)
{
    m_bar->setVisible(visible);
}

bool AlbumPictureView::getBarVisible() const
{
    return m_bar->isVisible();
}

void AlbumPictureView::setFitToView(bool fit)
{
    m_fit = fit;
    invalidateAll();
}

void AlbumPictureView::startSlideShow()
{
    // A non-positive interval is raised to 1 ms; the same interval serves as the first delay and
    // as each repeat.
    uint32_t interval = static_cast<uint32_t>(std::max(m_bar->getSlideTime(), 1));
    TimerTask::scheduleRepeatAfter(this, interval, interval, 0);
    m_slideShow = true;
    // startSlideShow is public, so the toggle is synced here for calls that do not come from the
    // button.
    m_bar->button(AlbumPictureBar::ButtonSlideShow)->setSelected(true);
}

void AlbumPictureView::stopSlideShow()
{
    m_bar->button(AlbumPictureBar::ButtonSlideShow)->setSelected(false);
    cancel();
    m_slideShow = false;
}

void AlbumPictureView::run()
{
    // Each tick pages to the next seen and checked picture; the show ends when there is none, for
    // example at the last picture without repeat.
    if (!showNextViewable(1, true))
        stopSlideShow();
}

void AlbumPictureView::setCurrentChecked(bool checked)
{
    // Without a valid current entry there is nothing to mark.
    if (m_index < 0 || static_cast<size_t>(m_index) >= m_children.size())
        return;
    if (m_checkState)
        m_checkState->setChecked(pathOf(m_index), checked);
    m_bar->button(AlbumPictureBar::ButtonCheck)->setSelected(checked);
    // A changed mark changes which pictures the checked-only searches can reach.
    updateNavigationButtons();
}

void AlbumPictureView::toggleBar()
{
    m_bar->setVisible(!m_bar->isVisible());
}

void AlbumPictureView::paintContent(ruvo::screen2d::Canvas& canvas)
{
    // Without a canvas target nothing is painted.
    ruvo::image::Image* target = canvas.getImage().get();
    if (!target)
        return;
    if (!m_picture) {
        drawAt(canvas, imageAt(m_images, kNoPictureImage), 0, 0, 255);
        return;
    }
    const ruvo::image::Image& p = *m_picture;
    Rect r = albumPictureRect(kViewWidth, kViewHeight, p.width(), p.height(), m_fit);
    // Fitted pictures are scaled from their full source area into the centred rectangle; others
    // are drawn unscaled at its corner.
    if (m_fit) {
        ruvo::image::stretchBlitSubpixel(target, &p, r.x, r.y, r.width, r.height, -p.originX(), -p.originY(),
            p.width(), p.height(), 255);
    } else {
        ruvo::image::drawImage(target, &p, r.x, r.y);
    }
}

void AlbumPictureView::leftPressed(const MouseEvent&)
{
    // Input is ignored once the frame has closed.
    if (isOpen())
        toggleBar();
}

void AlbumPictureView::rightReleased(const MouseEvent&)
{
    if (isOpen())
        close();
}

void AlbumPictureView::actionPerformed(const ruvo::core::ActionEvent& event)
{
    // Commands that arrive after the frame has closed are dropped.
    if (!isOpen())
        return;
    switch (event.command[0]) {
    case AlbumPictureBar::Close: close(); break;
    case AlbumPictureBar::HideBar: m_bar->setVisible(false); break;
    case AlbumPictureBar::NextChecked: showNextViewable(1, true); break;
    case AlbumPictureBar::PreviousChecked: showNextViewable(-1, true); break;
    case AlbumPictureBar::NextSeen: showNextViewable(1, false); break;
    case AlbumPictureBar::PreviousSeen: showNextViewable(-1, false); break;
    case AlbumPictureBar::StartSlideShow: startSlideShow(); break;
    case AlbumPictureBar::StopSlideShow: stopSlideShow(); break;
    case AlbumPictureBar::RepeatOn: setRepeat(true); break;
    case AlbumPictureBar::RepeatOff: setRepeat(false); break;
    case AlbumPictureBar::CopyToWindow:
        if (m_picture && m_otherWindows)
            m_otherWindows->openWindow(m_picture.get(), m_title);
        break;
    case AlbumPictureBar::Check: setCurrentChecked(true); break;
    case AlbumPictureBar::Uncheck: setCurrentChecked(false); break;
    // A slider move during a running show restarts the timer with the new interval; with no show
    // running, only the stored time changes.
    case AlbumPictureBar::Interval:
        if (m_slideShow)
            startSlideShow();
        break;
    default: break;
    }
}

void AlbumPictureView::keyPressed(const ruvo::imagecompo::KeyEvent& event)
{
    if (!isOpen())
        return;
    switch (event.keyCode) {
    case KeyEnter:
        // Enter flips the current mark; with no check state the mark reads as unchecked, so Enter
        // asks for checked.
        if (m_index >= 0 && static_cast<size_t>(m_index) < m_children.size())
            setCurrentChecked(!(m_checkState && m_checkState->isChecked(pathOf(m_index))));
        break;
    case KeyEscape: close(); break;
    case KeySpace: toggleBar(); break;
    case KeyLeft:
    // Arrow keys and Z/X page only through seen and checked pictures, as the slide show does.
    case KeyZ: showNextViewable(-1, true); break;
    case KeyRight:
    case KeyX: showNextViewable(1, true); break;
    default: break;
    }
}

bool AlbumPictureView::handleKey(const ruvo::imagecompo::KeyEvent&)
{
    // Claims every key event.
    return true;
}

}
