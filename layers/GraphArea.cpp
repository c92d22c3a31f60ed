/*
 * Implements the graph area that script layers hang under. Attribute writes are buffered in
 * m_pending until apply, and only X and Y are turned into a move. The ImageEffector shared with
 * GraphCmdExecutor decides what the area paints. The save record notes whether a transition was
 * prepared but not run, so that load can refreeze the area on black.
 */
#include "layers/GraphArea.h"

#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "layers/motion/ImageEffector.h"
#include "raster3d/Canvas.h"

#include <cstring>

namespace tyr {

namespace {

namespace A = LayerAttr;

// The four-byte record tag is written and compared as raw chars, not as a terminated string.
constexpr char kTag[4] = { 'G', 'r', 'p', 'h' };

}

GraphArea::GraphArea(ImageEffector* effector)
    : m_effector(effector)
{
    // Clipping is switched off so that child layers outside the area's own rectangle still draw.
    setZOrder(kZOrder);
    setClipChildren(false);
}

GraphArea::~GraphArea() = default;

void GraphArea::paintContent(ruvo::screen2d::Canvas& canvas)
{
    // The depth buffer under the area is cleared before each paint, whether or not the effector
    // draws.
    clearDepthBufferArea(canvas);
    // While the effector is capturing, the effector's picture is not painted here.
    if (m_effector && m_effector->getTarget() == this && !m_effector->isCapturing())
        m_effector->paintTarget(this, canvas);
}

double GraphArea::get(int id)
{
    // Ids outside 0 to CommonCount-1 read as 0 and are never looked up.
    if (id < 0 || id >= A::CommonCount)
        return 0;
    // A value set but not yet applied is read back as set, so a script sees its own writes before
    // apply.
    if (m_pending.isSet(id))
        return m_pending.get(id);
    ComponentAttribute fromComponent = getComponentAttribute(id, this);
    if (fromComponent.found)
        return fromComponent.value;
    // These fallbacks hold only when the component reports nothing: -1 for no image, and 1 for
    // full opacity and unit scale.
    switch (id) {
    case A::Image:
    case A::HitImage:
        return -1;
    case A::Opacity:
    case A::SX:
    case A::SY:
        return 1;
    default:
        return 0;
    }
}

void GraphArea::set(int id, double value) { m_pending.set(id, value); }

void GraphArea::apply()
{
    // If either coordinate is pending, both are written and the missing one keeps its current
    // value. For example, with only X=10.7 pending, X becomes floorValue(10.7) and Y stays at
    // getY().
    if (m_pending.isSet(A::X) || m_pending.isSet(A::Y)) {
        setPendingX(m_pending.isSet(A::X) ? floorValue(m_pending.get(A::X)) : getX());
        setPendingY(m_pending.isSet(A::Y) ? floorValue(m_pending.get(A::Y)) : getY());
    }
    applyDeferredChanges();
    // Pending values are cleared after they are applied, so get falls back to the component again.
    m_pending.clear();
}

bool GraphArea::isSetUpPending() const
{
    return m_effector && m_effector->getTarget() == this && m_effector->isFromCaptured()
        && !m_effector->isToCaptured() && !m_effector->isRunning();
}

void GraphArea::abandonTransition()
{
    // A transition that targets some other element is left alone.
    if (!m_effector || m_effector->getTarget() != this)
        return;
    // The target is checked again after finish, because finishing may already have released the
    // area.
    m_effector->finish();
    if (m_effector->getTarget() == this)
        m_effector->detach();
}

bool GraphArea::reset()
{
    abandonTransition();
    setPositionAndSize(0, 0, 0, 0);
    return true;
}

void GraphArea::saveRecord(ruvo::io::OutputStream& stream)
{
    stream.write(kTag, sizeof kTag);
    ruvo::io::writeInt32(stream, getX());
    ruvo::io::writeInt32(stream, getY());
    ruvo::io::writeInt32(stream, getRect().width);
    ruvo::io::writeInt32(stream, getRect().height);
    ruvo::io::writeBool(stream, isSetUpPending());
}

bool GraphArea::load(ruvo::io::InputStream& stream)
{
    // Loading first resets the area, so a wrong tag leaves it at zero size with no transition.
    abandonTransition();
    setPositionAndSize(0, 0, 0, 0);
    char tag[4];
    ruvo::io::readFully(stream, tag, sizeof tag);
    if (std::memcmp(tag, kTag, sizeof tag) != 0)
        return false;
    int32_t x = ruvo::io::readInt32(stream);
    int32_t y = ruvo::io::readInt32(stream);
    int32_t width = ruvo::io::readInt32(stream);
    int32_t height = ruvo::io::readInt32(stream);
    // A negative readByte means the stream ended before the flag, which is a format error.
    int frozen = stream.readByte();
    if (frozen < 0)
        ruvo::io::throwIOFormatException("graph area record: no frozen flag");
    setPositionAndSize(x, y, width, height);
    // A transition that was set up before the save resumes from black.
    if (frozen != 0 && m_effector && m_effector->attach(this)) {
        m_effector->setFromPictureBlack();
        m_effector->showFromPicture();
        m_effector->freeze();
    }
    return true;
}

}
