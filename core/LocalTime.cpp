/*
 * Converts seconds since 1970 to local calendar fields with localtime_r.
 */
#include "core/LocalTime.h"

#include <ctime>

namespace ruvo::util {

LocalTime toLocalTime(int64_t secondsSince1970)
{
    time_t seconds = time_t(secondsSince1970);
    struct tm fields {};
    // A value that does not fit time_t, or a failed conversion, gives the default fields with
    // weekday -1.
    if (int64_t(seconds) != secondsSince1970 || !localtime_r(&seconds, &fields))
        return {};
    return LocalTime {
        .year = fields.tm_year + 1900,
        .month = fields.tm_mon + 1,
        .day = fields.tm_mday,
        .hour = fields.tm_hour,
        .minute = fields.tm_min,
        .second = fields.tm_sec,
        .weekday = fields.tm_wday,
    };
}

}
