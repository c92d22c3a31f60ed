/*
 * Tests the virtual font feature in four parts: parsing mapping strings into table entries, the
 * name table's lookups and change notices, the setting item that edits one entry, and the mapper
 * that gives style-sheet text renderers their faces. The table posts its change notices instead of
 * calling listeners inline, so the tests call deliver() before checking what a listener saw. The
 * last test fills the global style rule store and clears it at both ends, so other tests find it
 * empty.
 */
#include "app/settings/QivVirtualFontMapper.h"
#include "app/settings/SettingItemVirtualFontName.h"
#include "app/settings/VirtualFontNameTable.h"
#include "core/MessagePump.h"
#include "platform/FontFamilyList.h"
#include "scenario/VyrReader.h"
#include "tests/support/app/AppFixtures.h"
#include "ui/Component.h"
#include "ui/ComponentHandle.h"
#include "ui/StyleRuleStore.h"
#include "ui/StyleSheetObjectFactory.h"
#include "ui/TextRenderer.h"
#include "ui/lsty/StyleSheetParser.h"

#include <gtest/gtest.h>

using namespace tyr;
using tyr::test::OptionNode;

namespace {

// Counts the notices it receives and keeps the source of the last one, so the tests can check when
// table changes arrive and from which object.
struct CountingListener final : ruvo::core::ChangeListener {
    void stateChanged(const ruvo::core::ChangeEvent& event) override
    {
        ++calls;
        source = event.source;
    }
    int calls { 0 };
    void* source { nullptr };
};

// Notices are queued on the message pump, and one process() pass hands the queued ones to their
// listeners.
void deliver()
{
    ruvo::core::MessagePump::getInstance().process();
}

}

// Fields are split on colons in the order id, caption, pitch and face; any later field is ignored.
// Pitch tokens join with '+', where FIXED gives 1 and VARIABLE+FIXED gives 3, so VARIABLE adds 2.
// An empty pitch gives 0 and a leading '+' is accepted. A trailing '+', an unknown token or a
// lowercase token makes the parse fail. A bare id parses with flags 0 and an empty face.
TEST(VirtualFontTest, MappingsParse)
{
    struct Row {
        std::u16string text;
        bool parses;
        int32_t flags;
        std::u16string face;
    };
    const Row rows[] = {
        { u"main:Main text:FIXED:IPAGothic", true, 1, u"IPAGothic" },
        { u"main:Main text::IPAGothic", true, 0, u"IPAGothic" },
        { u"main:Main text:VARIABLE+FIXED:Face", true, 3, u"Face" },
        { u"main:Main text:FIXED+VARIABLE:Face:extra", true, 3, u"Face" },
        { u"main:Main text:+FIXED:Face", true, 1, u"Face" },
        { u"main:Main text:FIXED+:Face", false, 0, u"" },
        { u"main:Main text:BOLD:Face", false, 0, u"" },
        { u"main:Main text:fixed:Face", false, 0, u"" },
        { u"main", true, 0, u"" },
    };
    for (const Row& row : rows) {
        // Narrows each UTF-16 code unit to a char, so the label names the failing row correctly
        // only because every row here is ASCII.
        SCOPED_TRACE(std::string(row.text.begin(), row.text.end()));
        VirtualFontNameTable::Entry entry;
        ASSERT_EQ(parseVirtualFontMapping(row.text, entry), row.parses);
        if (!row.parses)
            continue;
        EXPECT_EQ(entry.id, u"main");
        EXPECT_EQ(entry.pitchFlags, row.flags);
        EXPECT_EQ(entry.defaultFace, row.face);
    }
    // A surrogate pair whose low half is a colon's code unit in disguise does not split a field.
    VirtualFontNameTable::Entry entry;
    ASSERT_TRUE(parseVirtualFontMapping(u"\U0002000B:cap::F", entry));
    EXPECT_EQ(entry.id, u"\U0002000B");
    EXPECT_EQ(entry.caption, u"cap");
}

TEST(VirtualFontTest, TableResolvesNamesAndPostsChanges)
{
    auto table = std::make_shared<VirtualFontNameTable>();
    CountingListener listener;
    table->addListener(&listener);
    table->addListener(&listener);
    table->add(u"main", u"Main", 0, u"Serif Face");
    // A second add under the same id does not replace the first entry's face, as the lookup of
    // "main" below shows.
    table->add(u"main", u"Other", 0, u"Other Face");
    EXPECT_EQ(listener.calls, 0); // posted, not called inside
    deliver();
    // Two adds give two calls once delivered, even though the listener was registered twice.
    EXPECT_EQ(listener.calls, 2);
    EXPECT_EQ(listener.source, table.get());

    EXPECT_EQ(table->getFontName(u"main"), u"Serif Face");
    // A name that is not a table id resolves to itself.
    EXPECT_EQ(table->getFontName(u"Plain Face"), u"Plain Face");
    table->setUserFace(u"main", u"Chosen");
    // After delivery, these two calls together raise the count by exactly one.
    table->setUserFace(u"unknown", u"Chosen");
    deliver();
    EXPECT_EQ(listener.calls, 3);
    EXPECT_EQ(table->getFontName(u"main"), u"Chosen");

    // Choosing the default face keeps it as the user's face.
    SettingItemVirtualFontName item(u"main", table, [](const ruvo::platform::FontFamilyQuery&) {
        return std::vector<std::u16string> {};
    });
    item.setString(u"Serif Face");
    EXPECT_EQ(table->find(u"main")->userFace, u"Serif Face");
    EXPECT_EQ(item.getString(), u"Serif Face");

    // The item's change was posted before this removal and is still delivered afterwards, which is
    // why the count below reaches 4.
    table->removeListener(&listener);
    table->setUserFace(u"main", u"Again");
    deliver();
    EXPECT_EQ(listener.calls, 4); // the item's change, nothing after the removal
}

// The item takes its key from a fixed prefix plus the id, and its caption and current face from
// the entry. Its choices come from the lister, queried with the entry's pitch filter and the
// language "ja". An index outside the list gives an empty caption.
TEST(VirtualFontTest, SettingItemOffersTheFacesOfItsPitch)
{
    auto table = std::make_shared<VirtualFontNameTable>();
    table->add(u"mono", u"Code", VirtualFontNameTable::FixedPitchOnly, u"Mono Face");
    table->add(u"plain", u"", 0, u"Face");
    int listings = 0;
    ruvo::platform::FontFamilyQuery seen;
    // Captures by reference, counting each listing and keeping the last query so the test can
    // inspect the filter the item passed.
    auto lister = [&](const ruvo::platform::FontFamilyQuery& query) {
        ++listings;
        seen = query;
        return std::vector<std::u16string> { u"A Mono", u"B Mono" };
    };
    SettingItemVirtualFontName item(u"mono", table, lister);
    EXPECT_EQ(item.getKey(), u"VirtualFontName_mono");
    EXPECT_EQ(item.getCaption(), u"Code");
    EXPECT_EQ(item.getUiKind(), SettingItem::UiFont);
    EXPECT_TRUE(item.isPersistent());
    EXPECT_EQ(item.getString(), u"Mono Face");
    EXPECT_EQ(item.getStringChoiceCount(), 2);
    EXPECT_EQ(item.getChoiceCaption(1), u"B Mono");
    EXPECT_EQ(item.getChoiceCaption(2), u"");
    EXPECT_EQ(item.getChoiceCaption(-1), u"");
    // The count read and the two caption reads above share a single listing.
    EXPECT_EQ(listings, 1);
    EXPECT_TRUE(seen.fixedPitchOnly);
    EXPECT_FALSE(seen.variablePitchOnly);
    EXPECT_EQ(seen.language, "ja");
    item.setIndex(1);
    EXPECT_EQ(item.getIndex(), 0);

    // No caption: the key through the catalog; no entry: the id.
    EXPECT_EQ(SettingItemVirtualFontName(u"plain", table, lister).getCaption(), u"VirtualFontName_plain");
    EXPECT_EQ(SettingItemVirtualFontName(u"none", table, lister).getCaption(), u"none");
    EXPECT_EQ(SettingItemVirtualFontName(u"none", table, lister).getString(), u"none");
}

// The sheet binds the entry ids vfont-a and vfont-b to renderers f (12px) and g (14px). Of the
// five mapping items, only vfont-a→body and vfont-b→Plain produce entries. The item naming a sheet
// id with no rule, the item without a VirtualId and the bare string are dropped, because entry 0
// carries f's 12px height and entry 1 carries the face Plain.
TEST(VirtualFontTest, MapperGivesTheSheetsRenderersTheirFaces)
{
    auto& store = ruvo::qiv::StyleRuleStore::instance();
    // The store is a process-wide singleton, so it is emptied before parsing and again at the end
    // of the test.
    store.clear();
    ruvo::qiv::StyleSheetObjectFactory factory(nullptr);
    ASSERT_TRUE(ruvo::qiv::lsty::parseStyleSheet(nullptr,
        "f = TextRenderer { face: \"sans-serif\"; height: 12px; };\n"
        "g = TextRenderer { face: \"sans-serif\"; height: 14px; };\n"
        "QivVirtualFontMapperEntry#vfont-a { text-renderer: f; }\n"
        "QivVirtualFontMapperEntry#vfont-b { text-renderer: g; }\n",
        store, factory));

    auto table = std::make_shared<VirtualFontNameTable>();
    table->add(u"body", u"Body", 0, u"DejaVu Serif");
    auto root = ruvo::imagecompo::makeComponent<ruvo::imagecompo::Component>();
    auto reader = test::makeScenarioReader({
        { "QivVirtualFontMappings",
            OptionNode::tuple({
                OptionNode::map({ { "QivId", OptionNode::string(u"vfont-a") }, { "VirtualId", OptionNode::string(u"body") } }),
                OptionNode::map({ { "QivId", OptionNode::string(u"vfont-missing") }, { "VirtualId", OptionNode::string(u"body") } }),
                OptionNode::map({ { "QivId", OptionNode::string(u"vfont-b") } }),
                OptionNode::map({ { "QivId", OptionNode::string(u"vfont-b") }, { "VirtualId", OptionNode::string(u"Plain") } }),
                OptionNode::string(u"vfont-a"),
            }) },
    });
    {
        // Scoped so that the mapper is destroyed before the final setUserFace, which shows that it
        // no longer listens to the table.
        QivVirtualFontMapper mapper(table, root.get());
        mapper.readMappings(*reader);
        ASSERT_EQ(mapper.entries().size(), 2u);
        auto& body = *mapper.entries()[0].renderer;
        auto& plain = *mapper.entries()[1].renderer;
        EXPECT_EQ(body.face(), u"DejaVu Serif");
        EXPECT_EQ(plain.face(), u"Plain"); // not a virtual id: the name itself
        EXPECT_EQ(body.getFontDescription().height, 12);

        table->setUserFace(u"body", u"DejaVu Sans Mono");
        // The renderer changes only when the posted notice is delivered, not inside setUserFace,
        // and its sheet height of 12 survives the face change.
        EXPECT_EQ(body.face(), u"DejaVu Serif");
        deliver();
        EXPECT_EQ(body.face(), u"DejaVu Sans Mono");
        EXPECT_EQ(body.getFontDescription().height, 12);
    }
    // The mapper left the table's listeners: a later change reaches nobody.
    table->setUserFace(u"body", u"DejaVu Serif");
    deliver();
    store.clear();
}
