#pragma once

namespace tyr {

class VyrReader;

// Told when the scenario file has been read again. A listener appends itself to the reader's list
// in its own constructor (VyrReader::addListener); there is no removal, so a listener lives as
// long as reloads of the reader can happen.
class VyrReaderEventListener {
public:
    virtual ~VyrReaderEventListener() = default;

    // Called by VyrReader::load after a successful read, in registration order.
    virtual void loaded(VyrReader& reader) = 0;
};

}
