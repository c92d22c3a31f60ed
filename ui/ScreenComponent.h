#pragma once

#include "ui/InputableComponent.h"

#include <memory>
#include <vector>

namespace ruvo::imagecompo {

// The root of the component tree, bound to a 2D screen. Invalidations that reach it are recorded
// as dirty rectangles (at most 128, together no larger than the screen, else the whole screen);
// redrawDirty repaints them through the tree into the screen's canvas and presentDirty hands them
// to the screen. Starts with the whole screen dirty.
class ScreenComponent : public InputableComponent {
public:
    static constexpr size_t MaxDirtyRects = 128;

    explicit ScreenComponent(std::shared_ptr<screen2d::Screen2D> screen);
    ~ScreenComponent() override;

    // Records the part of rect inside the screen.
    void invalidate(const Rect& rect) override;
    virtual void redrawDirty();
    void presentDirty();

    void addDirtyRect(const Rect& r);
    void markAllDirty();
    bool isAllDirty() const;
    // Merges overlapping rectangles whose union is no larger than their two areas together and
    // whose painting starts at the same component.
    void mergeDirtyRects();

    const std::vector<Rect>& getDirtyRects() const { return m_dirtyRects; }
    int64_t getDirtyArea() const { return m_dirtyArea; }
    const std::shared_ptr<screen2d::Screen2D>& getScreen() const { return m_screen; }
    int32_t getScreenWidth() const { return m_width; }
    int32_t getScreenHeight() const { return m_height; }
    // The dirty list is not empty or the screen asks for a full redraw.
    bool hasWork() const;

private:
    std::shared_ptr<screen2d::Screen2D> m_screen;
    int32_t m_width { 0 };
    int32_t m_height { 0 };
    std::vector<Rect> m_dirtyRects;
    int64_t m_dirtyArea { 0 };
    int64_t m_areaLimit { 0 };
};

}
