#pragma once

namespace ruvo::io {
class InputStream;
class OutputStream;
}

namespace tyr {

// An object whose state goes into a saved game or into the system context file. Each holder writes
// its own framing and reads back exactly what it wrote; holders are read in the order written.
class ContextHolder {
public:
    virtual ~ContextHolder() = default;

    // Puts the held state into its new-game form (also used before loading and after a failed load).
    virtual bool reset() = 0;
    virtual void save(ruvo::io::OutputStream& stream) = 0;
    // Reads what save() wrote; false or ruvo::io::IOFormatException on bad data.
    virtual bool load(ruvo::io::InputStream& stream) = 0;
    // Called on every holder after all holders of the context have loaded; false fails the load.
    virtual bool postLoad() { return true; }
};

}
