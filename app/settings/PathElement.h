#pragma once

#include <string>
#include <string_view>
#include <vector>

// Names from scenarios and settings (manufacturer, application, category, the user name) become
// folder names. These helpers keep each one a single harmless path element.
namespace ruvo::util {

// The name as one path element that stays inside its folder: "%", "/", "\", ":" and control
// characters become "%XX" (two hex digits), and so does a leading "." (so "." and ".." never
// appear, nor hidden names). Empty for an empty name.
std::u16string escapePathElement(std::u16string_view name);

// The elements of a key path split at "\", empty elements dropped (not escaped).
std::vector<std::u16string> splitKeyPath(std::u16string_view path);

}
