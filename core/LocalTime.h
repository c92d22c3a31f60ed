#pragma once

#include <cstdint>

namespace ruvo::util {

// Calendar fields of a local time. All zero with weekday -1 when the conversion failed.
struct LocalTime {
    int year { 0 }; // four digits
    int month { 0 }; // 1..12
    int day { 0 };
    int hour { 0 };
    int minute { 0 };
    int second { 0 };
    int weekday { -1 }; // 0 = Sunday

    bool isValid() const { return weekday >= 0; }
    bool operator==(const LocalTime&) const = default;
};

// Seconds since 1970 to local calendar fields.
LocalTime toLocalTime(int64_t secondsSince1970);

}
