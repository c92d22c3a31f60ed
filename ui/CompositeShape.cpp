/*
 * Combines two shapes into one. Image acquisition, release and drawing go to the bottom shape
 * first and then the top. A point hits when either shape hits, and size limits take the stricter
 * of the two.
 */
#include "ui/CompositeShape.h"

#include <algorithm>

namespace ruvo::qiv {

CompositeShape::CompositeShape(std::shared_ptr<Shape> bottom, std::shared_ptr<Shape> top, const Insets& inset)
    : Shape(inset)
    , m_bottom(std::move(bottom))
    , m_top(std::move(top))
{
}

void CompositeShape::acquireImages()
{
    m_bottom->acquireImages();
    m_top->acquireImages();
}

void CompositeShape::releaseImages()
{
    m_bottom->releaseImages();
    m_top->releaseImages();
}

void CompositeShape::draw(image::Image& target, const imagecompo::Rect& rect, int32_t opacity)
{
    m_bottom->draw(target, rect, opacity);
    // The top shape is drawn second so it covers the bottom.
    m_top->draw(target, rect, opacity);
}

bool CompositeShape::hitTest(int32_t x, int32_t y, const imagecompo::Rect& rect)
{
    // When the bottom shape hits, the top shape's hitTest is not called.
    return m_bottom->hitTest(x, y, rect) || m_top->hitTest(x, y, rect);
}

int32_t CompositeShape::getMinWidth()
{
    return std::max(m_bottom->getMinWidth(), m_top->getMinWidth());
}

int32_t CompositeShape::getMinHeight()
{
    return std::max(m_bottom->getMinHeight(), m_top->getMinHeight());
}

int32_t CompositeShape::getMaxWidth()
{
    return std::min(m_bottom->getMaxWidth(), m_top->getMaxWidth());
}

int32_t CompositeShape::nestingDepth() const
{
    // Each nesting adds one level. For example, a bottom of depth 2 and a top of depth 0 give 3.
    return 1 + std::max(m_bottom->nestingDepth(), m_top->nestingDepth());
}

int32_t CompositeShape::getMaxHeight()
{
    return std::min(m_bottom->getMaxHeight(), m_top->getMaxHeight());
}

}
