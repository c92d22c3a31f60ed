#include "app/settings/AppSettingsBase.h"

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

std::u16string makeSettingsSubPath(const std::u16string& category, const std::u16string& subCategory)
{
    if (subCategory.empty())
        return category;
    if (category.empty())
        return subCategory;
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
