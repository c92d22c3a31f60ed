#pragma once

#include <vector>

namespace ruvo::textlayout {

// Tab-stop positions along the line, in the order they are searched.
struct TabSet {
    std::vector<int> stops;
};

}
