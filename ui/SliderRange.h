#pragma once

#include <cstdint>

namespace ruvo::qiv {

// The value model of a slider or scroll track: an integer value kept in [minimum, maximum − extent],
// the step sizes, and the integer mappings between values, track positions and animation speeds.
// Every division truncates toward zero; products are formed in 64 bits so that no range overflows.
struct SliderRange {
    int32_t value { 0 };
    int32_t minimum { 0 };
    int32_t maximum { 100 };
    int32_t extent { 0 };
    int32_t unitIncrement { 1 };
    int32_t blockIncrement { 1 };

    // Repairs the range (maximum below minimum is raised to it, an extent wider than the range is
    // narrowed to it) and stores both repairs.
    void repair();
    // v limited to [minimum, maximum − extent] after repair.
    int32_t clamp(int32_t v);
    // Repairs, clamps v and stores it; false when the value stays.
    bool setValue(int32_t v);

    // The track position of the value between start and end; 0 when the track or the range is empty.
    int32_t valueToPosition(int32_t start, int32_t end) const;
    // The value at track position p, rounded by half a value step; false (out untouched) when the
    // track or the range is empty.
    bool valueFromPosition(int32_t p, int32_t start, int32_t end, int32_t& out) const;
};

// The smooth value change: T = 90 ms for a distance below (block + unit) / 2, else 180 ms; the
// speed in value units per second is distance × 1000 / T.
int32_t sliderAnimationSpeed(int32_t distance, int32_t unitIncrement, int32_t blockIncrement);
// How far one step of ms milliseconds moves at that speed.
int32_t sliderAnimationStepLength(int32_t speed, int32_t ms);

}
