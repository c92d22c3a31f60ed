#pragma once

namespace ruvo::textlayout {

// How the visual lines of a paragraph are indented, aligned and spaced.
struct LineMode {
    enum Align { JustifyButLast = 0, Start = 1, End = 2, Centre = 3, JustifyAll = 4 };

    int firstIndent { 0 };      // indent of the first visual line
    int indent { 0 };           // indent of the following visual lines
    int endIndent { 0 };        // space kept free at the line end
    int align { JustifyButLast };
    int spaceAbove { 0 };       // added above every visual line
    int spaceBelow { 0 };       // added below every visual line
    int lineSpacing { 0 };      // gap between two visual lines of the paragraph
    int paragraphSpacing { 0 }; // gap after the paragraph (not after the last one)
};

}
