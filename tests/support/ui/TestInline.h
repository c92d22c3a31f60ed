#pragma once

#include "ui/Inline.h"

namespace ruvo::textlayout::test {

// An inline that counts its placements, so tests can check that each is placed exactly once.
class TestInline final : public Inline {
public:
    void place(int x, int baselineY, int visualLine) override;

    int placeCount { 0 };
};

}
