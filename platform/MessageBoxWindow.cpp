/*
 * Draws and runs a modal message box in its own SDL window. runMessageBoxWindow makes sure SDL
 * video runs and finds an owner window and the display area. It then opens a BoxFont sized from
 * that area, has layoutMessageBox place the text and buttons, and lets a BoxWindow create the
 * window and spin its own event loop until a result is set. While that loop runs, input meant for
 * other windows is freed and dropped, and their other events are collected in a kept list.
 * Afterwards that list goes back on SDL's queue, or is freed when video was started only for the
 * box, with a quit request passed to postQuitMessage. The file-wide s_boxUp flag refuses a second
 * box while one is up, and the observer is called once per loop turn.
 */
#include "platform/MessageBoxWindow.h"

#include "platform/GlyphSource.h"
#include "platform/MainThread.h"
#include "platform/MessagePumpSdl.h"
#include "platform/SdlVideo.h"
#include "platform/WindowSdlRaw.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

namespace ruvo::platform {

namespace {

// The faces tried for each character: the system's Japanese UI Gothic, then the desktop's default.
constexpr const char16_t* BoxFaces[] = { u"MS UI Gothic", u"sans-serif" };

// Colours, 0xAARRGGBB.
constexpr uint32_t TextBackground = 0xFFFFFFFF;
constexpr uint32_t BandBackground = 0xFFF0F0F0;
constexpr uint32_t TextColour = 0xFF1E1E1E;
constexpr uint32_t ButtonFace = 0xFFE1E1E1;
constexpr uint32_t ButtonBorder = 0xFFADADAD;
constexpr uint32_t ButtonHoverFace = 0xFFE5F1FB;
constexpr uint32_t ButtonPressedFace = 0xFFCCE4F7;
constexpr uint32_t FocusBorder = 0xFF0078D7;

// How long after it is shown the box keeps asking for the keyboard focus it was not given, and how
// often.
constexpr uint32_t FocusRetryMs = 2000;
// With these values the box asks roughly every 250 ms during its first 2000 ms, so about eight
// asks at most. The timing is only approximate, because run wakes on events or every 100 ms.
constexpr uint32_t FocusAskIntervalMs = 250;
// Other windows' events kept while the box is up, at most.
constexpr size_t MaxKeptEvents = 1024;

// A function-local static, so the observer exists on first use; setMessageBoxWindowObserver writes
// it and BoxWindow::run reads it.
MessageBoxWindowObserver& observer()
{
    static MessageBoxWindowObserver s_observer;
    return s_observer;
}

// True only while a BoxWindow lives in runMessageBoxWindow; a call made meanwhile returns nothing
// instead of starting a second modal loop.
bool s_boxUp = false;

// shape gives the black box size, the origin offsets and the advance; coverage holds blackBoxWidth
// × blackBoxHeight levels row by row, read by Canvas::blend.
struct Glyph {
    GlyphShape shape;
    std::vector<uint8_t> coverage;
};

// The box's font: the first face that has a character draws it; a character none has is drawn as
// "?".
class BoxFont {
public:
    // Keeps every face in BoxFaces that opens at this pixel height, in order, so the vector's
    // order is the fallback order; it fails only when none opens, and runMessageBoxWindow then
    // returns nothing.
    bool open(int32_t pixelHeight)
    {
        for (const char16_t* name : BoxFaces) {
            FontRequest request;
            request.face = name;
            request.height = pixelHeight;
            if (auto face = systemGlyphSource().createFace(request))
                m_faces.push_back(std::move(face));
        }
        return !m_faces.empty();
    }

    // Taken from the first face that opened, so open must have succeeded first.
    const FontMetrics& metrics() const { return m_faces.front()->metrics(); }

    // Memoised per code point. A character no face renders gets a copy of the "?" glyph through
    // one recursive call, and the c != U'?' test stops that recursion. unordered_map references
    // stay valid across later inserts, so returned references remain usable.
    const Glyph& glyph(char32_t c)
    {
        if (auto found = m_glyphs.find(c); found != m_glyphs.end())
            return found->second;
        Glyph made;
        bool rendered = false;
        for (auto& face : m_faces) {
            if (face->renderGlyph(c, made.shape, made.coverage)) {
                rendered = true;
                break;
            }
        }
        if (!rendered && c != U'?')
            made = glyph(U'?');
        return m_glyphs.emplace(c, std::move(made)).first->second;
    }

    // Serves as the CharAdvance for layout, so measured widths and the pen steps in Canvas::text
    // come from the same advanceX.
    int32_t advance(char32_t c) { return glyph(c).shape.advanceX; }

private:
    std::vector<std::unique_ptr<GlyphFace>> m_faces;
    std::unordered_map<char32_t, Glyph> m_glyphs;
};

// An ARGB canvas of the box's size, drawn whole and then put to the window.
class Canvas {
public:
    // Takes ownership of the surface and frees it in the destructor; copying is deleted so it is
    // freed once.
    explicit Canvas(SDL_Surface* surface)
        : m_surface(surface)
    {
    }
    ~Canvas() { SDL_FreeSurface(m_surface); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    SDL_Surface* surface() const { return m_surface; }

    void fill(const imagecompo::Rect& r, uint32_t colour)
    {
        SDL_Rect rect { r.x, r.y, r.width, r.height };
        SDL_FillRect(m_surface, &rect, colour);
    }

    // The border lies inside r as four strips, with corners painted twice. For r = {10,10,100,30}
    // and thickness 2 it paints rows 10–11 and 38–39 and columns 10–11 and 108–109.
    void frame(const imagecompo::Rect& r, int32_t thickness, uint32_t colour)
    {
        fill({ r.x, r.y, r.width, thickness }, colour);
        fill({ r.x, r.bottom() - thickness, r.width, thickness }, colour);
        fill({ r.x, r.y, thickness, r.height }, colour);
        fill({ r.right() - thickness, r.y, thickness, r.height }, colour);
    }

    // Each glyph's box sits originX right of and originY above the pen on the baseline; the pen
    // then moves by advanceX, without kerning.
    void text(BoxFont& font, std::u32string_view text, int32_t x, int32_t baseline, uint32_t colour)
    {
        for (char32_t c : text) {
            const Glyph& glyph = font.glyph(c);
            blend(glyph, x + glyph.shape.originX, baseline - glyph.shape.originY, colour);
            x += glyph.shape.advanceX;
        }
    }

private:
    // Clips to the surface and mixes each colour channel by coverage level. At MaxCoverageLevel
    // the pixel becomes the colour, and at level 0 it is skipped. Adding MaxCoverageLevel / 2
    // rounds the mix to the nearest value.
    void blend(const Glyph& glyph, int32_t left, int32_t top, uint32_t colour)
    {
        auto* pixels = static_cast<uint8_t*>(m_surface->pixels);
        for (int32_t gy = 0; gy < glyph.shape.blackBoxHeight; ++gy) {
            int32_t y = top + gy;
            if (y < 0 || y >= m_surface->h)
                continue;
            // Rows are addressed through pitch because a surface row may be longer than w pixels.
            auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * m_surface->pitch);
            const uint8_t* cover = glyph.coverage.data() + static_cast<size_t>(gy) * glyph.shape.blackBoxWidth;
            for (int32_t gx = 0; gx < glyph.shape.blackBoxWidth; ++gx) {
                int32_t x = left + gx;
                uint32_t level = cover[gx];
                if (x < 0 || x >= m_surface->w || level == 0)
                    continue;
                uint32_t under = row[x];
                uint32_t out = 0xFF000000;
                // Shifts 0, 8 and 16 cover the three colour channels; alpha is already 0xFF from
                // the start value, so drawn pixels stay opaque.
                for (int shift = 0; shift < 24; shift += 8) {
                    uint32_t b = (under >> shift) & 0xFF;
                    uint32_t f = (colour >> shift) & 0xFF;
                    uint32_t mixed = (b * (MaxCoverageLevel - level) + f * level + MaxCoverageLevel / 2) / MaxCoverageLevel;
                    out |= mixed << shift;
                }
                row[x] = out;
            }
        }
    }

    SDL_Surface* m_surface;
};

// Input goes to the box only; these events of other windows are dropped while it is up.
bool isInputEvent(uint32_t type)
{
    // Joystick, controller, sensor, touch and gesture events have no window in eventWindow (it
    // gives 0), so while the box is up they are always dropped too.
    switch (type) {
    case SDL_KEYDOWN: case SDL_KEYUP: case SDL_TEXTEDITING: case SDL_TEXTINPUT: case SDL_TEXTEDITING_EXT:
    case SDL_MOUSEMOTION: case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: case SDL_MOUSEWHEEL:
    case SDL_JOYAXISMOTION: case SDL_JOYBALLMOTION: case SDL_JOYHATMOTION: case SDL_JOYBUTTONDOWN: case SDL_JOYBUTTONUP:
    case SDL_CONTROLLERAXISMOTION: case SDL_CONTROLLERBUTTONDOWN: case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERTOUCHPADDOWN: case SDL_CONTROLLERTOUCHPADMOTION: case SDL_CONTROLLERTOUCHPADUP:
    case SDL_CONTROLLERSENSORUPDATE: case SDL_SENSORUPDATE:
    case SDL_FINGERDOWN: case SDL_FINGERUP: case SDL_FINGERMOTION:
    case SDL_DOLLARGESTURE: case SDL_DOLLARRECORD: case SDL_MULTIGESTURE:
    case SDL_DROPFILE: case SDL_DROPTEXT: case SDL_DROPBEGIN: case SDL_DROPCOMPLETE:
        return true;
    default:
        return false;
    }
}

// The window an event is for; 0 for events of no window.
uint32_t eventWindow(const SDL_Event& e)
{
    // Types not listed give 0 even if SDL gives them a window field, and handle then treats them
    // as not the box's.
    switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN: case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_TEXTEDITING_EXT: return e.editExt.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    case SDL_DROPFILE: case SDL_DROPTEXT: case SDL_DROPBEGIN: case SDL_DROPCOMPLETE: return e.drop.windowID;
    default: return 0;
    }
}

// Frees what an event carries when it is dropped.
void discardEvent(SDL_Event& e)
{
    // Only these types carry SDL-allocated strings; each event that is dropped rather than kept
    // must pass through here.
    if (e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT)
        SDL_free(e.drop.file);
    else if (e.type == SDL_TEXTEDITING_EXT)
        SDL_free(e.editExt.text);
}

// Lets handle skip a window event equal to the last kept one, so repeated identical events of
// another window do not use up MaxKeptEvents.
bool sameWindowEvent(const SDL_Event& a, const SDL_Event& b)
{
    return a.type == SDL_WINDOWEVENT && b.type == SDL_WINDOWEVENT && a.window.windowID == b.window.windowID
        && a.window.event == b.window.event && a.window.data1 == b.window.data1 && a.window.data2 == b.window.data2;
}

// The window the box belongs over: the one with the keyboard, else the program's first visible one.
SDL_Window* findOwnerWindow()
{
    if (SDL_Window* focused = SDL_GetKeyboardFocus())
        return focused;
    for (core::WindowSdlRaw* window : core::WindowSdlRaw::liveWindows()) {
        SDL_Window* native = window->nativeWindow();
        // Hidden and minimised windows are skipped because the box centres over its owner and is
        // made modal for it.
        if (native && (SDL_GetWindowFlags(native) & SDL_WINDOW_SHOWN) && !(SDL_GetWindowFlags(native) & SDL_WINDOW_MINIMIZED))
            return native;
    }
    return nullptr;
}

// Keeps SDL's video running for the box: starts it when it is not, and stops it again at the end.
class VideoForBox {
public:
    // If video already runs, m_running is true without a call; otherwise initSdlVideo decides.
    // Only then does the destructor quit the subsystem, so each start here is paired with one
    // stop.
    VideoForBox()
        : m_startedHere(!isSdlVideoStarted())
    {
        m_running = !m_startedHere || initSdlVideo();
    }
    ~VideoForBox()
    {
        if (m_startedHere && m_running)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    VideoForBox(const VideoForBox&) = delete;
    VideoForBox& operator=(const VideoForBox&) = delete;

    bool running() const { return m_running; }
    bool startedHere() const { return m_startedHere; }

private:
    bool m_startedHere;
    bool m_running { false };
};

// Sets an SDL hint while it lives.
class ScopedHint {
public:
    // The old value is copied before SDL_SetHint replaces it; the destructor restores it, or
    // resets the hint if it had none.
    ScopedHint(const char* name, const char* value)
        : m_name(name)
    {
        const char* previous = SDL_GetHint(name);
        m_hadValue = previous != nullptr;
        if (previous)
            m_previous = previous;
        SDL_SetHint(name, value);
    }
    ~ScopedHint()
    {
        if (m_hadValue)
            SDL_SetHint(m_name, m_previous.c_str());
        else
            SDL_ResetHint(m_name);
    }
    ScopedHint(const ScopedHint&) = delete;
    ScopedHint& operator=(const ScopedHint&) = delete;

private:
    const char* m_name;
    std::string m_previous;
    bool m_hadValue { false };
};

class BoxWindow {
public:
    // Focus starts on the first button with returnKey, else button 0. m_buttons is a reference, so
    // the caller's vector must outlive the box; layout buttons are taken to match it index by
    // index.
    BoxWindow(const std::vector<MessageBoxButton>& buttons, BoxFont& font, MessageBoxLayout layout)
        : m_buttons(buttons)
        , m_font(font)
        , m_layout(std::move(layout))
    {
        m_focus = 0;
        for (size_t i = 0; i < m_buttons.size(); ++i) {
            if (m_buttons[i].returnKey) {
                m_focus = static_cast<int>(i);
                break;
            }
        }
    }
    ~BoxWindow()
    {
        if (m_window)
            SDL_DestroyWindow(m_window);
    }
    BoxWindow(const BoxWindow&) = delete;
    BoxWindow& operator=(const BoxWindow&) = delete;

    bool create(const std::string& caption, SDL_Window* owner, const SDL_Rect& area);
    // Runs until a button is chosen or the box is closed; keeps the events that must reach the
    // program's other windows afterwards.
    int run(std::vector<SDL_Event>& kept);

private:
    void draw();
    void handle(SDL_Event& e, std::vector<SDL_Event>& kept);
    void handleKey(const SDL_KeyboardEvent& key);
    int buttonAt(int32_t x, int32_t y) const;
    void choose(int index) { m_result = m_buttons[static_cast<size_t>(index)].id; }
    void askForFocus();

    const std::vector<MessageBoxButton>& m_buttons;
    BoxFont& m_font;
    MessageBoxLayout m_layout;
    SDL_Window* m_window { nullptr };
    uint32_t m_windowId { 0 };
    std::unique_ptr<Canvas> m_canvas;
    int m_focus { 0 };
    // -1 when the pointer is over no button; m_pressed is likewise -1 when no left press on a
    // button is in progress.
    int m_hover { -1 };
    int m_pressed { -1 };
    bool m_dirty { true };
    bool m_hasFocus { false };
    uint32_t m_shownAt { 0 };
    uint32_t m_askedAt { 0 };
    // Set by choose, by a close or by SDL_QUIT; run loops while it is empty.
    std::optional<int> m_result;
};

// Works in order: canvas, position, hidden window, modal link, show, focus request, first draw.
bool BoxWindow::create(const std::string& caption, SDL_Window* owner, const SDL_Rect& area)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, m_layout.width, m_layout.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return false;
    m_canvas = std::make_unique<Canvas>(surface);

    // Over the owner's middle, else the display's, and wholly on the display where it fits.
    int32_t centreX = area.x + area.w / 2;
    int32_t centreY = area.y + area.h / 2;
    if (owner) {
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(owner, &x, &y);
        SDL_GetWindowSize(owner, &w, &h);
        centreX = x + w / 2;
        centreY = y + h / 2;
    }
    // Example: owner at (100,100), 800×600, gives centre (500,400); a 400×200 box then gets left
    // 300 and top 300. When the box is wider than the area, std::max keeps clamp's bounds ordered
    // and puts it at the area's left edge.
    int32_t left = std::clamp(centreX - m_layout.width / 2, area.x, std::max(area.x, area.x + area.w - m_layout.width));
    int32_t top = std::clamp(centreY - m_layout.height / 2, area.y, std::max(area.y, area.y + area.h - m_layout.height));
    {
        // Window managers give a dialog's frame and keep it with its owner.
        ScopedHint dialog(SDL_HINT_X11_WINDOW_TYPE, "_NET_WM_WINDOW_TYPE_DIALOG");
        // Created hidden and shown only after SDL_SetWindowModalFor has tied it to the owner.
        m_window = SDL_CreateWindow(caption.c_str(), left, top, m_layout.width, m_layout.height,
            SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP);
    }
    if (!m_window)
        return false;
    m_windowId = SDL_GetWindowID(m_window);
    if (owner)
        SDL_SetWindowModalFor(m_window, owner);
    SDL_ShowWindow(m_window);
    // Starts the FocusRetryMs period checked in run.
    m_shownAt = SDL_GetTicks();
    askForFocus();
    draw();
    return true;
}

// A window manager gives the focus to the window raised; without one, the X input focus is set.
void BoxWindow::askForFocus()
{
    SDL_RaiseWindow(m_window);
    SDL_SetWindowInputFocus(m_window);
    // Read by run to space the repeated requests FocusAskIntervalMs apart.
    m_askedAt = SDL_GetTicks();
}

// Repaints the whole canvas each time and blits it to the window surface, so no damaged areas need
// tracking.
void BoxWindow::draw()
{
    Canvas& canvas = *m_canvas;
    const FontMetrics& metrics = m_font.metrics();
    canvas.fill({ 0, 0, m_layout.width, m_layout.bandTop }, TextBackground);
    canvas.fill({ 0, m_layout.bandTop, m_layout.width, m_layout.height - m_layout.bandTop }, BandBackground);
    // Centres the font's height in lineHeight and adds ascent for the baseline. With lineHeight
    // 29, height 24 and ascent 20, that is 5 / 2 = 2, plus 20, so 22 below the line's top.
    int32_t lead = std::max(0, m_layout.lineHeight - metrics.height) / 2 + metrics.ascent;
    for (const MessageBoxTextLine& line : m_layout.lines)
        canvas.text(m_font, line.text, line.x, line.y + lead, TextColour);
    // Border width scales with the font: a height of 16–31 gives 1 pixel and 32–47 gives 2; the
    // focused button gets twice that.
    int32_t unit = std::max(1, metrics.height / 16);
    for (size_t i = 0; i < m_layout.buttons.size(); ++i) {
        const MessageBoxButtonPlace& place = m_layout.buttons[i];
        int index = static_cast<int>(i);
        // The pressed face shows only while the pointer is still over the pressed button.
        bool pressed = index == m_pressed && index == m_hover;
        uint32_t face = pressed ? ButtonPressedFace : index == m_hover ? ButtonHoverFace : ButtonFace;
        canvas.fill(place.frame, face);
        if (index == m_focus)
            canvas.frame(place.frame, 2 * unit, FocusBorder);
        else
            canvas.frame(place.frame, unit, index == m_hover ? FocusBorder : ButtonBorder);
        int32_t baseline = place.frame.y + (place.frame.height - metrics.height) / 2 + metrics.ascent;
        // The label is converted from UTF-8 again on every draw; labelX comes from the layout,
        // measured with the same font.
        canvas.text(m_font, utf8ToCodePoints(m_buttons[i].text), place.labelX, baseline, TextColour);
    }
    // If the window surface cannot be had, the blit is skipped but m_dirty still clears.
    if (SDL_Surface* target = SDL_GetWindowSurface(m_window)) {
        SDL_BlitSurface(canvas.surface(), nullptr, target, nullptr);
        SDL_UpdateWindowSurface(m_window);
    }
    m_dirty = false;
}

// Frames are half-open, so the right and bottom edges are excluded and the first match wins.
int BoxWindow::buttonAt(int32_t x, int32_t y) const
{
    for (size_t i = 0; i < m_layout.buttons.size(); ++i) {
        const imagecompo::Rect& r = m_layout.buttons[i].frame;
        if (x >= r.x && x < r.right() && y >= r.y && y < r.bottom())
            return static_cast<int>(i);
    }
    return -1;
}

void BoxWindow::handleKey(const SDL_KeyboardEvent& key)
{
    // A key held since before the box appeared repeats into it: only fresh presses count.
    if (key.repeat)
        return;
    // count is at least 1 because runMessageBoxWindow refuses an empty button list, so the modulos
    // below never divide by zero.
    int count = static_cast<int>(m_buttons.size());
    switch (key.keysym.sym) {
    case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_RETURN2: case SDLK_SPACE:
        choose(m_focus);
        break;
    case SDLK_ESCAPE:
        for (int i = 0; i < count; ++i) {
            // With no escapeKey button, Escape does nothing and the box stays up.
            if (m_buttons[static_cast<size_t>(i)].escapeKey) {
                choose(i);
                break;
            }
        }
        break;
    case SDLK_TAB:
        // Shift+Tab adds count - 1, stepping back without going negative: with count 3 and focus
        // 0, (0 + 2) % 3 = 2.
        m_focus = (m_focus + ((key.keysym.mod & KMOD_SHIFT) ? count - 1 : 1)) % count;
        m_dirty = true;
        break;
    case SDLK_LEFT: case SDLK_UP:
        m_focus = (m_focus + count - 1) % count;
        m_dirty = true;
        break;
    case SDLK_RIGHT: case SDLK_DOWN:
        m_focus = (m_focus + 1) % count;
        m_dirty = true;
        break;
    default:
        break;
    }
}

void BoxWindow::handle(SDL_Event& e, std::vector<SDL_Event>& kept)
{
    if (e.type == SDL_QUIT) {
        // The program is asked to end: the box gives way, and the request stays for the program.
        m_result = MessageBoxClosed;
        // Only one SDL_QUIT is kept, however many arrive.
        if (std::none_of(kept.begin(), kept.end(), [](const SDL_Event& k) { return k.type == SDL_QUIT; }))
            kept.push_back(e);
        return;
    }
    if (eventWindow(e) != m_windowId) {
        if (isInputEvent(e.type)) {
            discardEvent(e);
            return;
        }
        // Only non-input events reach here, and discardEvent frees none of those, so events over
        // MaxKeptEvents can simply be left out.
        if (kept.size() < MaxKeptEvents && (kept.empty() || !sameWindowEvent(kept.back(), e)))
            kept.push_back(e);
        return;
    }
    switch (e.type) {
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            m_result = MessageBoxClosed;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            m_hasFocus = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            m_hasFocus = false;
            break;
        case SDL_WINDOWEVENT_LEAVE:
            m_hover = -1;
            m_dirty = true;
            break;
        case SDL_WINDOWEVENT_SHOWN: case SDL_WINDOWEVENT_EXPOSED: case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
            m_dirty = true;
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
        handleKey(e.key);
        break;
    case SDL_MOUSEMOTION:
        if (int hover = buttonAt(e.motion.x, e.motion.y); hover != m_hover) {
            m_hover = hover;
            m_dirty = true;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
            m_hover = buttonAt(e.button.x, e.button.y);
            m_pressed = m_hover;
            // A press on a button also moves the keyboard focus to it; a press outside any button
            // leaves m_pressed at -1.
            if (m_pressed >= 0)
                m_focus = m_pressed;
            m_dirty = true;
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) {
            // A click counts only when released over the button it was pressed on; dragging off
            // cancels it.
            if (m_pressed >= 0 && buttonAt(e.button.x, e.button.y) == m_pressed)
                choose(m_pressed);
            m_pressed = -1;
            m_dirty = true;
        }
        break;
    default:
        // The box's own unhandled events, such as its text input or drops, free their strings
        // here.
        discardEvent(e);
        break;
    }
}

// Each turn redraws if needed, retries focus, calls the observer, then waits up to 100 ms for one
// event and drains the queue. The timeout keeps retries and observer calls going without input.
// Draining stops once a result is set, and later events stay queued.
int BoxWindow::run(std::vector<SDL_Event>& kept)
{
    while (!m_result) {
        if (m_dirty)
            draw();
        uint32_t now = SDL_GetTicks();
        // Asks only while neither its own focus flag nor SDL's keyboard focus says the box has it.
        if (!m_hasFocus && SDL_GetKeyboardFocus() != m_window && now - m_shownAt < FocusRetryMs
            && now - m_askedAt >= FocusAskIntervalMs)
            askForFocus();
        if (observer())
            observer()(m_window, m_layout);
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, 100))
            continue;
        handle(e, kept);
        while (!m_result && SDL_PollEvent(&e))
            handle(e, kept);
    }
    return *m_result;
}

int32_t fontHeightFor(const SDL_Rect& display)
{
    // The display height / 54, clamped to 16–40: 1080 gives 20, 768 gives 14 and so 16, and 2160
    // gives 40.
    return std::clamp(display.h / 54, 16, 40);
}

}

void setMessageBoxWindowObserver(MessageBoxWindowObserver callback)
{
    observer() = std::move(callback);
}

std::optional<int> runMessageBoxWindow(const std::string& caption, const std::string& text,
    const std::vector<MessageBoxButton>& buttons)
{
    // Checked before any SDL work, so a refused call changes nothing.
    if (!isMainThread() || s_boxUp || buttons.empty())
        return std::nullopt;
    VideoForBox video;
    if (!video.running())
        return std::nullopt;

    SDL_Window* owner = findOwnerWindow();
    // A negative display index, which marks an error, falls back to display 0.
    int display = owner ? std::max(0, SDL_GetWindowDisplayIndex(owner)) : 0;
    SDL_Rect area {};
    // Tries the usable bounds, then the full bounds, and takes a fixed area only when both fail.
    if (SDL_GetDisplayUsableBounds(display, &area) != 0 && SDL_GetDisplayBounds(display, &area) != 0)
        area = { 0, 0, 1024, 768 };

    BoxFont font;
    int32_t fontHeight = fontHeightFor(area);
    if (!font.open(fontHeight))
        return std::nullopt;
    MessageBoxMetrics metrics;
    metrics.fontHeight = fontHeight;
    // At least the font's height plus 2. For fontHeight 20, lround(29.0) gives 29, which wins
    // unless the font's height is above 27.
    metrics.lineHeight = std::max(font.metrics().height + 2, static_cast<int32_t>(std::lround(fontHeight * 1.45)));
    // The box may take at most 3/5 of the area's width and 4/5 of its height: 1920×1040 gives
    // 1152×832.
    metrics.maxWidth = area.w * 3 / 5;
    metrics.maxHeight = area.h * 4 / 5;
    std::vector<std::u32string> labels;
    for (const MessageBoxButton& button : buttons)
        labels.push_back(utf8ToCodePoints(button.text));
    MessageBoxLayout layout = layoutMessageBox(utf8ToCodePoints(text), labels, metrics,
        [&font](char32_t c) { return font.advance(c); });

    // The program's cursor may be hidden or its own; the box shows the pointer.
    int cursorShown = SDL_ShowCursor(SDL_QUERY);
    SDL_Cursor* cursor = SDL_GetCursor();
    SDL_ShowCursor(SDL_ENABLE);
    SDL_SetCursor(SDL_GetDefaultCursor());

    // Set only after layout succeeded and cleared after the BoxWindow is destroyed, so it covers
    // the whole modal loop.
    s_boxUp = true;
    std::vector<SDL_Event> kept;
    std::optional<int> result;
    {
        // Scoped so the window is destroyed before the cursor, focus and kept events are restored.
        BoxWindow box(buttons, font, std::move(layout));
        if (box.create(caption, owner, area))
            result = box.run(kept);
    }
    s_boxUp = false;

    SDL_SetCursor(cursor);
    SDL_ShowCursor(cursorShown);
    if (owner)
        SDL_SetWindowInputFocus(owner);
    bool quitKept = std::any_of(kept.begin(), kept.end(), [](const SDL_Event& e) { return e.type == SDL_QUIT; });
    if (video.startedHere()) {
        // The video stops with the box; a request to end the program goes to the pump instead.
        for (SDL_Event& e : kept)
            discardEvent(e);
        if (quitKept)
            postQuitMessage(0);
    } else if (!kept.empty()) {
        // Otherwise the kept events, an SDL_QUIT included, are added back to SDL's queue for the
        // program's own loop.
        SDL_PeepEvents(kept.data(), static_cast<int>(kept.size()), SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    return result;
}

}
