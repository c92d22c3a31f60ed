#pragma once

#include "app/settings/AppSettings.h"

#include <string>

namespace tyr {

class VyrReader;

// The three names of the scenario option "Registry" that place a game's settings and user data.
struct RegistryNames {
    std::u16string manufacturer;
    std::u16string application;
    std::u16string category;
};

// "Manufacturer", "Application" and "Category" of the option map "Registry"; each empty when
// missing, and all empty for a null reader.
RegistryNames readRegistryNames(const VyrReader* reader);

// The game's user data folder (without a trailing separator): the folder UserDataDirLocator finds
// for the "Registry" names, with the scenario's folder as the base and the option
// "ContextDirTypeDefault" (1 to 3, else 2) as the default rule; the scenario's own folder when no
// rule gives one. In the compose-only mode no folder is made.
std::u16string locateUserDataDirectory(const VyrReader& reader, bool composeOnly = false);

// The sub-path below manufacturer\application: the category alone, the sub-category alone when the
// category is empty, else category\subCategory.
std::u16string makeSettingsSubPath(const std::u16string& category, const std::u16string& subCategory);

// The game's settings key, named by the scenario's "Registry" option, opened when constructed.
// A key that cannot be opened leaves a closed store, whose reads give their defaults and whose
// writes are lost, so users may skip the open check.
class AppSettingsBase : public ruvo::util::AppSettings {
public:
    enum class Mode { Read = 0, Write = 1 };

    AppSettingsBase(Mode mode, const VyrReader* reader, const std::u16string& subCategory);
    // The same with the names given directly.
    AppSettingsBase(Mode mode, const RegistryNames& names, const std::u16string& subCategory);
};

// Reads an existing key (it is not created).
class AppSettingsReader : public AppSettingsBase {
public:
    explicit AppSettingsReader(const VyrReader* reader, const std::u16string& subCategory = {})
        : AppSettingsBase(Mode::Read, reader, subCategory) {}
};

// Writes a key, creating it when missing; the values reach the file when the writer is destroyed.
class AppSettingsWriter : public AppSettingsBase {
public:
    explicit AppSettingsWriter(const VyrReader* reader, const std::u16string& subCategory = {})
        : AppSettingsBase(Mode::Write, reader, subCategory) {}
};

}
