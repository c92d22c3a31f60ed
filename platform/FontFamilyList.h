#pragma once

#include <string>
#include <vector>

namespace ruvo::platform {

// Which installed font families a font chooser offers.
struct FontFamilyQuery {
    // A fontconfig language tag the faces must support ("ja"); empty for any.
    std::string language;
    bool fixedPitchOnly { false };
    bool variablePitchOnly { false };
};

// The language whose faces stand for the character set of a Windows code page: 932 "ja", 936
// "zh-cn", 949 "ko", 950 "zh-tw", 1252 "en"; any other code page "ja" (the Shift_JIS default).
std::string fontLanguageForCodePage(int codePage);

// The families of the installed outline faces (TrueType and CFF) that meet the query, each once,
// sorted by code unit. Each is named as fontconfig names it first: in the language of the user's
// locale (or of FC_LANG) where the face has a name in it. A face counts as fixed pitch when
// fontconfig gives it mono or char-cell spacing, else as variable pitch. Families named with a
// leading "@" are left out. With a configuration file, that file's fonts are listed instead of the
// system's.
std::vector<std::u16string> listFontFamilies(const FontFamilyQuery& query, const std::string& configFile = {});

// Every name of the installed faces that fontconfig knows by the family name (a face may be named in
// several languages, and fontconfig matches a family by any of its names, whatever the user's
// language): the names of each such face, each once, sorted by code unit; empty when none is installed.
std::vector<std::u16string> fontFamilyNames(const std::u16string& family, const std::string& configFile = {});

}
