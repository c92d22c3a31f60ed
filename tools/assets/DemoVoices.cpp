// The demo's voices and chime, synthesised: a voice is a run of sung-through syllables, a
// pulse-like tone at a speaking pitch shaped by the resonances of Japanese vowels, so that it
// sounds like a soft murmur rather than a beep.

#include "tools/assets/DemoVoices.h"

#include "tests/support/audio/AudioWriters.h"
#include "tools/assembler/Assembler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace demo::assets {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr uint32_t Rate = 22050;

// The first two resonances of the five vowels, in Hz.
struct Vowel {
    double f1, f2;
};
constexpr Vowel Vowels[] = { { 800, 1300 }, { 300, 2300 }, { 330, 1500 }, { 500, 1900 }, { 500, 900 } };

// How strongly a harmonic at `frequency` passes a resonance at `centre`.
double resonance(double frequency, double centre, double width)
{
    double d = (frequency - centre) / width;
    return 1.0 / (1.0 + d * d);
}

// One line: `syllables` vowels (indexes into Vowels) at a pitch that rises and falls as a phrase.
std::vector<int16_t> line(const std::vector<int>& syllables, double pitch, double lift)
{
    const double syllable = 0.16;
    const double total = syllables.size() * syllable + 0.25;
    std::vector<double> mix(size_t(total * Rate), 0.0);
    double phase = 0;
    for (size_t i = 0; i < mix.size(); ++i) {
        double t = double(i) / Rate;
        size_t index = std::min(syllables.size() - 1, size_t(t / syllable));
        double within = t - index * syllable;
        // The phrase rises at its start and falls at its end.
        double progress = t / (syllables.size() * syllable);
        double f0 = pitch * (1.0 + lift * std::sin(Pi * std::min(1.0, progress)) - 0.12 * std::max(0.0, progress - 0.7));
        phase += f0 / Rate;
        // Each syllable swells and fades; the last one lingers.
        double length = index + 1 == syllables.size() ? syllable + 0.2 : syllable;
        double envelope = std::sin(Pi * std::clamp(within / length, 0.0, 1.0));
        envelope = std::pow(envelope, 0.6);
        // Blend the vowels at the syllable's edges.
        const Vowel& now = Vowels[syllables[index] % 5];
        const Vowel& next = Vowels[syllables[std::min(syllables.size() - 1, index + 1)] % 5];
        double blend = std::clamp((within - syllable * 0.75) / (syllable * 0.25), 0.0, 1.0);
        double f1 = now.f1 + (next.f1 - now.f1) * blend, f2 = now.f2 + (next.f2 - now.f2) * blend;
        double sample = 0;
        for (int h = 1; h * f0 < 4000; ++h) {
            double f = h * f0;
            double gain = (resonance(f, f1, 90) + 0.6 * resonance(f, f2, 140)) / h;
            sample += gain * std::sin(2 * Pi * h * phase);
        }
        mix[i] = sample * envelope;
    }
    double peak = 1e-9;
    for (double v : mix)
        peak = std::max(peak, std::fabs(v));
    std::vector<int16_t> samples(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        samples[i] = int16_t(std::lround(mix[i] / peak * 14000));
    return samples;
}

// A bell-like chime: two inharmonic partials that ring out.
std::vector<int16_t> chime()
{
    std::vector<int16_t> samples(size_t(1.2 * Rate));
    for (size_t i = 0; i < samples.size(); ++i) {
        double t = double(i) / Rate;
        double attack = std::min(1.0, t / 0.005);
        double v = attack * (std::exp(-t * 3.0) * std::sin(2 * Pi * 1318.5 * t) + 0.5 * std::exp(-t * 5.0) * std::sin(2 * Pi * 1975.5 * t)
                                + 0.3 * std::exp(-t * 8.0) * std::sin(2 * Pi * 3520.0 * t));
        samples[i] = int16_t(std::lround(v * 9000));
    }
    return samples;
}

tyr::testsupport::WarWriterEntry oggEntry(const std::vector<int16_t>& samples)
{
    tyr::testsupport::WarWriterEntry entry;
    entry.codec = 2; // Ogg Vorbis
    entry.payload = tyr::testsupport::encodeOggVorbis(samples, 1, Rate, 0.3f);
    return entry;
}

void writeWar(const std::filesystem::path& path, const std::vector<tyr::testsupport::WarWriterEntry>& entries)
{
    std::string war = tyr::testsupport::makeWar(entries);
    tyr::tools::writeFileReplacing(path, war.data(), war.size());
}

}

void writeVoices(const std::filesystem::path& out)
{
    // The garden's keeper: a light voice, one line per voiced page.
    const std::vector<std::vector<int>> lines = {
        { 0, 3, 0, 1, 4, 2, 3, 0 },
        { 0, 2, 0, 1, 3, 4, 1, 0, 2, 4 },
        { 4, 1, 0, 3, 2, 0, 4, 1 },
        { 2, 0, 1, 3, 4, 0, 2, 1, 0 },
    };
    std::vector<tyr::testsupport::WarWriterEntry> voices;
    double pitch = 250;
    for (const auto& syllables : lines) {
        voices.push_back(oggEntry(line(syllables, pitch, 0.18)));
        pitch += 8;
    }
    writeWar(out / "sound" / "voice.war", voices);
    writeWar(out / "sound" / "chime.war", { oggEntry(chime()) });
}

}
