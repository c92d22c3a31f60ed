/*
 * Paints the screen area and runs its whole-screen fades through the shared image effector. fade
 * takes a "from" and a "to" picture by switching the children's visibility and the fill flag
 * between two captures, then starts the effector. While the effector serves this area and is not
 * capturing, paintContent leaves painting to it, so captures see the area's own paint. reset and
 * load set the fill state and repaint everything.
 */
#include "layers/ScreenArea.h"

#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "image/DrawingPrimitives.h"
#include "layers/motion/ImageEffector.h"
#include "raster3d/Canvas.h"

namespace tyr {

ScreenArea::ScreenArea(ImageEffector* effector)
    : m_effector(effector)
{
    setOpaque(true);
    setFocusable(true);
    setInputEnabled(true);
}

void ScreenArea::paintContent(ruvo::screen2d::Canvas& canvas)
{
    clearDepthBufferArea(canvas);
    // While capturing, the normal paint runs, so the capture records the real fill or the
    // transparent background.
    if (m_effector && m_effector->getTarget() == this && !m_effector->isCapturing()) {
        m_effector->paintTarget(this, canvas);
        return;
    }
    const ruvo::imagecompo::Rect& r = getRect();
    // A fill forces alpha 0xFF over the low 24 bits, e.g. 0x12FF8000 gives 0xFFFF8000; without a
    // fill the colour is 0, fully transparent.
    uint32_t color = m_fill ? 0xFF000000 | (m_fillColor & 0xFFFFFF) : 0;
    ruvo::image::setRect(canvas.getImage().get(), r.x, r.y, r.width, r.height, color);
}

void ScreenArea::fade(uint32_t color, bool fromColor, int32_t durationMs)
{
    if (!m_effector)
        return;
    // Any running effect is finished first so that attach can take this area.
    m_effector->finish();
    if (!m_effector->attach(this))
        return;
    // A fade from the colour captures the filled picture first and ends live; a fade to the colour
    // captures the live picture first and ends filled, which is the state left after the fade.
    if (fromColor) {
        setChildrenVisible(false);
        m_fillColor = color;
        m_fill = true;
        m_effector->capture(ImageEffector::CaptureFrom);
        setChildrenVisible(true);
        m_fill = false;
    } else {
        setChildrenVisible(true);
        m_fill = false;
        m_effector->capture(ImageEffector::CaptureFrom);
        setChildrenVisible(false);
        m_fill = true;
        m_fillColor = color;
    }
    m_effector->capture(ImageEffector::CaptureTo);
    m_effector->showFromPicture();
    m_effector->freeze();
    m_effector->start(4, durationMs);
}

bool ScreenArea::reset()
{
    if (m_effector && m_effector->getTarget() == this)
        m_effector->finish();
    m_fill = false;
    m_fillColor = 0;
    setChildrenVisible(true);
    invalidateRect(nullptr);
    return true;
}

void ScreenArea::save(ruvo::io::OutputStream& stream)
{
    ruvo::io::writeBool(stream, m_fill);
    ruvo::io::writeUInt32(stream, m_fillColor);
}

bool ScreenArea::load(ruvo::io::InputStream& stream)
{
    int flag = stream.readByte();
    if (flag < 0)
        ruvo::io::throwIOFormatException("screen area record: no fill flag");
    uint32_t color = ruvo::io::readUInt32(stream);
    m_fill = flag != 0;
    m_fillColor = color;
    setChildrenVisible(!m_fill);
    invalidateRect(nullptr);
    return true;
}

}
