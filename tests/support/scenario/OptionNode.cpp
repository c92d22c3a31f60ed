/*
 * Serialises option trees and VM type trees, both built through static factories, into a
 * ByteWriter. Each factory sets the node's kind and fills the one payload field that kind uses.
 * write() switches on the kind and emits a one-byte tag followed by the payload, recursing into
 * map values, tuple items, array elements and record member types. Raw nodes emit their bytes with
 * no tag, so a test can put malformed bytes anywhere in a tree.
 */
#include "tests/support/scenario/OptionNode.h"

#include "core/TextEncoding.h"

namespace tyr::test {

OptionNode OptionNode::map(std::vector<Entry> entries)
{
    OptionNode node(Kind::Map);
    node.m_entries = std::move(entries);
    return node;
}

OptionNode OptionNode::tuple(std::vector<OptionNode> items)
{
    OptionNode node(Kind::Tuple);
    node.m_items = std::move(items);
    return node;
}

OptionNode OptionNode::integer(int32_t value)
{
    OptionNode node(Kind::Integer);
    node.m_number = value;
    return node;
}

OptionNode OptionNode::string(std::u16string text)
{
    OptionNode node(Kind::String);
    node.m_text = std::move(text);
    return node;
}

OptionNode OptionNode::stringBytes(std::string bytes)
{
    OptionNode node(Kind::StringBytes);
    node.m_bytes = std::move(bytes);
    return node;
}

OptionNode OptionNode::resource(uint32_t index)
{
    OptionNode node(Kind::Resource);
    node.m_number = index;
    return node;
}

OptionNode OptionNode::label(uint32_t value)
{
    OptionNode node(Kind::Label);
    node.m_number = value;
    return node;
}

OptionNode OptionNode::binary(std::string bytes)
{
    OptionNode node(Kind::Binary);
    node.m_bytes = std::move(bytes);
    return node;
}

OptionNode OptionNode::raw(std::vector<uint8_t> bytes)
{
    OptionNode node(Kind::Raw);
    // The unsigned bytes are copied into the same std::string payload that stringBytes and binary
    // use, because write() emits m_bytes for all three kinds.
    node.m_bytes.assign(bytes.begin(), bytes.end());
    return node;
}

// The parts are written in order as 4 + 2 + 2 + 8 bytes, giving a 16-byte string that serves as a
// native id.
std::string OptionNode::functionId(uint32_t data1, uint16_t data2, uint16_t data3, const uint8_t (&data4)[8])
{
    ByteWriter out;
    out.u32(data1).u16(data2).u16(data3).bytes(data4, 8);
    return std::string(out.data().begin(), out.data().end());
}

void OptionNode::write(ByteWriter& out, int fileCodePage) const
{
    switch (m_kind) {
    case Kind::Map:
        // Map: tag 0, then the entry count, then each key as a string followed by its value node,
        // all in insertion order, so a duplicate key is written twice.
        out.u8(0).u32(static_cast<uint32_t>(m_entries.size()));
        for (auto& [key, value] : m_entries) {
            out.string(key);
            value.write(out, fileCodePage);
        }
        return;
    case Kind::Tuple:
        out.u8(1).u32(static_cast<uint32_t>(m_items.size()));
        for (auto& item : m_items)
            item.write(out, fileCodePage);
        return;
    case Kind::Integer:
        // The value is held as int64 but written as 32 bits, so integer(-1) writes 0xFFFFFFFF.
        out.u8(2).u32(static_cast<uint32_t>(m_number));
        return;
    case Kind::String:
        // Empty text is written as an empty string without calling the encoder. StringBytes shares
        // tag 3 but skips encoding.
        out.u8(3).string(m_text.empty() ? std::string() : ruvo::util::encodeString(m_text, fileCodePage));
        return;
    case Kind::StringBytes:
        out.u8(3).string(m_bytes);
        return;
    case Kind::Resource:
        out.u8(4).u32(static_cast<uint32_t>(m_number));
        return;
    case Kind::Label:
        out.u8(5).u32(static_cast<uint32_t>(m_number));
        return;
    case Kind::Binary:
        out.u8(6).string(m_bytes);
        return;
    case Kind::Raw:
        out.bytes(m_bytes);
        return;
    }
}

TypeNode TypeNode::primitive(uint8_t kind)
{
    TypeNode node(Kind::Primitive);
    node.m_value = kind;
    return node;
}

TypeNode TypeNode::array(uint32_t count, TypeNode element)
{
    TypeNode node(Kind::Array);
    node.m_value = count;
    node.m_element.push_back(std::move(element));
    return node;
}

TypeNode TypeNode::record(std::vector<Member> members)
{
    TypeNode node(Kind::Record);
    node.m_members = std::move(members);
    return node;
}

TypeNode TypeNode::ref(uint32_t index)
{
    TypeNode node(Kind::Ref);
    node.m_value = index;
    return node;
}

TypeNode TypeNode::raw(std::vector<uint8_t> bytes)
{
    TypeNode node(Kind::Raw);
    node.m_raw = std::move(bytes);
    return node;
}

void TypeNode::write(ByteWriter& out) const
{
    switch (m_kind) {
    case Kind::Primitive:
        out.u8(0).u8(static_cast<uint8_t>(m_value));
        return;
    case Kind::Array:
        out.u8(1).u32(m_value);
        // Array: tag 1, the element count, then the single element type. array() always sets that
        // element, so front() has one to read.
        m_element.front().write(out);
        return;
    case Kind::Record:
        out.u8(3).u32(static_cast<uint32_t>(m_members.size()));
        for (auto& [name, type] : m_members) {
            out.zstring(name);
            type.write(out);
        }
        return;
    case Kind::Ref:
        // Ref: tag 255 followed by the index of a type already written earlier in the same DTDE
        // chunk.
        out.u8(255).u32(m_value);
        return;
    case Kind::Raw:
        out.bytes(m_raw);
        return;
    }
}

}
