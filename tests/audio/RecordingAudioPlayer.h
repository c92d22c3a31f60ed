#pragma once

#include "audio/AudioPlayer.h"

#include <set>
#include <string>
#include <vector>

namespace tyr::test {

// An audio player that records every call as a line of text ("open loop=0", "volume 0 2500",
// "play 0 start", ...) and keeps a channel table of its own, with slot reuse like the real one.
// Resources are known by name: names in `looping` loop endlessly, names in `unopenable` do not
// open. A channel plays from play until stop, close or finish().
class RecordingAudioPlayer final : public AudioPlayer {
public:
    struct Channel {
        bool inUse { false };
        std::string name;
        bool playing { false };
        int32_t volume { 10000 };
        int32_t pan { 0 };
        int32_t pitch { 0 };
        int32_t position { 0 };
    };

    std::vector<std::string> calls;
    std::set<std::string> looping;
    std::set<std::string> unopenable;
    std::vector<Channel> channels;

    bool probe(const VyrReader& reader, const ResourceEntry* entry, bool* loopsForever) override;
    int open(const VyrReader& reader, const ResourceEntry* entry, bool* loopsForever) override;
    void close(int channel) override;
    void play(int channel, bool fromStart, bool* loopsForever) override;
    void stop(int channel) override;
    void setVolume(int channel, int32_t volume) override;
    void setPan(int channel, int32_t pan) override;
    void setPitch(int channel, int32_t pitch) override;
    bool isPlaying(int channel) override;
    void setPosition(int channel, int32_t frame) override;
    int32_t getPosition(int channel) override;
    int32_t getLength(int channel) override;
    int32_t getSampleRate(int channel) override;
    void fadeVolume(int channel, int32_t target, int32_t milliseconds) override;

    // The sound of the channel ends by itself.
    void finish(int channel);
    // The open channel or null.
    Channel* channel(int index);
    // Takes the recorded calls.
    std::vector<std::string> take();
};

}
