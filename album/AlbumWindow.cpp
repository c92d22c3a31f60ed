/*
 * Implements the album grid window and its row-based scroll bar. AlbumScrollBar keeps a row offset
 * clamped to [0, maximum - 5] and lays out its thumb from it. AlbumWindow shows entries from
 * offset × 5 onward and builds one entry per child of the opened directory, reading seen and
 * checked state from the shared state objects. It paints the background, thumb, cells and check
 * boxes from the interface images, and nothing at all until those images are loaded. Mouse, key
 * and button events move the selection, toggle checks, scroll, or open a picture view. While a
 * view is open the grid ignores keys, and the view's settings and check flags are read back when
 * it closes.
 */
#include "album/AlbumWindow.h"

#include "album/AlbumModel.h"
#include "album/AlbumState.h"
#include "album/ImageButton.h"
#include "core/Log.h"
#include "image/Blit.h"
#include "image/Image.h"
#include "image/IarReader.h"
#include "platform/MessageBox.h"
#include "platform/Utf.h"
#include "raster3d/Canvas.h"
#include "ui/TextDrawComponent.h"

#include <algorithm>

namespace tyr5album {

using ruvo::imagecompo::makeComponent;
using ruvo::imagecompo::MouseEvent;
using ruvo::imagecompo::Rect;

namespace {

// Interface images of the window.
enum : int32_t {
    kBackgroundImage = 0,
    // The scroll thumb is built from a top cap and a bottom cap with the middle image tiled
    // between them.
    kThumbTopImage = 7,
    kThumbMiddleImage = 8,
    kThumbBottomImage = 9,
    // The four check-box looks; paintCell picks one by the checked flag and by whether the pointer
    // is on the box.
    kCheckBoxUnchecked = 10,
    kCheckBoxUncheckedHover = 11,
    kCheckBoxCheckedHover = 12,
    kCheckBoxChecked = 13,
    kNotSeenMark = 14,
    kNotSeenPicture = 30,
    kTooltipImage = 31,
    kNoThumbnailPicture = 32,
};

// The window's buttons in command order: images normal, hover, pressed-and-hovered, pressed, disabled.
constexpr int32_t kButtonImages[AlbumWindow::CommandCount][5] = {
    { 1, 2, 3, 1, 1 },
    { 4, 5, 6, 4, 4 },
    { 27, 28, 29, 27, 27 },
    { 23, 24, 25, 23, 26 },
    { 15, 16, 17, 15, 18 },
    { 19, 20, 21, 19, 22 },
};

// Tooltip text per command; a null entry means no tooltip, which is the case for both scroll
// buttons.
const char16_t* const kButtonTooltips[AlbumWindow::CommandCount] = {
    nullptr,
    nullptr,
    u"アルバムを閉じる",
    u"スライドショー開始",
    u"全チェック",
    u"全アンチェック",
};

// One wheel notch moves the grid by one row.
constexpr int32_t kNotchDelta = 120;
// The button tooltip's top-left is placed 56 pixels left of and 40 pixels above the button's own
// position.
constexpr int32_t kTooltipButtonOffsetX = 56;
constexpr int32_t kTooltipButtonOffsetY = 40;

// Key codes compared with event.keyCode in keyPressed; Z and X act the same as Left and Right.
enum Key : int {
    KeyEnter = 13,
    KeyEscape = 27,
    KeySpace = 32,
    KeyLeft = 37,
    KeyUp = 38,
    KeyRight = 39,
    KeyDown = 40,
    KeyX = 88,
    KeyZ = 90,
};

// Draws the image's buffer with its top-left corner at (x, y), at most maxWidth x maxHeight of it.
void drawBuffer(ruvo::screen2d::Canvas& canvas, const ruvo::image::Image* image, int32_t x, int32_t y,
    int32_t opacity, int32_t maxWidth = INT32_MAX, int32_t maxHeight = INT32_MAX)
{
    if (!image || !canvas.getImage())
        return;
    // Width and height are cut to maxWidth and maxHeight, so an oversized thumbnail is cropped to
    // its cell.
    ruvo::image::blitAlpha(canvas.getImage().get(), image, x, y, -image->originX(), -image->originY(),
        std::min(image->width(), maxWidth), std::min(image->height(), maxHeight), opacity);
}

int32_t heightOf(const ruvo::image::Image* image)
{
    // A missing image counts as zero height, so it adds nothing to thumb sizing or tiling.
    return image ? image->height() : 0;
}

}

// ---------------------------------------------------------------- scroll bar

void AlbumScrollBar::setMaximum(int32_t maximum)
{
    // A negative row count becomes zero, and the current value is re-clamped to the new range
    // before the thumb is laid out again.
    m_maximum = std::max(maximum, 0);
    setValue(m_value);
    relayout();
}

bool AlbumScrollBar::setValue(int32_t value)
{
    // With a maximum of 12 rows and a page of 5, the value lies in 0..7. With a maximum of 3,
    // maximum - page is negative, so the value is 0.
    int32_t clamped = std::max(0, std::min(value, m_maximum - kPage));
    bool changed = clamped != m_value;
    m_value = clamped;
    relayout();
    return changed;
}

void AlbumScrollBar::relayout()
{
    // With no rows the thumb fills the whole track.
    if (m_maximum == 0) {
        m_thumb = kTrack;
        return;
    }
    // Thumb height is proportional to the page share: with a maximum of 12, 429 × 5 / 12 = 178.
    int32_t height = kTrack.height * kPage / m_maximum;
    int32_t usable = kTrack.height;
    // A thumb below the minimum length is grown to it, and the distance it travels is shortened by
    // the same amount so its bottom still reaches the track's end.
    if (height < m_minimumThumb) {
        usable = std::max(0, usable - (m_minimumThumb - height));
        height = m_minimumThumb;
    }
    // With a maximum of 12, a value of 7 and no minimum applied, top = 82 + 429 × 7 / 12 = 332 and
    // bottom = min(332 + 178, 511) = 510.
    int32_t top = kTrack.y + usable * m_value / m_maximum;
    int32_t bottom = std::min(top + height, kTrack.y + kTrack.height);
    m_thumb = { kTrack.x, top, kTrack.width, std::max(0, bottom - top) };
}

bool AlbumScrollBar::leftPressed(int32_t x, int32_t y)
{
    if (!ruvo::imagecompo::rectContainsPoint(kTrack, x, y))
        return false;
    // A press on the thumb only starts a drag and reports no change; dragTo moves the value after
    // that.
    if (ruvo::imagecompo::rectContainsPoint(m_thumb, x, y)) {
        m_dragging = true;
        m_dragStartY = y;
        m_dragStartValue = m_value;
        return false;
    }
    // A press in the track above or below the thumb moves one row toward the press.
    return setValue(m_value + (y < m_thumb.y ? -1 : 1));
}

bool AlbumScrollBar::dragTo(int32_t y)
{
    if (!m_dragging)
        return false;
    // Scaled from the press point, not from the last move, so rounding does not add up. With a
    // maximum of 12, a 72-pixel drag gives 72 × 12 / 429 = 2 rows.
    return setValue(m_dragStartValue + (y - m_dragStartY) * m_maximum / kTrack.height);
}

bool AlbumScrollBar::wheel(int32_t delta)
{
    // A delta of +120 lowers the value by one row and -120 raises it. Any delta smaller than 120
    // in size truncates to no move.
    return setValue(m_value + delta / -kNotchDelta);
}

// ---------------------------------------------------------------- window

AlbumWindow::AlbumWindow(ruvo::imagecompo::Component* parent, AlbumOtherWindowManager* otherWindows)
    : Frame(parent, "", "album-window")
    , m_otherWindows(otherWindows)
{
    // The grid, track and tooltip constants are all in this 800 × 600 frame's coordinates.
    setPositionAndSize(0, 0, 800, 600);
    setFocusable(true);
    addMouseListener(static_cast<ruvo::imagecompo::MouseListener*>(this));
    addKeyListener(static_cast<ruvo::imagecompo::KeyListener*>(this));
}

AlbumWindow::~AlbumWindow()
{
    // Removes the listeners the constructor added on itself before the buttons and tooltip are
    // dropped.
    removeMouseListener(static_cast<ruvo::imagecompo::MouseListener*>(this));
    removeKeyListener(static_cast<ruvo::imagecompo::KeyListener*>(this));
    removeAllChildren();
}

bool AlbumWindow::loadInterfaceImages(const std::u16string& scenarioDirectory)
{
    // The file name is appended directly, so scenarioDirectory must already end in a separator.
    std::u16string path = scenarioDirectory + kAlbumInterfaceFile;
    AlbumInterfaceImages images;
    // Images go into a local list first, so m_images ends up holding either the full set or
    // nothing.
    for (int32_t i = 0; i < kAlbumInterfaceImageCount; ++i) {
        std::shared_ptr<ruvo::image::Image> image = ruvo::image::loadIar(path, i, false);
        if (!image) {
            // The first failed image stops loading, names the file in a message box and clears any
            // images loaded earlier.
            ruvo::platform::showMessageBox(kAlbumInterfaceErrorCaption, ruvo::platform::utf16ToUtf8(path));
            m_images.clear();
            return false;
        }
        images.push_back(std::move(image));
    }
    m_images = std::move(images);
    return true;
}

bool AlbumWindow::setupInterface(const std::u16string& scenarioDirectory)
{
    if (!loadInterfaceImages(scenarioDirectory))
        return false;
    // The thumb never gets shorter than its top, middle and bottom images stacked.
    m_scrollBar.setMinimumThumbLength(heightOf(m_images[kThumbTopImage].get())
        + heightOf(m_images[kThumbMiddleImage].get()) + heightOf(m_images[kThumbBottomImage].get()));
    // Builds one button per command, indexed by command number. The window hears both its actions
    // and its rollover changes.
    for (int32_t command = 0; command < CommandCount; ++command) {
        const int32_t* i = kButtonImages[command];
        auto button = makeComponent<ImageButton>();
        // The five images follow kButtonImages order: normal, hover, pressed-and-hovered, pressed,
        // disabled.
        button->setImages({ m_images[i[0]], m_images[i[1]], m_images[i[2]], m_images[i[3]], m_images[i[4]] });
        button->setCommand(command);
        button->setPosition(0, 0);
        button->addActionListener(this);
        button->addChangeListener(this);
        button->setVisible(true);
        addChild(button.get());
        m_buttons[command] = button;
    }
    m_tooltip = makeComponent<ruvo::imagecompo::TextDrawComponent>();
    m_tooltip->setTextArea(8, 8, 152, 20);
    m_tooltip->setBackgroundImage(m_images[kTooltipImage]);
    m_tooltip->setFont(u"sans-serif", 16, 0, 400, false, false, false);
    m_tooltip->setTextColor(0xFF000000u);
    m_tooltip->setBlockAlign(1);
    m_tooltip->setTextAlign(1);
    m_tooltip->setZOrder(-1);
    // Mouse-transparent, so the tooltip never takes hover from the cell or button beneath it.
    m_tooltip->setMouseTransparent(true);
    addChild(m_tooltip.get());
    return true;
}

// Each of these setters stores the value for the next picture view and also passes it to the open
// one.
void AlbumWindow::setFitToView(bool fit)
{
    m_fit = fit;
    if (m_view)
        m_view->setFitToView(fit);
}

void AlbumWindow::setSlideTime(int32_t milliseconds)
{
    m_slideTime = milliseconds;
    if (m_view)
        m_view->setSlideTime(milliseconds);
}

void AlbumWindow::setRepeat(bool repeat)
{
    m_repeat = repeat;
    if (m_view)
        m_view->setRepeat(repeat);
}

void AlbumWindow::setBarExtended(bool extended)
{
    m_barExtended = extended;
    if (m_view)
        m_view->setBarExtended(extended);
}

void AlbumWindow::setBarVisible(bool visible)
{
    m_barVisible = visible;
    if (m_view)
        m_view->setBarVisible(visible);
}

int32_t AlbumWindow::getSlideTime() const
{
    // An open view holds the live value, since it can change there; onPictureViewClosed copies it
    // back.
    return m_view ? m_view->getSlideTime() : m_slideTime;
}

bool AlbumWindow::getRepeat() const
{
    return m_view ? m_view->getRepeat() : m_repeat;
}

bool AlbumWindow::getBarExtended() const
{
    return m_view ? m_view->getBarExtended() : m_barExtended;
}

bool AlbumWindow::getBarVisible() const
{
    return m_view ? m_view->getBarVisible() : m_barVisible;
}

void AlbumWindow::openPath(const std::u16string& path)
{
    std::shared_ptr<album::AlbumDirectory> directory = album::findDirectory(m_root, path);
    if (!directory)
        return;
    m_path = path;
    m_directory = directory;
    rebuildEntries();
    // Rows are rounded up: 23 entries make (23 + 4) / 5 = 5 rows.
    m_scrollBar.setMaximum((static_cast<int32_t>(m_entries.size()) + 4) / 5);
    hideTooltip();
    invalidateAll();
}

std::u16string AlbumWindow::entryPath(int32_t index) const
{
    return album::joinPath(m_path, m_entries[index].name);
}

void AlbumWindow::rebuildEntries()
{
    m_entries.clear();
    // Entries follow the directory's child order, so an entry index is also the child index
    // openEntry passes to the view.
    for (const auto& child : m_directory->children()) {
        AlbumWindowEntry entry;
        entry.name = child->name();
        entry.title = child->title();
        // A child without a thumbnail leaves the entry's image null, and the cell then shows the
        // no-thumbnail picture.
        if (child->thumbnail())
            entry.thumbnail = child->thumbnail()->loadImage();
        std::u16string path = album::joinPath(m_path, child->name());
        // Without a seen state nothing counts as seen; without a check state everything counts as
        // checked.
        entry.seen = m_seenState && m_seenState->isSeen(path);
        entry.checked = !m_checkState || m_checkState->isChecked(path);
        m_entries.push_back(std::move(entry));
    }
    updateButtons();
}

void AlbumWindow::updateButtons()
{
    // Only seen entries count. Slide show and uncheck-all need a seen, checked entry; check-all
    // needs a seen, unchecked one.
    bool anySeenChecked = false;
    bool anySeenUnchecked = false;
    for (const AlbumWindowEntry& entry : m_entries) {
        anySeenChecked |= entry.seen && entry.checked;
        anySeenUnchecked |= entry.seen && !entry.checked;
    }
    // Before setupInterface no buttons exist, and all are made together, so checking one is
    // enough.
    if (!m_buttons[SlideShow])
        return;
    m_buttons[SlideShow]->setEnabled(anySeenChecked);
    m_buttons[CheckAll]->setEnabled(anySeenUnchecked);
    m_buttons[UncheckAll]->setEnabled(anySeenChecked);
}

AlbumWindow::CellHit AlbumWindow::hitTestCell(int32_t x, int32_t y) const
{
    // Example: point (200, 150) gives dx 136 and dy 94, so column 1, row 0, inner (8, 94). That is
    // not on the check box, and with scroll value 2 the index is (0 + 2) × 5 + 1 = 11.
    int32_t dx = x - kGridX;
    int32_t dy = y - kGridY;
    // A point outside the five by five grid gives index -1.
    if (dx < 0 || dy < 0 || dx / kCellWidth > kColumns - 1 || dy / kCellHeight > kRows - 1)
        return {};
    int32_t inX = dx % kCellWidth;
    int32_t inY = dy % kCellHeight;
    // The first pixel row and column of each cell are a border that hits nothing; paintCell draws
    // one pixel inside it.
    if (inX == 0 || inY == 0)
        return {};
    CellHit hit;
    hit.onCheckBox = inX < kCheckBoxSize && inY < kCheckBoxSize;
    hit.index = (dy / kCellHeight + m_scrollBar.value()) * kColumns + dx / kCellWidth;
    return hit;
}

Rect AlbumWindow::cellRect(int32_t index) const
{
    // Position on the current page. Index 13 at scroll value 2 is visible cell 3, so column 3, row
    // 0, at (448, 56).
    int32_t visible = index - m_scrollBar.value() * kColumns;
    if (index < 0 || visible < 0 || visible >= kColumns * kRows)
        return {};
    return { kGridX + kCellWidth * (visible % kColumns), kGridY + kCellHeight * (visible / kColumns), kCellWidth,
        kCellHeight };
}

void AlbumWindow::invalidateCell(int32_t index)
{
    Rect r = cellRect(index);
    // Off-page cells and index -1 give an empty rect and are not repainted.
    if (r.width > 0)
        invalidateRect(&r);
}

void AlbumWindow::hideTooltip()
{
    if (m_tooltip)
        m_tooltip->setVisible(false);
}

void AlbumWindow::showEntryTooltip(int32_t index)
{
    Rect cell = cellRect(index);
    if (!m_tooltip || !isEntry(index) || !m_entries[index].seen || m_entries[index].title.empty() || cell.width == 0) {
        hideTooltip();
        return;
    }
    int32_t column = (cell.x - kGridX) / kCellWidth;
    int32_t row = (cell.y - kGridY) / kCellHeight;
    m_tooltip->setText(m_entries[index].title);
    m_tooltip->updateGeometry();
    // Places the tooltip 26 pixels left of and 40 pixels above the cell's top-left corner.
    m_tooltip->setPosition(38 + kCellWidth * column, 16 + kCellHeight * row);
    m_tooltip->setVisible(true);
    m_tooltip->invalidateRect();
}

void AlbumWindow::showButtonTooltip(int32_t command)
{
    if (!m_tooltip || command < 0 || command >= CommandCount || !kButtonTooltips[command]) {
        hideTooltip();
        return;
    }
    const Rect& r = m_buttons[command]->getRect();
    m_tooltip->setText(kButtonTooltips[command]);
    m_tooltip->updateGeometry();
    m_tooltip->setPosition(m_buttons[command]->getX() + r.x - kTooltipButtonOffsetX,
        m_buttons[command]->getY() + r.y - kTooltipButtonOffsetY);
    m_tooltip->setVisible(true);
    m_tooltip->invalidateRect();
}

void AlbumWindow::scrollChanged()
{
    invalidateAll();
}

void AlbumWindow::scrollBy(int32_t rows)
{
    // Repaints only when the clamped value actually moved.
    if (m_scrollBar.setValue(m_scrollBar.value() + rows))
        scrollChanged();
}

void AlbumWindow::moveSelection(int32_t dx, int32_t dy)
{
    if (m_entries.empty())
        return;
    int32_t last = static_cast<int32_t>(m_entries.size()) - 1;
    int32_t index;
    // With no valid selection, the first move selects the first visible entry, or the last entry
    // if there are fewer, and ignores dx and dy.
    if (!isEntry(m_selected))
        index = std::min(m_scrollBar.value() * kColumns, last);
    else
        index = std::clamp(m_selected + dx + kColumns * dy, 0, last);
    int32_t firstVisible = m_scrollBar.value() * kColumns;
    // Scrolls one row when the new index lies just above or below the page.
    if (index < firstVisible)
        scrollBy(-1);
    else if (index >= firstVisible + kColumns * kRows)
        scrollBy(1);
    // Choosing the same cell again still clears a check-box hover.
    if (index == m_selected && !m_onCheckBox)
        return;
    invalidateCell(m_selected);
    m_selected = index;
    m_onCheckBox = false;
    m_selectedByKeyboard = true;
    invalidateCell(index);
    showEntryTooltip(index);
}

void AlbumWindow::toggleChecked(int32_t index)
{
    if (!isEntry(index))
        return;
    AlbumWindowEntry& entry = m_entries[index];
    entry.checked = !entry.checked;
    // Stored by path in the shared check state, which the picture view also receives.
    if (m_checkState)
        m_checkState->setChecked(entryPath(index), entry.checked);
    updateButtons();
    invalidateCell(index);
}

void AlbumWindow::setAllChecked(bool checked)
{
    for (int32_t i = 0; isEntry(i); ++i) {
        // Unseen entries keep their flag, as they show no check box.
        if (!m_entries[i].seen)
            continue;
        if (m_checkState)
            m_checkState->setChecked(entryPath(i), checked);
        m_entries[i].checked = checked;
    }
    // Nothing is repainted here; actionPerformed repaints the whole window afterwards.
    updateButtons();
}

void AlbumWindow::openEntry(int32_t index)
{
    // Does nothing when no directory is open, the index is not an entry, a view is already open,
    // or the entry is unseen.
    if (!m_directory || !isEntry(index) || m_view || !m_entries[index].seen)
        return;
    hideTooltip();
    // The view shares the interface images and both state objects and starts with the stored
    // settings. Its frame event tells the window when it closes.
    auto view = makeComponent<AlbumPictureView>(this, m_images, m_checkState, m_seenState, m_otherWindows);
    view->setSlideTime(m_slideTime);
    view->setRepeat(m_repeat);
    view->setBarExtended(m_barExtended);
    view->setBarVisible(m_barVisible);
    view->setFitToView(m_fit);
    view->addFrameEventListener(ruvo::core::MemFun1InvokerImpl<AlbumWindow, ruvo::qiv::FrameEvent>(this,
        &AlbumWindow::onPictureViewClosed, static_cast<ruvo::core::MemFunEventListener*>(this)));
    m_view = view;
    view->showEntry(m_path, m_directory->children(), index);
    view->activate(true);
}

void AlbumWindow::startSlideShow()
{
    // Opens the first seen, checked entry and starts the slide show there. With none, nothing
    // happens, which is exactly when the slide show button is disabled.
    for (int32_t i = 0; isEntry(i); ++i) {
        if (m_entries[i].seen && m_entries[i].checked) {
            openEntry(i);
            if (m_view)
                m_view->startSlideShow();
            return;
        }
    }
}

void AlbumWindow::onPictureViewClosed(const ruvo::qiv::FrameEvent& event)
{
    // Frame events from any other frame are ignored.
    if (!m_view || event.frame != m_view.get())
        return;
    m_slideTime = m_view->getSlideTime();
    m_repeat = m_view->getRepeat();
    m_barExtended = m_view->getBarExtended();
    m_barVisible = m_view->getBarVisible();
    m_view = nullptr;
    for (int32_t i = 0; isEntry(i); ++i)
        m_entries[i].checked = !m_checkState || m_checkState->isChecked(entryPath(i));
    updateButtons();
    invalidateAll();
}

// ---------------------------------------------------------------- painting

void AlbumWindow::paintContent(ruvo::screen2d::Canvas& canvas)
{
    if (m_images.empty() || !canvas.getImage())
        return;
    const ruvo::image::Image* background = m_images[kBackgroundImage].get();
    ruvo::image::drawImage(canvas.getImage().get(), background, 0, 0);
    paintScrollThumb(canvas);
    // The loop stops at the last entry; later cells keep the background.
    int32_t first = m_scrollBar.value() * kColumns;
    for (int32_t visible = 0; visible < kColumns * kRows; ++visible) {
        int32_t index = first + visible;
        if (!isEntry(index))
            break;
        paintCell(canvas, index, kGridX + kCellWidth * (visible % kColumns),
            kGridY + kCellHeight * (visible / kColumns));
    }
}

void AlbumWindow::paintScrollThumb(ruvo::screen2d::Canvas& canvas)
{
    const Rect& thumb = m_scrollBar.thumb();
    const ruvo::image::Image* top = m_images[kThumbTopImage].get();
    const ruvo::image::Image* middle = m_images[kThumbMiddleImage].get();
    const ruvo::image::Image* bottom = m_images[kThumbBottomImage].get();
    // Tiles the middle image between the caps, pulling the last tile up so it ends at the bottom
    // cap. With y 332, height 178, caps 10 and middle 20, tiles run from 342 and the last at
    // min(482, 480) = 480.
    int32_t start = thumb.y + heightOf(top);
    int32_t end = thumb.y + thumb.height - heightOf(bottom);
    int32_t step = heightOf(middle);
    // A zero-height middle image would never advance the loop, so tiling is skipped.
    if (step > 0) {
        for (int32_t y = start; y < end; y += step)
            drawBuffer(canvas, middle, thumb.x, std::min(y, end - step), 255);
    }
    // The caps are drawn last, over any overlap from the middle tiles.
    drawBuffer(canvas, top, thumb.x, thumb.y, 255);
    drawBuffer(canvas, bottom, thumb.x, end, 255);
}

void AlbumWindow::paintCell(ruvo::screen2d::Canvas& canvas, int32_t index, int32_t x, int32_t y)
{
    const AlbumWindowEntry& entry = m_entries[index];
    bool selected = index == m_selected;
    bool keyboard = selected && m_selectedByKeyboard;
    // Pictures are drawn one pixel inside the cell, within 127 × 95, leaving the border that
    // hitTestCell treats as a miss.
    int32_t px = x + 1;
    int32_t py = y + 1;
    int32_t pw = kCellWidth - 1;
    int32_t ph = kCellHeight - 1;
    // A thumbnail is fully opaque whenever it is selected; the placeholders only when selected by
    // keyboard. Otherwise cells are drawn at 178 of 255.
    if (entry.seen && entry.thumbnail) {
        drawBuffer(canvas, entry.thumbnail.get(), px, py, selected ? 255 : kDimmedOpacity, pw, ph);
    } else if (entry.seen) {
        drawBuffer(canvas, m_images[kNoThumbnailPicture].get(), px, py, keyboard ? 255 : kDimmedOpacity, pw, ph);
    } else {
        drawBuffer(canvas, m_images[kNotSeenPicture].get(), px, py, keyboard ? 255 : kDimmedOpacity, pw, ph);
        ruvo::image::drawImage(canvas.getImage().get(), m_images[kNotSeenMark].get(), x, y);
    }
    // Unseen entries get no check box.
    if (!entry.seen)
        return;
    bool hover = selected && m_onCheckBox;
    int32_t box = entry.checked ? (hover ? kCheckBoxCheckedHover : kCheckBoxChecked)
                                : (hover ? kCheckBoxUncheckedHover : kCheckBoxUnchecked);
    ruvo::image::drawImage(canvas.getImage().get(), m_images[box].get(), x, y);
}

// ---------------------------------------------------------------- input

void AlbumWindow::mouseMoved(const MouseEvent& event)
{
    if (!isOpen())
        return;
    // A drag in progress scrolls first, so the hit test uses the new value.
    if (m_scrollBar.dragTo(event.y))
        scrollChanged();
    CellHit hit = hitTestCell(event.x, event.y);
    // No repaint when neither the cell nor the check-box hover changed.
    if (hit.index == m_selected && hit.onCheckBox == m_onCheckBox)
        return;
    invalidateCell(m_selected);
    // hit.index may lie past the last entry; the selection then names no entry and the tooltip
    // hides.
    invalidateCell(hit.index);
    m_selected = hit.index;
    m_onCheckBox = hit.onCheckBox;
    m_selectedByKeyboard = false;
    showEntryTooltip(hit.index);
}

void AlbumWindow::leftPressed(const MouseEvent& event)
{
    if (!isOpen())
        return;
    if (m_scrollBar.leftPressed(event.x, event.y))
        scrollChanged();
    // A drag started by this press holds the mouse until leftReleased ends it.
    if (m_scrollBar.isDragging()) {
        captureMouse(false);
        return;
    }
    // The press acts on the cell under the pointer, which a move has normally selected already.
    mouseMoved(event);
    if (!isEntry(m_selected))
        return;
    if (m_onCheckBox)
        toggleChecked(m_selected);
    else
        openEntry(m_selected);
}

void AlbumWindow::leftReleased(const MouseEvent&)
{
    if (m_scrollBar.isDragging()) {
        m_scrollBar.leftReleased();
        releaseMouse();
    }
}

void AlbumWindow::rightPressed(const MouseEvent&)
{
    if (isOpen())
        close();
}

void AlbumWindow::wheelMoved(const MouseEvent& event)
{
    if (isOpen() && m_scrollBar.wheel(event.wheelDelta))
        scrollChanged();
}

void AlbumWindow::actionPerformed(const ruvo::core::ActionEvent& event)
{
    if (!isOpen())
        return;
    // The switch compares against the command numbers given to the buttons in setupInterface.
    switch (event.command[0]) {
    case ScrollUp: scrollBy(-1); break;
    case ScrollDown: scrollBy(1); break;
    // Closing returns without repainting.
    case CloseAlbum: close(); return;
    case SlideShow: startSlideShow(); break;
    case CheckAll: setAllChecked(true); break;
    case UncheckAll: setAllChecked(false); break;
    default: break;
    }
    invalidateAll();
}

void AlbumWindow::stateChanged(const ruvo::core::ChangeEvent& event)
{
    // Only rollover changes coming from the window's own buttons show or hide a tooltip.
    if (!isOpen() || event.what != ChangeRollover)
        return;
    for (int32_t command = 0; command < CommandCount; ++command) {
        if (event.source == static_cast<void*>(m_buttons[command].get())) {
            if (event.value)
                showButtonTooltip(command);
            else
                hideTooltip();
            return;
        }
    }
}

void AlbumWindow::keyPressed(const ruvo::imagecompo::KeyEvent& event)
{
    // While a picture view is open the grid ignores keys.
    if (!isOpen() || m_view)
        return;
    switch (event.keyCode) {
    // Enter and Space act on the current selection and do nothing when it names no entry.
    case KeyEnter: openEntry(m_selected); break;
    case KeyEscape: close(); break;
    case KeySpace: toggleChecked(m_selected); break;
    case KeyLeft:
    case KeyZ: moveSelection(-1, 0); break;
    case KeyUp: moveSelection(0, -1); break;
    case KeyRight:
    case KeyX: moveSelection(1, 0); break;
    case KeyDown: moveSelection(0, 1); break;
    default: break;
    }
}

bool AlbumWindow::handleKey(const ruvo::imagecompo::KeyEvent&)
{
    return true;
}

}
