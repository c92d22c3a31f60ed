/*
 * Holds the values shared by the layer kinds drawn into a rectangle, and the layer that uses them.
 * set records ids in a pending set, and get reads that set first. apply passes the pending set to
 * the common attributes, to ScaledRectValues::apply and to the kind's own values, then pushes a
 * new rectangle only when the geometry moved. The kind's tag, attribute count and descriptor table
 * come from its constructor and also drive save and loadRecord, so one record shape serves every
 * kind.
 */
#include "layers/kinds/ScaledRectLayer.h"

#include "layers/kinds/LayerRecords.h"

#include <algorithm>
#include <cstdint>

namespace tyr {

namespace A = LayerAttr;

namespace {

// Every kind built on this base saves under this version, and readAttributeRecord refuses a record
// of any other.
constexpr uint32_t kVersion = 0;

}

bool ScaledRectValues::get(int id, double& value) const
{
    switch (id) {
    case A::Image:
    case A::HitImage: value = -1; break;
    case A::BlendMode: value = blendMode; break;
    // Opacity is stored as 0 to 255 and reported as a fraction, so 255 reads as 1.0.
    case A::Opacity: value = opacity / 255.0; break;
    case A::SX: value = scaleX; break;
    case A::SY: value = scaleY; break;
    case A::SOX: value = scaleOriginX; break;
    case A::SOY: value = scaleOriginY; break;
    case Width: value = width; break;
    case Height: value = height; break;
    default: return false;
    }
    return true;
}

ScaledRectValues::Changes ScaledRectValues::apply(const std::function<bool(int)>& pending,
    const std::function<double(int)>& value)
{
    Changes changes;
    if (pending(A::BlendMode)) {
        blendMode = floorValue(value(A::BlendMode));
        changes.repaint = true;
    }
    if (pending(A::Opacity)) {
        opacity = fractionTo255(value(A::Opacity));
        changes.repaint = true;
    }
    // The test is written as !(==), so a NaN value never compares equal: it always counts as a
    // change and marks the geometry.
    auto storeDouble = [&](int id, double& field) {
        if (pending(id) && !(field == value(id))) {
            field = value(id);
            changes.geometry = true;
        }
    };
    auto storeInt = [&](int id, auto& field) {
        if (!pending(id))
            return;
        // The value is floored, then cast to the field's own type, so a negative value for the
        // unsigned WIDTH or HEIGHT wraps to a huge one.
        auto v = static_cast<std::remove_reference_t<decltype(field)>>(floorValue(value(id)));
        if (v != field) {
            field = v;
            changes.geometry = true;
        }
    };
    storeDouble(A::SX, scaleX);
    storeDouble(A::SY, scaleY);
    storeInt(A::SOX, scaleOriginX);
    storeInt(A::SOY, scaleOriginY);
    storeInt(Width, width);
    storeInt(Height, height);
    return changes;
}

ruvo::imagecompo::Rect ScaledRectValues::rect() const
{
    // The scaled origin may lie anywhere in the 32-bit range: the difference saturates.
    auto offset = [](int32_t origin, double scale) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t { origin } - truncateValue(origin * scale), INT32_MIN, INT32_MAX));
    };
    // Worked example: origin 100 and scale 0.5 give 100 - 50 = 50. With WIDTH 200 the rectangle
    // runs from 50 to 150, so the origin point stays where it was.
    int32_t x = offset(scaleOriginX, scaleX);
    int32_t y = offset(scaleOriginY, scaleY);
    int32_t w = truncateValue(double(width) * scaleX);
    int32_t h = truncateValue(double(height) * scaleY);
    return { x, y, w < 0 ? 0 : w, h < 0 ? 0 : h };
}

ScaledRectLayer::ScaledRectLayer(const char (&tag)[4], int attributeCount, const LayerAttributeDescriptor* ownDescriptors,
    std::initializer_list<int32_t> ownValues)
    : m_tag(&tag)
    , m_attributeCount(attributeCount)
    , m_ownDescriptors(ownDescriptors)
    , m_own(ownValues)
{
    // Extra initial values are dropped and missing ones start at 0; an attribute count of 26 or
    // less leaves no own values.
    m_own.resize(size_t(std::max(attributeCount - FirstOwn, 0)));
    setInputEnabled(false);
    setMouseTransparent(true);
}

ScaledRectLayer::~ScaledRectLayer() = default;

double ScaledRectLayer::get(int id)
{
    if (id < 0 || id >= m_attributeCount)
        return 0;
    // Pending values win, so a value that is set but not yet applied reads back as set.
    if (m_pending.isSet(id))
        return m_pending.get(id);
    ComponentAttribute fromComponent = getComponentAttribute(id, this);
    if (fromComponent.found)
        return fromComponent.value;
    if (id >= FirstOwn)
        return own(id);
    double value = 0;
    return m_values.get(id, value) ? value : 0;
}

void ScaledRectLayer::set(int id, double value)
{
    if (id < m_attributeCount)
        m_pending.set(id, value);
}

void ScaledRectLayer::apply()
{
    const LayerAttributeSet& p = m_pending;
    auto pending = [&p](int id) { return p.isSet(id); };
    auto value = [&p](int id) { return p.get(id); };

    applyCommonAttributes(*this, pending, value);
    const ScaledRectValues::Changes changes = m_values.apply(pending, value);
    bool repaint = changes.repaint;
    // A changed own value only asks for a repaint, never a geometry change.
    for (int id = FirstOwn; id < m_attributeCount; ++id) {
        if (!pending(id))
            continue;
        int32_t v = keptOwnValue(id, floorValue(value(id)));
        if (v != own(id)) {
            m_own[id - FirstOwn] = v;
            repaint = true;
        }
    }
    if (changes.geometry)
        setPendingRect(m_values.rect());
    // The pending set is still full here, so valuesApplied can read the new values through get.
    valuesApplied();

    bool changed = applyDeferredChanges();
    // The whole layer is invalidated only when applyDeferredChanges reported no change of its own.
    if (!changed && repaint)
        invalidateRect(nullptr);
    m_pending.clear();
}

void ScaledRectLayer::save(ruvo::io::OutputStream& stream)
{
    writeAttributeRecord(stream, *m_tag, kVersion, *this, m_attributeCount);
}

bool ScaledRectLayer::loadRecord(ruvo::io::InputStream& stream)
{
    return readAttributeRecord(stream, *m_tag, kVersion, *this, m_attributeCount);
}

const LayerAttributeDescriptor* ScaledRectLayer::getAttributeDescriptor(int id) const
{
    // The descriptor table starts at WIDTH, not at the first own id, so entry 0 describes id 24
    // and entry 2 describes id 26. Ids below CommonCount come from the base, and any other id gets
    // null.
    if (id >= ScaledRectValues::Width && id < m_attributeCount)
        return &m_ownDescriptors[id - ScaledRectValues::Width];
    if (id >= 0 && id < A::CommonCount)
        return ManagedLayer::getAttributeDescriptor(id);
    return nullptr;
}

}
