/*
 * Looks up a style-sheet image name as a scenario resource index, or -1 when that is impossible.
 */
#include "app/settings/QivVyrStringImageIdTranslator.h"

#include "scenario/VyrReader.h"

namespace tyr {

int32_t QivVyrStringImageIdTranslator::translate(const std::string& name)
{
    if (!m_reader || name.empty())
        return -1;
    return m_reader->findResourceIndex(name);
}

}
