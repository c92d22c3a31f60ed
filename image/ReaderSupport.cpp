/*
 * Maps the exception in flight to a short load-failure message.
 */
#include "image/ReaderSupport.h"

#include "core/IOException.h"

#include <exception>
#include <new>

namespace ruvo::image {

std::string currentLoadFailure()
{
    try {
        // Rethrows the active exception so the handlers below sort it by type.
        throw;
    } catch (const io::IOException& e) {
        return e.message().empty() ? "read error" : e.message();
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& e) {
        return e.what();
    }
}

}
