/*
 * Lists installed font families through fontconfig, either from the shared configuration or from
 * one built from a given configuration file. lookUp picks the configuration and runs a listing on
 * it. forEachFont runs the fontconfig list query, hands each result to a visitor, and frees the
 * query objects. listWith filters faces by language, scalability, format and pitch. namesWith
 * collects every family name of the faces matching one family. Both results are deduplicated and
 * sorted by sortedOnce.
 */
#include "platform/FontFamilyList.h"

#include "platform/FontConfig.h"
#include "platform/Utf.h"

#include <algorithm>
#include <cstring>
#include <fontconfig/fontconfig.h>

namespace ruvo::platform {

namespace {

bool isOutlineFormat(const FcChar8* format)
{
    const char* text = reinterpret_cast<const char*>(format);
    return std::strcmp(text, "TrueType") == 0 || std::strcmp(text, "CFF") == 0;
}

// A face without a spacing value counts as proportional. Values at or above FC_MONO (mono and
// char-cell) count as fixed, while dual-width counts as variable. Setting both query flags lets no
// face through.
bool meetsPitch(const FontFamilyQuery& query, FcPattern* font)
{
    int spacing = FC_PROPORTIONAL;
    FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
    bool fixed = spacing >= FC_MONO;
    return !(query.fixedPitchOnly && !fixed) && !(query.variablePitchOnly && fixed);
}

// Lists the fonts of the configuration that match the pattern, with the objects named, handing each
// to the visitor; the pattern and the object set are destroyed afterwards.
template <typename Visit>
void forEachFont(FcConfig* config, FcPattern* pattern, FcObjectSet* objects, Visit visit)
{
    // Owns the pattern and the object set from the moment it is called. If either one failed to be
    // created, nothing is listed, but whichever one exists is still destroyed.
    FcFontSet* fonts = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
    for (int i = 0; fonts && i < fonts->nfont; ++i)
        visit(fonts->fonts[i]);
    if (fonts)
        FcFontSetDestroy(fonts);
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
}

// Fontconfig's order depends on the machine: names are sorted for a stable list.
std::vector<std::u16string> sortedOnce(std::vector<std::u16string> names)
{
    std::sort(names.begin(), names.end());
    // unique only drops adjacent equals, so it must follow the sort. This removes the repeats
    // caused by several styles of one family.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<std::u16string> listWith(FcConfig* config, const FontFamilyQuery& query)
{
    std::vector<std::u16string> families;
    FcPattern* pattern = FcPatternCreate();
    if (pattern && !query.language.empty()) {
        if (FcLangSet* languages = FcLangSetCreate()) {
            FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>(query.language.c_str()));
            // FcPatternAddLangSet stores a copy of the set, so the set can be destroyed right
            // after it is added.
            FcPatternAddLangSet(pattern, FC_LANG, languages);
            FcLangSetDestroy(languages);
        }
    }
    // Restricts the listing to scalable faces. Formats other than TrueType and CFF are still
    // dropped per face below.
    if (pattern)
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    forEachFont(config, pattern, FcObjectSetBuild(FC_FAMILY, FC_SPACING, FC_FONTFORMAT, nullptr), [&](FcPattern* font) {
        FcChar8* format = nullptr;
        FcChar8* family = nullptr;
        if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch || !isOutlineFormat(format))
            return;
        // Fontconfig lists first the family name in the user's language, when the face has one.
        if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch || !meetsPitch(query, font))
            return;
        std::u16string name = utf8ToUtf16(reinterpret_cast<const char*>(family));
        // Families whose names start with "@" are left out, and so are names that came out empty
        // after conversion.
        if (!name.empty() && name[0] != u'@')
            families.push_back(std::move(name));
    });
    return sortedOnce(std::move(families));
}

std::vector<std::u16string> namesWith(FcConfig* config, const std::u16string& family)
{
    std::vector<std::u16string> names;
    FcPattern* pattern = FcPatternCreate();
    const std::string utf8 = utf16ToUtf8(family);
    if (pattern)
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
    forEachFont(config, pattern, FcObjectSetBuild(FC_FAMILY, nullptr), [&](FcPattern* font) {
        FcChar8* name = nullptr;
        // Reads the family values at index 0, 1, 2 and so on until fontconfig has no more. This
        // gathers the names of the face in every language it has.
        for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &name) == FcResultMatch; ++n)
            names.push_back(utf8ToUtf16(reinterpret_cast<const char*>(name)));
    });
    return sortedOnce(std::move(names));
}

// What the lookup finds with the system's configuration, or with the fonts of a configuration file.
template <typename Lookup>
std::vector<std::u16string> lookUp(const std::string& configFile, Lookup lookup)
{
    // An empty file name selects the process-wide configuration, which is never destroyed here.
    if (configFile.empty()) {
        FcConfig* config = sharedFontConfig();
        return config ? lookup(config) : std::vector<std::u16string>();
    }
    // A configuration read from a file is built for this one call, loaded with its fonts, and
    // destroyed afterwards. If parsing or the font build fails, the result is empty.
    FcConfig* config = FcConfigCreate();
    if (!config)
        return {};
    std::vector<std::u16string> found;
    if (FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(configFile.c_str()), FcTrue)
        && FcConfigBuildFonts(config))
        found = lookup(config);
    FcConfigDestroy(config);
    return found;
}

}

std::string fontLanguageForCodePage(int codePage)
{
    switch (codePage) {
    case 936: return "zh-cn";
    case 949: return "ko";
    case 950: return "zh-tw";
    case 1252: return "en";
    // Code page 932 and every unlisted code page fall through to "ja".
    default: return "ja";
    }
}

std::vector<std::u16string> listFontFamilies(const FontFamilyQuery& query, const std::string& configFile)
{
    return lookUp(configFile, [&](FcConfig* config) { return listWith(config, query); });
}

std::vector<std::u16string> fontFamilyNames(const std::u16string& family, const std::string& configFile)
{
    if (family.empty())
        return {};
    return lookUp(configFile, [&](FcConfig* config) { return namesWith(config, family); });
}

}
