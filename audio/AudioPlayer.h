#pragma once

#include <cstdint>

namespace tyr {

class VyrReader;
struct ResourceEntry;

// The back end of the audio manager: turns a scenario audio resource into a numbered channel and
// plays, stops, positions and shapes it. Volumes are linear, 0..10000 (full level); pan runs from
// -10000 (left) to 10000 (right); pitch is in 1/12000 octave; positions and lengths are frames.
// A channel index that is negative, past the table or closed addresses nothing: the call does
// nothing and queries answer their "none" value. Main thread only.
class AudioPlayer {
public:
    virtual ~AudioPlayer();

    // Whether a reader opens for the resource; `loopsForever` (when given) receives whether the
    // resource loops endlessly. The reader is released at once.
    virtual bool probe(const VyrReader& reader, const ResourceEntry* entry, bool* loopsForever) = 0;
    // A channel for the resource, or -1 when no reader opens. A channel opens even when no device
    // buffer can be made (it then answers length and rate and ignores the rest).
    virtual int open(const VyrReader& reader, const ResourceEntry* entry, bool* loopsForever) = 0;
    // Frees the channel's buffer; the slot is reused by the next open.
    virtual void close(int channel) = 0;
    // From the start, or on from the current position; `loopsForever` receives the channel's flag.
    virtual void play(int channel, bool fromStart, bool* loopsForever) = 0;
    // Stops, keeping the position; a running fade jumps to its end first.
    virtual void stop(int channel) = 0;
    virtual void setVolume(int channel, int32_t volume) = 0;
    virtual void setPan(int channel, int32_t pan) = 0;
    virtual void setPitch(int channel, int32_t pitch) = 0;
    virtual bool isPlaying(int channel) = 0;
    virtual void setPosition(int channel, int32_t frame) = 0;
    // -1 without buffer.
    virtual int32_t getPosition(int channel) = 0;
    // -1 without channel.
    virtual int32_t getLength(int channel) = 0;
    virtual int32_t getSampleRate(int channel) = 0;
    // Moves the volume linearly to the target over the time; 0 ms or less sets it at once.
    virtual void fadeVolume(int channel, int32_t target, int32_t milliseconds) = 0;
};

}
