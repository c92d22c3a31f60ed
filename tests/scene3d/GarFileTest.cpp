/*
 * Tests gar::GarFile and the gar helpers over archives built by GarWriter: a header, a block
 * table, and a root collection whose children are data blocks, sub collections or references to
 * files beside the archive. Most tests write bytes to a temp folder, open them, then call
 * loadAllCollections or getResourceLocation. They compare the first error text exactly with the
 * expected Japanese message. Further tests cover cycles and nesting depth, entry streams,
 * normalisation of external paths, and openArchive's cache, which keeps only archives that opened.
 */
#include "scene3d/GarArchive.h"
#include "scene3d/GarFile.h"

#include "core/InputStream.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/scene3d/GarWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace tyr::testsupport;

namespace {

// These texts must match GarFile's messages byte for byte, since whole strings are compared.
const std::string kBadMagic = "ファイルヘッダーの識別子が合っていません。";
const std::string kBadVersion = "ファイルヘッダーのバージョンが合っていません。";
const std::string kBadBlockCount = "ファイル内のブロック数が正しくありません。";
const std::string kBadBlock = "ブロックの読み込み・登録に失敗しました。";
const std::string kBadTotalEnd = "全ブロック末尾位置が合っていません。";
const std::string kNoCollectionBlock = "コレクションデータのブロック情報を取得できませんでした。";
const std::string kTooManyChildren = "コレクション内の子要素数が大きすぎます。";
const std::string kTooManyProperties = "プロパティ数が多すぎます。";
const std::string kBadNamePosition = "プロパティ名の位置が正しくありません。";
const std::string kReadFailed = "ファイルの読み込みに失敗しました。";
const std::string kChildRefused = "読み込んだ子要素をコレクションへ追加できませんでした。";
const std::string kUnboundCollection = "ブロックと関連づけられていないコレクションが見つかりました。";
const std::string kCollectionFailed = "コレクションの読み取りに失敗しました。";

// Everything read back from an entry stream.
std::string drain(ruvo::io::InputStream& in)
{
    std::string out;
    char buffer[7];
    // Seven-byte reads split longer entries into several calls; the loop ends when read returns 0.
    while (size_t n = in.read(buffer, sizeof buffer))
        out.append(buffer, n);
    return out;
}

class GarTest : public ::testing::Test {
protected:
    // root { models { a, b }, ext -> sub\b.dat [3, 4) }
    GarWriter sample()
    {
        GarWriter w;
        int32_t models = w.addCollection(w.root(), "models");
        w.addFile(models, "a", "block-a");
        w.addFile(models, "b", "block-b-longer");
        w.addExternal(w.root(), "ext", "sub\\b.dat", 3, 4);
        return w;
    }

    std::u16string write(const std::string& name, const std::string& bytes)
    {
        // Creates parent folders first so names like game/sub/b.dat can be written, and returns
        // the wide path GarFile takes.
        std::filesystem::create_directories(std::filesystem::path(m_dir.file(name)).parent_path());
        writeWholeFile(m_dir.file(name), bytes);
        return m_dir.wideFile(name);
    }

    // open() then loadAllCollections(): the first error text, or "".
    std::string openAndLoad(const std::string& bytes)
    {
        gar::GarFile file;
        std::string error = file.open(write("t.gar", bytes));
        // loadAllCollections runs only after a successful open, so the first failing step decides
        // the text.
        return error.empty() ? file.loadAllCollections() : error;
    }

    // Temp folder for every file a test writes.
    TempDir m_dir;
};

TEST_F(GarTest, HeaderTableAndCollectionDefectsGiveTheirTexts)
{
    GarWriter::Output good = sample().build();
    // Offsets into block 1, the root collection. Its name pool starts 8 bytes in, and its size is
    // the field at offset 4, of which the low byte is taken here. After the pool and 4 more bytes
    // come the child count and then, at +4, the property count. The first property follows, with
    // its name position at +0 and its value at +4.
    size_t root = good.blockOffset(1);
    size_t pool = root + 8;
    uint32_t poolSize = uint32_t(uint8_t(good.bytes[root + 4]));
    size_t childCount = pool + poolSize + 4;
    size_t firstProperty = childCount + 8;
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        std::string error;
    };
    // Table entries hold a 32-bit id, then a 64-bit offset at +4 and a 64-bit size at +12. The
    // table starts with the block count and a 64-bit total end at +4, and header offset 24 holds
    // the root's block id. Blocks must follow one another exactly: moving block 2 by one byte
    // either way is refused. The first pool byte is a name length.
    const Case cases[] = {
        { "intact", [](std::string&) {}, "" },
        { "magic", [](std::string& b) { b[3] = '!'; }, kBadMagic },
        { "version 1.1", [](std::string& b) { b[6] = 1; }, kBadVersion },
        { "version 2.0", [](std::string& b) { b[4] = 2; }, kBadVersion },
        { "one block", [&](std::string& b) { patchGar32(b, good.tableOffset, 1); }, kBadBlockCount },
        { "2^24 blocks", [&](std::string& b) { patchGar32(b, good.tableOffset, 0x1000000); }, kBadBlockCount },
        { "more blocks than bytes", [&](std::string& b) { patchGar32(b, good.tableOffset, 0xFFFFFF); },
            kBadBlockCount },
        // Two blocks pass the count check; the running end then misses the total end.
        { "two blocks", [&](std::string& b) { patchGar32(b, good.tableOffset, 2); }, kBadTotalEnd },
        { "total end", [&](std::string& b) { patchGar64(b, good.tableOffset + 4, b.size() + 1); }, kBadTotalEnd },
        { "first block at 28", [&](std::string& b) { patchGar64(b, good.entryOffset(0) + 4, 28); }, kBadBlock },
        { "gap", [&](std::string& b) { patchGar64(b, good.entryOffset(2) + 4, good.blockOffset(2) + 1); },
            kBadBlock },
        { "overlap", [&](std::string& b) { patchGar64(b, good.entryOffset(2) + 4, good.blockOffset(2) - 1); },
            kBadBlock },
        { "duplicate id", [&](std::string& b) { patchGar32(b, good.entryOffset(2), 1); }, kBadBlock },
        { "id -2", [&](std::string& b) { patchGar32(b, good.entryOffset(2), uint32_t(-2)); }, kBadBlock },
        { "id 2^24", [&](std::string& b) { patchGar32(b, good.entryOffset(2), 0x1000000); }, kBadBlock },
        { "negative size", [&](std::string& b) { patchGar64(b, good.entryOffset(1) + 12, uint64_t(-1)); },
            kBadBlock },
        { "root without block", [](std::string& b) { patchGar32(b, 24, 77); }, kNoCollectionBlock },
        { "root in the id-less header block", [](std::string& b) { patchGar32(b, 24, uint32_t(-1)); },
            kNoCollectionBlock },
        { "children 2^20", [&](std::string& b) { patchGar32(b, childCount, 0x100000); }, kTooManyChildren },
        { "children beyond the block", [&](std::string& b) { patchGar32(b, childCount, 0xFFFFF); }, kReadFailed },
        { "properties 1024", [&](std::string& b) { patchGar32(b, childCount + 4, 1024); }, kTooManyProperties },
        { "pool beyond the block", [&](std::string& b) { patchGar32(b, root + 4, 0x7FFFFFFF); }, kReadFailed },
        { "value beyond the block", [&](std::string& b) { patchGar32(b, firstProperty + 4, 0x10000000); },
            kReadFailed },
        { "name position past the pool", [&](std::string& b) { patchGar32(b, firstProperty, poolSize); },
            kBadNamePosition },
        { "name length 0", [&](std::string& b) { b[pool] = 0; }, kBadNamePosition },
        { "name running past the pool", [&](std::string& b) { b[pool] = char(poolSize); }, kBadNamePosition },
        { "truncated", [&](std::string& b) { b.resize(good.tableOffset + 2); }, kReadFailed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own copy of the intact bytes.
        std::string bytes = good.bytes;
        c.damage(bytes);
        EXPECT_EQ(openAndLoad(bytes), c.error);
    }
}

TEST_F(GarTest, ChildRulesAndSubCollections)
{
    using Children = std::vector<GarChild>;
    struct Case {
        const char* name;
        Children children;
        std::string error;
    };
    // CTYPE 0 is data and needs a BID, 1 is a collection, and 2 is an external reference that
    // needs none. A CTYPE of 3 or a string, a missing or non-string NAME, and a repeated name are
    // refused when the child is added. A collection whose BID is the root's own block fails when
    // read.
    const Case cases[] = {
        { "external without BID", { { { "NAME", garString("x") }, { "CTYPE", garInt32(2) } } }, "" },
        { "data without BID", { { { "NAME", garString("x") }, { "CTYPE", garInt32(0) } } }, kChildRefused },
        { "CTYPE 3", { { { "NAME", garString("x") }, { "CTYPE", garInt32(3) }, { "BID", garInt32(1) } } },
            kChildRefused },
        { "CTYPE as a string", { { { "NAME", garString("x") }, { "CTYPE", garString("1") }, { "BID", garInt32(1) } } },
            kChildRefused },
        { "no NAME", { { { "BID", garInt32(1) } } }, kChildRefused },
        { "NAME not a string", { { { "NAME", garInt32(1) }, { "BID", garInt32(1) } } }, kChildRefused },
        { "duplicate name", { { { "NAME", garString("x") }, { "BID", garInt32(-1) } },
                                { { "NAME", garString("x") }, { "BID", garInt32(-1) } } },
            kChildRefused },
        { "collection with BID -1", { { { "NAME", garString("x") }, { "CTYPE", garInt32(1) }, { "BID", garInt32(-1) } } },
            kUnboundCollection },
        { "collection of the root's own block",
            { { { "NAME", garString("x") }, { "CTYPE", garInt32(1) }, { "BID", garInt32(1) } } }, kCollectionFailed },
    };
    // Each case builds a root with only the listed children, so the text comes from those children
    // alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GarWriter w;
        for (const auto& child : c.children)
            w.addChild(w.root(), child);
        EXPECT_EQ(openAndLoad(w.build().bytes), c.error);
    }

    // A later property of the same name replaces the earlier one.
    GarWriter w;
    int32_t data = w.addData("xyz");
    w.addChild(w.root(), { { "NAME", garString("x") }, { "BID", garInt32(-1) }, { "BID", garInt32(data) } });
    gar::GarFile file;
    ASSERT_EQ(file.open(write("late.gar", w.build().bytes)), "");
    gar::ResourceLocation location;
    EXPECT_EQ(file.getResourceLocation("/x", &location), "");
    // 3 is the length of xyz, so the location comes from the data block and not from BID -1.
    EXPECT_EQ(location.size, 3);
}

TEST_F(GarTest, CyclesAndDeepNestingFailTheOpen)
{
    // models -> inner -> back to models: a cycle through an ancestor.
    GarWriter cyclic;
    int32_t models = cyclic.addCollection(cyclic.root(), "models");
    int32_t inner = cyclic.addCollection(models, "inner");
    cyclic.addChild(inner, { { "NAME", garString("loop") }, { "CTYPE", garInt32(1) }, { "BID", garInt32(models) } });
    // Loading everything reaches the cycle, and openArchive refuses the archive as a whole.
    EXPECT_EQ(openAndLoad(cyclic.build().bytes), kCollectionFailed);
    EXPECT_EQ(gar::openArchive(write("cyclic.gar", cyclic.build().bytes)), nullptr);

    // Lazily, through a path walk, the same cycle fails the walk.
    gar::GarFile lazy;
    ASSERT_EQ(lazy.open(write("lazy.gar", cyclic.build().bytes)), "");
    // open succeeds on the cyclic file, so the cycle is found only when the walk enters loop.
    EXPECT_EQ(lazy.getResourceLocation("/models/inner/loop/x", nullptr), kCollectionFailed);

    // chain nests depth collections, each named d, under the root with one file at the bottom.
    // MaxDepth of them load and one more is refused.
    auto chain = [](int depth) {
        GarWriter w;
        int32_t at = w.root();
        for (int i = 0; i < depth; ++i)
            at = w.addCollection(at, "d");
        w.addFile(at, "leaf", "!");
        return w.build().bytes;
    };
    EXPECT_EQ(openAndLoad(chain(gar::GarFile::MaxDepth)), "");
    EXPECT_EQ(openAndLoad(chain(gar::GarFile::MaxDepth + 1)), kCollectionFailed);

    // Two children sharing one collection block are read twice, within the archive's block count.
    GarWriter shared;
    int32_t common = shared.addCollection(shared.root(), "one");
    shared.addFile(common, "leaf", "!");
    shared.addChild(shared.root(), { { "NAME", garString("two") }, { "CTYPE", garInt32(1) }, { "BID", garInt32(common) } });
    EXPECT_EQ(openAndLoad(shared.build().bytes), "");
}

TEST_F(GarTest, PathWalks)
{
    GarWriter::Output out = sample().build();
    gar::GarFile file;
    // The archive sits in game/ so the external entry has a folder to resolve against.
    std::u16string path = write("game/x.gar", out.bytes);
    write("game/sub/b.dat", "0123456789");
    ASSERT_EQ(file.open(path), "");
    ASSERT_EQ(file.loadAllCollections(), "");
    EXPECT_EQ(file.path(), path);
    // directory() is the archive's folder with a trailing separator.
    EXPECT_EQ(file.directory(), m_dir.wideFile("game/"));

    struct Case {
        std::string path;
        std::string error;
    };
    // Both separators work and names are case-sensitive. A path must start with a separator and
    // end at a leaf. An unknown or wrong-case collection gives the path error, a wrong-case leaf
    // gives the not-found error, and bytes such as 0x90 or control characters are refused.
    const Case cases[] = {
        { "/models/a", "" },
        { "\\models\\a", "" },
        { "/models/b", "" },
        { "/ext", "" },
        { "models/a", "アーカイブ内パス指定は必ず/や\\で始まらなければなりません。" },
        { "", "アーカイブ内パス指定が空です。" },
        { "/models/", "リソース名'/models/'が無効です。" },
        { "/models", "リソース名'/models'が無効です。" },
        { "/missing/a", "アーカイブ内パス指定'/missing/a'が無効です。" },
        { "/Models/a", "アーカイブ内パス指定'/Models/a'が無効です。" },
        { "/models/A", "リソース'/models/A'が見つかりません。" },
        { "/\x90models/a", "パス名に使用できない文字が含まれています。" },
        { "/models/a\x01", "パス名に使用できない文字が含まれています。" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(file.getResourceLocation(c.path, nullptr), c.error);
    }

    gar::ResourceLocation a, b, ext;
    ASSERT_EQ(file.getResourceLocation("/models/a", &a), "");
    ASSERT_EQ(file.getResourceLocation("/models/b", &b), "");
    ASSERT_EQ(file.getResourceLocation("/ext", &ext), "");
    EXPECT_EQ(a.path, path);
    EXPECT_EQ(a.offset, int64_t(out.blockOffset(3))); // root 1, models 2, a 3
    EXPECT_EQ(a.size, 7);
    // Offsets are absolute in the archive file, so a substring of its bytes gives the entry.
    EXPECT_EQ(out.bytes.substr(size_t(b.offset), size_t(b.size)), "block-b-longer");
    // External entries resolve against the archive folder with forward slashes and keep their own
    // offset and size.
    EXPECT_EQ(ext.path, m_dir.wideFile("game/sub/b.dat"));
    EXPECT_EQ(ext.offset, 3);
    EXPECT_EQ(ext.size, 4);

    // The file is closed; lookups still work on what was read.
    file.closeFile();
    EXPECT_EQ(file.getResourceLocation("/models/a", nullptr), "");
}

TEST_F(GarTest, EntryStreamsDeliverExactlyTheEntry)
{
    GarWriter w = sample();
    // nosize has a path and an offset but no size property, so it gets neither a location nor a
    // stream.
    w.addChild(w.root(), { { "NAME", garString("nosize") }, { "CTYPE", garInt32(2) },
        { "EXTF-PATH", garString("sub\\b.dat") }, { "EXTF-OFF", garInt64(0) } });
    // far starts at offset 1000 in a 10-byte file.
    w.addExternal(w.root(), "far", "sub\\b.dat", 1000, 4);
    std::u16string path = write("game/x.gar", w.build().bytes);
    write("game/sub/b.dat", "0123456789");

    auto a = gar::openEntryStream(path, "/models/a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(drain(*a), "block-a"); // the next block follows in the file and stays out
    auto ext = gar::openEntryStream(path, "/ext");
    ASSERT_NE(ext, nullptr);
    // Bytes 3 to 6 of the external file, from ext's offset 3 and size 4.
    EXPECT_EQ(drain(*ext), "3456");
    EXPECT_EQ(gar::openEntryStream(path, "/nosize"), nullptr);
    EXPECT_TRUE(gar::getEntryLocation(path, "/nosize").empty());
    EXPECT_EQ(gar::openEntryStream(path, "/models/zzz"), nullptr);
    EXPECT_EQ(gar::openEntryStream(m_dir.wideFile("missing.gar"), "/models/a"), nullptr);
    EXPECT_EQ(gar::openEntryStream(u"", "/models/a"), nullptr);
    auto far = gar::openEntryStream(path, "/far"); // past the end of the file: an empty entry
    // Refusing the stream or giving an empty one is accepted, but an opened stream must give
    // nothing.
    if (far) {
        EXPECT_EQ(drain(*far), "");
    }
}

TEST_F(GarTest, ExternalPathsStayInsideTheArchiveFolder)
{
    struct Case {
        std::string bytes;
        std::u16string result; // empty: refused
    };
    // Results use forward slashes, drop . and empty parts, and resolve .. within the path. A path
    // that would leave the folder, is absolute or drive-qualified, holds a NUL, or is empty or
    // just . gives no value.
    const Case cases[] = {
        { "sub\\b.dat", u"sub/b.dat" },
        { "sub/./b.dat", u"sub/b.dat" },
        { "sub\\..\\sub\\b.dat", u"sub/b.dat" },
        { "a//b", u"a/b" },
        { "\x95\x5C.dat", u"\u8868.dat" }, // a double-byte character whose second byte is 0x5C
        { "..\\b.dat", u"" },
        { "sub\\..\\..\\b.dat", u"" },
        { "\\etc\\passwd", u"" },
        { "/etc/passwd", u"" },
        { "C:\\game\\b.dat", u"" },
        { "C:b.dat", u"" },
        { std::string("b\0.dat", 6), u"" },
        { "", u"" },
        { ".", u"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::optional<std::u16string> result = gar::normalizeExternalPath(c.bytes);
        // value_or maps a refusal to the empty string the table uses for it.
        EXPECT_EQ(result.value_or(u""), c.result);
    }

    GarWriter w;
    // The target exists one folder above the archive, yet the entry still has no location or
    // stream.
    w.addExternal(w.root(), "up", "..\\secret.dat", 0, 4);
    std::u16string path = write("game/x.gar", w.build().bytes);
    write("secret.dat", "1234");
    EXPECT_TRUE(gar::getEntryLocation(path, "/up").empty());
    EXPECT_EQ(gar::openEntryStream(path, "/up"), nullptr);
}

TEST_F(GarTest, ArchivesAreCachedOnlyWhenTheyOpen)
{
    std::u16string path = write("cached.gar", sample().build().bytes);
    auto first = gar::openArchive(path);
    ASSERT_NE(first, nullptr);
    // The file is replaced with garbage after the first open, and openArchive must not read it
    // again.
    write("cached.gar", "garbage");
    EXPECT_EQ(gar::openArchive(path), first); // parsed once
    EXPECT_EQ(gar::openArchive(m_dir.wideFile("./cached.gar")), first); // keyed by the absolute path

    // later first holds garbage and fails; once rewritten it opens under the same path.
    std::u16string later = write("later.gar", "garbage");
    EXPECT_EQ(gar::openArchive(later), nullptr);
    write("later.gar", sample().build().bytes);
    EXPECT_NE(gar::openArchive(later), nullptr); // a failure is not cached
}

}
