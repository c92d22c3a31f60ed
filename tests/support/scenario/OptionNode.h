#pragma once

#include "tests/support/scenario/ByteWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tyr::test {

// An option-tree node to be written into an OPTN chunk. Map entries keep their order, so a test
// can write a key twice; raw() writes any bytes in place of a node, for malformed trees.
class OptionNode {
public:
    using Entry = std::pair<std::string, OptionNode>;

    static OptionNode map(std::vector<Entry> entries);
    static OptionNode tuple(std::vector<OptionNode> items);
    static OptionNode integer(int32_t value);
    // Text encoded with the scenario's file-string code page when written.
    static OptionNode string(std::u16string text);
    // Bytes written as they are, as a string node.
    static OptionNode stringBytes(std::string bytes);
    static OptionNode resource(uint32_t index);
    static OptionNode label(uint32_t value);
    static OptionNode binary(std::string bytes);
    static OptionNode raw(std::vector<uint8_t> bytes);

    // A 16-byte native-function id from the parts of a GUID (Data1, Data2, Data3 little-endian, then Data4).
    static std::string functionId(uint32_t data1, uint16_t data2, uint16_t data3, const uint8_t (&data4)[8]);

    void write(ByteWriter& out, int fileCodePage) const;

private:
    enum class Kind { Map, Tuple, Integer, String, StringBytes, Resource, Label, Binary, Raw };

    explicit OptionNode(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    int64_t m_number { 0 };
    std::u16string m_text;
    std::string m_bytes;
    std::vector<Entry> m_entries;
    std::vector<OptionNode> m_items;
};

// A serialised VM type for a DTDE chunk.
class TypeNode {
public:
    using Member = std::pair<std::string, TypeNode>;

    static TypeNode primitive(uint8_t kind);
    static TypeNode array(uint32_t count, TypeNode element);
    static TypeNode record(std::vector<Member> members);
    // A type already written at that index of the same chunk.
    static TypeNode ref(uint32_t index);
    static TypeNode raw(std::vector<uint8_t> bytes);

    void write(ByteWriter& out) const;

private:
    enum class Kind { Primitive, Array, Record, Ref, Raw };

    explicit TypeNode(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    uint32_t m_value { 0 };
    std::vector<Member> m_members;
    std::vector<TypeNode> m_element;
    std::vector<uint8_t> m_raw;
};

}
