/*
 * Turns the scenario's "Registry" option into the place of the game's settings key and user data
 * folder. The constructor that takes a reader only reads the names and passes them on to the
 * constructor that takes names. That constructor names the base store by manufacturer and
 * application, then opens the category sub-path below it, for writing only in Write mode.
 */
#include "app/settings/AppSettingsBase.h"

#include "app/settings/UserDataDirLocator.h"
#include "core/PathUtil.h"
#include "scenario/VyrReader.h"

namespace tyr {

RegistryNames readRegistryNames(const VyrReader* reader)
{
    RegistryNames names;
    if (!reader)
        return names;
    VyrOptionMapPtr map = reader->getOptionMap("Registry");
    names.manufacturer = getVyrOptionString(map, "Manufacturer", {});
    names.application = getVyrOptionString(map, "Application", {});
    names.category = getVyrOptionString(map, "Category", {});
    return names;
}

std::u16string locateUserDataDirectory(const VyrReader& reader, bool composeOnly)
{
    RegistryNames names = readRegistryNames(&reader);
    int rule = reader.getOptionInt("ContextDirTypeDefault", 2);
    // Any rule outside 1 to 3, such as 0 or 4, falls back to 2.
    if (rule < 1 || rule > 3)
        rule = 2;
    ruvo::util::UserDataDirLocator locator({ names.manufacturer, names.application, names.category,
        reader.directory(), rule, composeOnly });
    std::u16string directory = locator.locate();
    // An empty result from the locator means no rule gave a folder.
    return directory.empty() ? ruvo::util::removeTrailingSeparator(reader.directory()) : directory;
}

std::u16string makeSettingsSubPath(const std::u16string& category, const std::u16string& subCategory)
{
    if (subCategory.empty())
        return category;
    if (category.empty())
        return subCategory;
    // "Save" and "keybindings" give "Save\keybindings".
    return category + u'\\' + subCategory;
}

AppSettingsBase::AppSettingsBase(Mode mode, const VyrReader* reader, const std::u16string& subCategory)
    : AppSettingsBase(mode, readRegistryNames(reader), subCategory)
{
}

AppSettingsBase::AppSettingsBase(Mode mode, const RegistryNames& names, const std::u16string& subCategory)
    : AppSettings(names.manufacturer, names.application)
{
    open(makeSettingsSubPath(names.category, subCategory), mode == Mode::Write);
}

}
