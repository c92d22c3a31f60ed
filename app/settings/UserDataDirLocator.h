#pragma once

#include <string>

namespace ruvo::util {

// Finds the folder for a game's user data (the log "user.log", save files). The settings key
// manufacturer\application[\category] may choose a rule with the values "UserDataDirType" (1, 2 or
// 3) and "UserDataDirStr", first in the user's settings, then in the machine-wide ones; otherwise
// the default rule applies.
//   1: the folder named by "UserDataDirStr" when it exists, else rule 2;
//   2 (and any other number): the application data folder ($XDG_DATA_HOME, else
//      ~/.local/share) / manufacturer / application [/ category elements], else rule 3;
//   3: the base directory (the program's folder when empty) / "UserData" / the user's login name
//      ("UnknownUserName" when it cannot be had).
// Every name is escaped into one path element (escapePathElement), so none leaves its folder.
// In the normal mode rules 2 and 3 make the folders they name; in the compose-only mode they only
// compose the path.
class UserDataDirLocator {
public:
    struct Inputs {
        std::u16string manufacturer;
        std::u16string application;
        std::u16string category;
        std::u16string baseDirectory;
        int defaultRule { 2 };
        bool composeOnly { false };
    };

    explicit UserDataDirLocator(Inputs inputs) : m_inputs(std::move(inputs)) {}
    virtual ~UserDataDirLocator() = default;

    // The folder without a trailing separator ("/" separated), or empty when no rule gives one.
    std::u16string locate() const;

protected:
    // The login name of the effective user; empty when it cannot be read.
    virtual std::u16string userName() const;
    // The application data folder; empty when there is none.
    virtual std::u16string applicationDataFolder() const;

private:
    bool readRuleFromSettings(int& rule, std::u16string& text) const;
    std::u16string locateByPath(const std::u16string& text) const;
    std::u16string locateInApplicationData() const;
    std::u16string locateBelowBase() const;
    // Appends the escaped element (making the folder unless composing); empty on failure.
    std::u16string appendElement(const std::u16string& path, const std::u16string& element) const;

    Inputs m_inputs;
};

}
