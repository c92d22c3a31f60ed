/*
 * Returns one stored colour byte, chosen by selector 32, 40, 48 or 56, and 0 for any other
 * selector.
 */
#include "image/Color.h"

namespace ruvo::image {

uint8_t extractChannel(const uint8_t* colorBytes, int32_t selector)
{
    switch (selector) {
    case 32:
        return colorBytes[0];
    case 40:
        return colorBytes[1];
    case 48:
        return colorBytes[2];
    case 56:
        return colorBytes[3];
    default:
        return 0;
    }
}

}
