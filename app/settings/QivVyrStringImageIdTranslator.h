#pragma once

#include "ui/StringImageIdTranslator.h"

namespace tyr {

class VyrReader;

// Turns the image names of a style sheet into the scenario's resource indices.
class QivVyrStringImageIdTranslator : public ruvo::qiv::StringImageIdTranslator {
public:
    // reader may be null: every name then gives -1.
    explicit QivVyrStringImageIdTranslator(const VyrReader* reader) : m_reader(reader) {}

    // The index of the first resource with that name; -1 for an empty or unknown name.
    int32_t translate(const std::string& name) override;

private:
    const VyrReader* m_reader;
};

}
