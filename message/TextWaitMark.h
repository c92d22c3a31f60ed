#pragma once

#include "core/TimerTask.h"
#include "ui/Component.h"
#include "ui/ComponentHandle.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ruvo::image {
class Image;
}
namespace ruvo::io {
class InputStream;
class OutputStream;
}

namespace tyr {

class CodeReader;
class LayerManager;
class TextAreaLayerSelector;
class VyrReader;

// How a click-wait mark looks and where it goes; the click-wait and choice executors keep one each
// and save it as "TWMS".
struct TextWaitMarkSettings {
    struct Frame {
        int32_t imageId;
        int32_t duration; // ms
        bool operator==(const Frame&) const = default;
    };

    bool absolute { false }; // at (x, y) of the text rectangle instead of after the text
    int32_t x { 0 };
    int32_t y { 0 };
    // 0 the first visual line; 1 the last; 2 the last, or the next one when the mark does not fit
    // after its content; 3 after the last line; 4 the far end of the text rectangle.
    int32_t lineMode { 2 };
    // 0 just after the line's content; 1 the line's start; 2 its end; 3 centred.
    int32_t alignMode { 0 };
    int32_t offsetAcross { 0 };
    int32_t offsetAlong { 0 };
    std::vector<Frame> frames;
    bool allTextAreas { false };   // every message window
    bool currentTextArea { true }; // the selector's current window
    std::vector<int32_t> layerIds;
    bool useProgress { false };    // follow a progress source when one is given

    bool operator==(const TextWaitMarkSettings&) const = default;
};

// The placement operands of the wait-mark commands: the placement (0 at (x, y), 1 after the text;
// any other leaves the settings' placement as it is) and the values x, y, line mode, alignment,
// offset across and offset along.
struct TextWaitMarkPlacement {
    int32_t placement { -1 };
    int32_t values[6] { 0, 0, 2, 0, 0, 0 };

    // Value index 0 to 5; a line mode outside 0 to 4 or an alignment outside 0 to 3 keeps the
    // value before.
    void set(int index, int32_t value);
    // With placement 0 or 1, the placement and the values.
    void applyTo(TextWaitMarkSettings& settings) const;
};

// The operand blocks of the mark commands of the click wait and of the choices. Frames: tag 0 the
// duration of the frames after it (500 ms before any), tag 1 a frame's image; they replace the
// settings' frames. Placement: tag 0 the placement, tags 1 to 6 its values.
void readTextWaitMarkFrames(CodeReader& reader, TextWaitMarkSettings& settings);
void readTextWaitMarkPlacement(CodeReader& reader, TextWaitMarkSettings& settings);

// "TWMS" (no version): the flags, placement, frames with their images by resource name and the
// target selection. Reading throws ruvo::io::IOFormatException for a wrong tag, a short read or a
// resource name the scenario does not have. The reader may be null (only empty names then).
void writeTextWaitMarkSettings(ruvo::io::OutputStream& stream, const TextWaitMarkSettings& settings,
    const VyrReader* reader);
TextWaitMarkSettings readTextWaitMarkSettings(ruvo::io::InputStream& stream, VyrReader* reader);

// A progress from 0 to 10000 that a mark in progress mode shows as its frame.
class TextWaitMarkProgress {
public:
    virtual ~TextWaitMarkProgress() = default;
    virtual int32_t progress() = 0;
};

// The animated mark: a component cycling through image frames every 33 ms (time counted by runs,
// not by the clock), or in progress mode showing the frame of the source's progress. Its timer
// wakes only when the shown frame changes: one wake does all the 33 ms runs up to that change.
class TextWaitMark final : public ruvo::imagecompo::Component, public ruvo::core::TimerTask {
public:
    static constexpr uint32_t TickMs = 33;

    void clearFrames(size_t n);
    // The own rectangle grows to cover the image (a frame without image still takes its time).
    void addFrame(int32_t duration, std::shared_ptr<ruvo::image::Image> image);
    void setProgress(const std::shared_ptr<TextWaitMarkProgress>& progress);
    // Frame 0, no time elapsed.
    void restart();
    // Schedules the timer for the next change of the shown frame (nothing with one frame or none).
    void startAnimation();
    // 33 ms runs until the shown frame changes (1 in progress mode, which follows its source).
    uint32_t runsToNextChange() const;

    size_t frameCount() const { return m_frames.size(); }
    size_t frameIndex() const { return m_index; }

    void paintContent(ruvo::screen2d::Canvas& canvas) override;
    void run() override;
    // One 33 ms run.
    void onTimer();

private:
    struct Frame {
        std::shared_ptr<ruvo::image::Image> image;
        int32_t duration;
    };
    std::vector<Frame> m_frames;
    size_t m_index { 0 };
    int64_t m_elapsed { 0 };
    uint32_t m_runsPerWake { 1 };
    bool m_progressMode { false };
    std::weak_ptr<TextWaitMarkProgress> m_progress;
};

// Shows marks on the message windows the settings name and removes them again. No saved state:
// whoever shows marks shows them again after a load.
class TextWaitMarkManager {
public:
    // The image source gives a resource's image (null when it cannot load); not owned objects
    // must outlive the manager.
    using ImageSource = std::function<std::shared_ptr<ruvo::image::Image>(int32_t)>;
    TextWaitMarkManager(LayerManager& layers, TextAreaLayerSelector& selector, ImageSource images);
    ~TextWaitMarkManager();

    // Hides what is shown, then one mark per target window (all message windows, or the current
    // one and the listed ids, sorted and without repeats) placed by computeMarkPosition. Nothing is
    // shown, and the shown flag stays off, without frames.
    void show(const TextWaitMarkSettings& settings, const std::shared_ptr<TextWaitMarkProgress>& progress = nullptr);
    void hide();
    bool isShown() const { return m_shown; }
    const std::vector<ruvo::imagecompo::ComponentPtr<TextWaitMark>>& marks() const { return m_marks; }
    // The ids show would put marks on, before the windows are checked.
    std::vector<int32_t> targetIds(const TextWaitMarkSettings& settings) const;

private:
    LayerManager& m_layers;
    TextAreaLayerSelector& m_selector;
    ImageSource m_images;
    bool m_shown { false };
    std::vector<ruvo::imagecompo::ComponentPtr<TextWaitMark>> m_marks;
};

}
