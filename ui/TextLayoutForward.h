/*
 * Forward-declares the text layout's types, with layout internals under detail, so headers can
 * name them without their definitions.
 */
#pragma once

namespace ruvo::textlayout {

class Inline;
class Ruby;
struct RubyText;
struct LineMode;
struct TabSet;
struct AutoIndent;
struct LogicalLine;
class Document;
class CharClassTable;
class ClassPairTable;
class TextMeasurer;
struct GlyphMetrics;

namespace detail {
struct LayoutItem;
struct LayoutBoundary;
class LayoutedLogicalLine;
}

}
