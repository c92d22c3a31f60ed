#pragma once

namespace ruvo {

// Marks a literal as a message id of the built-in catalog where it is written down but translated
// later, through a table, a constant or a helper (ruvo::core::translate takes the id then). It
// returns the literal unchanged; the catalog check extracts every marked literal (and every literal
// handed to translate or translateWide directly) and fails when one has no translation.
template<typename Char>
constexpr const Char* messageId(const Char* id)
{
    return id;
}

}
