// Writes the starting corpus of the platform fuzz targets: the substitution tables (GSUB) of the
// installed fonts, which hold the vertical forms. Usage: fuzz_platform_seeds <corpus root>
#include "fuzz/support/Seeds.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <set>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::string root;
    if (!tyr::fuzz::Seeds::fromArguments(argc, argv, root))
        return 2;
    tyr::fuzz::Seeds seeds(root);

    FT_Library library;
    if (FT_Init_FreeType(&library) != 0)
        return 1;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    std::set<FT_ULong> sizes; // one table of each size: fonts of one family often share theirs
    for (int i = 0; fonts && i < fonts->nfont && sizes.size() < 24; ++i) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
        FT_Face face;
        if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) != 0)
            continue;
        FT_ULong length = 0;
        if (FT_Load_Sfnt_Table(face, TTAG_GSUB, 0, nullptr, &length) == 0 && length > 0 && sizes.insert(length).second) {
            std::vector<uint8_t> table(length);
            if (FT_Load_Sfnt_Table(face, TTAG_GSUB, 0, table.data(), &length) == 0)
                seeds.save("platform_vertical_forms", "gsub" + std::to_string(sizes.size()), table);
        }
        FT_Done_Face(face);
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FT_Done_FreeType(library);
    FcFini();
    return seeds.status();
}
