#pragma once

#include <cstdint>
#include <string>

namespace ruvo::qiv {

// Turns the image names of a style sheet into image ids (-1 = no image). The application supplies it.
class StringImageIdTranslator {
public:
    virtual ~StringImageIdTranslator() = default;
    virtual int32_t translate(const std::string& name) = 0;
};

}
