#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace ruvo::platform {

// The glyph substitutions of an OpenType GSUB table's "vert" and "vrt2" features (single
// substitutions, also behind extension lookups): glyph id -> its vertical form, for every script
// and language. Malformed or truncated parts of the table are skipped; nothing outside
// [table, table + size) is read.
std::unordered_map<uint16_t, uint16_t> readVerticalForms(const uint8_t* table, size_t size);

}
