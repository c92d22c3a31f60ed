/*
 * Stands in for the real audio player in tests: each call is appended to `calls` as a line of
 * text, and a small channel table tracks what each open channel would be doing. open hands out
 * slot numbers, which the other calls use to find a channel through channel(). That helper ignores
 * numbers that are out of range or closed, so calls on bad channels are still recorded but change
 * nothing. Tests read or clear the log with take(), and finish() ends a sound without logging
 * anything.
 */
#include "tests/audio/RecordingAudioPlayer.h"

#include "scenario/ResourceEntry.h"

#include <utility>

namespace tyr::test {

RecordingAudioPlayer::Channel* RecordingAudioPlayer::channel(int index)
{
    // The negative check comes first so the cast to size_t never turns -1 into a huge index.
    if (index < 0 || static_cast<size_t>(index) >= channels.size() || !channels[index].inUse)
        return nullptr;
    return &channels[index];
}

std::vector<std::string> RecordingAudioPlayer::take()
{
    // Swaps in an empty list, so each call returns only what was logged since the last take.
    return std::exchange(calls, {});
}

bool RecordingAudioPlayer::probe(const VyrReader&, const ResourceEntry* entry, bool* loopsForever)
{
    // The probe is logged even for a null entry, which shows as "-".
    calls.push_back("probe " + (entry ? entry->name : std::string("-")));
    if (!entry || unopenable.count(entry->name))
        return false;
    if (loopsForever)
        *loopsForever = looping.count(entry->name) != 0;
    return true;
}

int RecordingAudioPlayer::open(const VyrReader&, const ResourceEntry* entry, bool* loopsForever)
{
    if (!entry || unopenable.count(entry->name)) {
        calls.push_back("open " + (entry ? entry->name : std::string("-")) + "=-1");
        return -1;
    }
    size_t index = 0;
    // Searches for the lowest free slot, so after channels 0 and 1 open and 0 closes, the next
    // open gets 0 again.
    while (index < channels.size() && channels[index].inUse)
        ++index;
    if (index == channels.size())
        channels.emplace_back();
    // A reused slot is reset to defaults, so it starts at volume 10000 and position 0, not with
    // the old sound's values.
    channels[index] = Channel {};
    channels[index].inUse = true;
    channels[index].name = entry->name;
    if (loopsForever)
        *loopsForever = looping.count(entry->name) != 0;
    calls.push_back("open " + entry->name + "=" + std::to_string(index));
    return static_cast<int>(index);
}

void RecordingAudioPlayer::close(int index)
{
    calls.push_back("close " + std::to_string(index));
    if (Channel* c = channel(index))
        c->inUse = false;
}

void RecordingAudioPlayer::play(int index, bool fromStart, bool* loopsForever)
{
    calls.push_back("play " + std::to_string(index) + (fromStart ? " start" : " on"));
    if (Channel* c = channel(index)) {
        c->playing = true;
        // A play that is not from the start keeps the position, which is how resuming is shown.
        if (fromStart)
            c->position = 0;
        if (loopsForever)
            *loopsForever = looping.count(c->name) != 0;
    }
}

void RecordingAudioPlayer::stop(int index)
{
    calls.push_back("stop " + std::to_string(index));
    if (Channel* c = channel(index))
        c->playing = false;
}

void RecordingAudioPlayer::setVolume(int index, int32_t volume)
{
    calls.push_back("volume " + std::to_string(index) + " " + std::to_string(volume));
    if (Channel* c = channel(index))
        c->volume = volume;
}

void RecordingAudioPlayer::setPan(int index, int32_t pan)
{
    calls.push_back("pan " + std::to_string(index) + " " + std::to_string(pan));
    if (Channel* c = channel(index))
        c->pan = pan;
}

void RecordingAudioPlayer::setPitch(int index, int32_t pitch)
{
    calls.push_back("pitch " + std::to_string(index) + " " + std::to_string(pitch));
    if (Channel* c = channel(index))
        c->pitch = pitch;
}

bool RecordingAudioPlayer::isPlaying(int index)
{
    Channel* c = channel(index);
    return c && c->playing;
}

void RecordingAudioPlayer::setPosition(int index, int32_t frame)
{
    calls.push_back("position " + std::to_string(index) + " " + std::to_string(frame));
    if (Channel* c = channel(index))
        c->position = frame;
}

int32_t RecordingAudioPlayer::getPosition(int index)
{
    Channel* c = channel(index);
    return c ? c->position : -1;
}

int32_t RecordingAudioPlayer::getLength(int index)
{
    // Every open channel reports 44100 frames at 22050 Hz, so the length is always two seconds.
    return channel(index) ? 44100 : -1;
}

int32_t RecordingAudioPlayer::getSampleRate(int index)
{
    return channel(index) ? 22050 : -1;
}

void RecordingAudioPlayer::fadeVolume(int index, int32_t target, int32_t milliseconds)
{
    calls.push_back("fade " + std::to_string(index) + " " + std::to_string(target) + " " + std::to_string(milliseconds));
    // The target is applied at once; the fade duration only appears in the log.
    if (Channel* c = channel(index))
        c->volume = target;
}

void RecordingAudioPlayer::finish(int index)
{
    // Nothing is logged, so a sound ending by itself does not show up among the player's calls.
    if (Channel* c = channel(index))
        c->playing = false;
}

}
