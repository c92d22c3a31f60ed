/*
 * Chooses the face name handed to the platform. The generic names "serif" and "sans-serif", and an
 * empty name, resolve to a default face chosen by the ANSI code page; any other name is kept, with
 * "@" put in front for vertical text.
 */
#include "image/FontFaceMapping.h"

#include "image/FontDescription.h"

namespace ruvo::image {

namespace {

// The generic faces by code page; the vertical forms exist only for code page 932.
std::u16string genericFace(bool serif, bool monospace, bool vertical, int ansiCodePage)
{
    switch (ansiCodePage) {
    case 950:
        return u"MingLiU";
    case 936:
        return u"SimHei";
    case 932: {
        // Only code page 932 distinguishes serif from sans-serif and fixed from proportional
        // pitch.
        std::u16string face = serif ? (monospace ? u"MS Mincho" : u"MS PMincho")
                                    : (monospace ? u"MS Gothic" : u"MS PGothic");
        return vertical ? u"@" + face : face;
    }
    default:
        return u"MS Shell Dlg";
    }
}

}

std::u16string mapFontFace(const std::u16string& face, uint32_t flags, int ansiCodePage)
{
    bool vertical = (flags & FontVertical) != 0;
    bool monospace = (flags & FontMonospace) != 0;
    if (face == u"serif")
        return genericFace(true, monospace, vertical, ansiCodePage);
    if (face == u"sans-serif" || face.empty())
        return genericFace(false, monospace, vertical, ansiCodePage);
    // face can't be empty here, because the empty name already returned above. front() only checks
    // for an "@" that is already there.
    if (vertical && face.front() != u'@')
        return u"@" + face;
    return face;
}

}
