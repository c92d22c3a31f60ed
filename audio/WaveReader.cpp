/*
 * Defines WaveReader's virtual destructor, so readers can be deleted through a base pointer.
 */
#include "audio/WaveReader.h"

namespace ruvo::dsound {

WaveReader::~WaveReader() = default;

}
