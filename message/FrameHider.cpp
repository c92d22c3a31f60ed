/*
 * Splits hiding into a counted part in the base class and the actual visibility switch in
 * TyrFrameHider. hide and show change the count and call doHide or doShow only at the transitions
 * between 0 and 1. TyrFrameHider switches the visibility of each registered component and reports
 * to the notify object before returning.
 */
#include "message/FrameHider.h"

#include "ui/Component.h"

#include <algorithm>

namespace tyr {

bool FrameHider::hide(FrameHiderNotify* notify, bool instant)
{
    if (m_hideCount > 0) {
        // The sequence hide, hide, show, show moves the count 1, 2, 1, 0; the frames vanish at the
        // first hide and return at the last show.
        ++m_hideCount;
        return false;
    }
    m_hideCount = 1;
    doHide(notify, instant);
    return true;
}

bool FrameHider::show(FrameHiderNotify* notify, bool instant)
{
    if (m_hideCount == 1) {
        m_hideCount = 0;
        doShow(notify, instant);
        return true;
    }
    // Any show other than the one at count 1 only counts down, so the frames stay as they are.
    --m_hideCount;
    return false;
}

bool TyrFrameHider::add(ruvo::imagecompo::Component* component)
{
    // The duplicate check keeps each component once in the list.
    if (!component || std::find(m_frames.begin(), m_frames.end(), component) != m_frames.end())
        return false;
    m_frames.push_back(component);
    return true;
}

bool TyrFrameHider::remove(ruvo::imagecompo::Component* component)
{
    auto found = std::find(m_frames.begin(), m_frames.end(), component);
    if (!component || found == m_frames.end())
        return false;
    m_frames.erase(found);
    return true;
}

void TyrFrameHider::doHide(FrameHiderNotify* notify, bool)
{
    for (ruvo::imagecompo::Component* frame : m_frames) {
        // Only visibility that differs is changed. A component added while the frames are hidden
        // keeps its visibility until the next doShow.
        if (frame->isVisible())
            frame->setVisible(false);
    }
    // The notification comes before hide returns, because this hider finishes at once.
    if (notify)
        notify->hidden(*this);
}

void TyrFrameHider::doShow(FrameHiderNotify* notify, bool)
{
    for (ruvo::imagecompo::Component* frame : m_frames) {
        if (!frame->isVisible())
            frame->setVisible(true);
    }
    if (notify)
        notify->shown(*this);
}

}
