/*
 * Runs the scenario's audio commands and registers the matching natives; both forward to the
 * shared AudioManager and to the sounds it finds by id. Each command reads its tagged operand
 * block first and then acts, and every command except the wait completes within its handler. The
 * wait for a sound's end sets m_waiting, m_waitId and m_skippable, then polls the sound through
 * run on a repeating schedule until it stops or the wait is skipped or aborted. saveState and
 * restoreState carry that wait across a saved game. The natives take int32 arguments in a fixed
 * order and call the same manager operations as the commands.
 */
#include "audio/AudioCmdExecutor.h"

#include "audio/AudioManager.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "layers/LayerNatives.h"
#include "scenario/CodeReader.h"
#include "scenario/Decoder.h"
#include "scenario/ExecSpeed.h"
#include "scenario/NativeArguments.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/OperandTable.h"
#include "scenario/VariableManager.h"

#include <optional>
#include <utility>
#include <vector>

namespace tyr {

namespace {

// The ids of a command's id tags and ranges, at most MaxListedIds of them.
class IdList {
public:
    // Ids beyond MaxListedIds are dropped silently, whether single or from a range.
    void add(int32_t id)
    {
        if (m_ids.size() < AudioCmdExecutor::MaxListedIds)
            m_ids.push_back(id);
    }
    // A second first before a last replaces the pending one.
    void rangeFirst(int32_t first)
    {
        m_first = first;
        m_hasFirst = true;
    }
    void rangeLast(int32_t last)
    {
        // A last with no first pending is ignored.
        if (!m_hasFirst)
            return;
        // Example: first 3 and then last 5 add 3, 4 and 5, while a last below its first adds
        // nothing. The counter is 64-bit so that a range ending at the largest int32 still stops.
        for (int64_t id = m_first; id <= last && m_ids.size() < AudioCmdExecutor::MaxListedIds; ++id)
            m_ids.push_back(static_cast<int32_t>(id));
        m_hasFirst = false;
    }
    const std::vector<int32_t>& ids() const { return m_ids; }

    // The rows of the ids (tag one), range firsts and range lasts.
    Operand idOperand(uint8_t tag) { return Operand::onInt(tag, [this](int32_t id) { add(id); }); }
    Operand firstOperand(uint8_t tag) { return Operand::onInt(tag, [this](int32_t id) { rangeFirst(id); }); }
    Operand lastOperand(uint8_t tag) { return Operand::onInt(tag, [this](int32_t id) { rangeLast(id); }); }

private:
    std::vector<int32_t> m_ids;
    // A range's first id, waiting for its last.
    int32_t m_first { 0 };
    bool m_hasFirst { false };
};

// The operands of 0x80 (play) and 0x82 (create): tag 0 id, 1 audio class, 2 resource, 3 remove when
// stopped (play only), 4 volume, 5 pan, 6 pitch.
struct SoundOperands {
    int32_t id { 0 };
    int32_t audioClass { 0 };
    // A resource of -1, the default when tag 2 is absent, means no sound is created.
    int32_t resource { -1 };
    // Play removes the sound when it stops unless the operand says otherwise; create ignores this
    // field.
    bool removeWhenStopped { true };
    // Volume is 10000 when its tag is absent.
    int32_t volume { 10000 };
    int32_t pan { 0 };
    int32_t pitch { 0 };

    void read(CodeReader& r)
    {
        readOperandBlock(r, {
            { 0, id },
            { 1, audioClass },
            { 2, resource },
            { 3, removeWhenStopped },
            { 4, volume },
            { 5, pan },
            { 6, pitch },
        });
    }
    // No removal flag is passed here; that flag only matters when the sound is played.
    void create(AudioManager& manager) const { manager.createSound(id, audioClass, resource, volume, pan, pitch); }
};

}

AudioCmdExecutor::AudioCmdExecutor(std::shared_ptr<AudioManager> manager, std::shared_ptr<ExecSpeed> execSpeed)
    : m_manager(std::move(manager))
    , m_execSpeed(std::move(execSpeed))
{
}

AudioCmdExecutor::~AudioCmdExecutor() = default;

const CodeCmdTableRow<AudioCmdExecutor>* AudioCmdExecutor::commandTable()
{
    static const CodeCmdTableRow<AudioCmdExecutor> rows[] = {
        { Play, 0, &AudioCmdExecutor::play },
        { StopOrRemove, 0, &AudioCmdExecutor::stopOrRemove },
        { Create, 0, &AudioCmdExecutor::create },
        { Remove, 0, &AudioCmdExecutor::remove },
        { PlayExisting, 0, &AudioCmdExecutor::playExisting },
        { StopSeveral, 0, &AudioCmdExecutor::stopSeveral },
        { WaitForEnd, 0, &AudioCmdExecutor::waitForEnd },
        { SetParameters, 0, &AudioCmdExecutor::setParameters },
        { FadeVolume, 0, &AudioCmdExecutor::fade },
        { Query, 0, &AudioCmdExecutor::query },
        { 0, 0, nullptr },
    };
    return rows;
}

void AudioCmdExecutor::play()
{
    SoundOperands sound;
    sound.read(*reader());
    // Without a resource, play neither creates nor plays anything but still completes.
    if (sound.resource != -1) {
        sound.create(*m_manager);
        // The sound is looked up after creation; if the manager created none, nothing plays.
        if (Sound* created = m_manager->findSound(sound.id))
            created->playChannel(true, sound.removeWhenStopped);
    }
    finishCommand();
}

void AudioCmdExecutor::stopOrRemove()
{
    int32_t id = 0, fadeMs = 0;
    readOperandBlock(*reader(), { { 0, id }, { 1, fadeMs } });
    // A fade time of 0 removes the sound at once; any other value stops it with that fade.
    if (fadeMs != 0)
        m_manager->stopSound(id, fadeMs);
    else
        m_manager->removeSound(id);
    finishCommand();
}

void AudioCmdExecutor::create()
{
    SoundOperands sound;
    sound.read(*reader());
    if (sound.resource != -1)
        sound.create(*m_manager);
    finishCommand();
}

void AudioCmdExecutor::remove()
{
    // A range's first id, waiting for its last.
    std::optional<int32_t> first;
    AudioManager& manager = *m_manager;
    // Tag 0 removes one id as soon as it is read, while tags 1 and 2 form a range passed whole to
    // removeSoundRange. A last with no first pending does nothing.
    readOperandBlock(*reader(), {
        Operand::onInt(0, [&manager](int32_t id) { manager.removeSound(id); }),
        { 1, first },
        Operand::onInt(2, [&manager, &first](int32_t last) {
            if (first)
                manager.removeSoundRange(*first, last);
            first.reset();
        }),
    });
    finishCommand();
}

void AudioCmdExecutor::playExisting()
{
    IdList list;
    // Defaults: sounds are kept after they stop, and play starts from the beginning.
    bool removeWhenStopped = false;
    bool fromStart = true;
    readOperandBlock(*reader(), {
        list.idOperand(0),
        { 1, removeWhenStopped },
        list.firstOperand(2),
        list.lastOperand(3),
        { 4, fromStart },
    });
    // Ids with no sound are skipped.
    for (int32_t id : list.ids())
        if (Sound* sound = m_manager->findSound(id))
            sound->playChannel(fromStart, removeWhenStopped);
    finishCommand();
}

void AudioCmdExecutor::stopSeveral()
{
    IdList list;
    int32_t fadeMs = 0;
    readOperandBlock(*reader(), { list.idOperand(0), { 1, fadeMs }, list.firstOperand(2), list.lastOperand(3) });
    // stopSound is called for every listed id, whether a sound exists or not.
    for (int32_t id : list.ids())
        m_manager->stopSound(id, fadeMs);
    finishCommand();
}

void AudioCmdExecutor::waitForEnd()
{
    std::optional<int32_t> id;
    bool skippable = true;
    readOperandBlock(*reader(), { { 0, id }, { 1, skippable } });
    // The command completes at once when no id was given, when a skippable wait meets fast
    // forward, or when the sound is missing or not playing. Otherwise it stays open until endWait.
    if (!id || (skippable && m_execSpeed && m_execSpeed->isFastForward()) || !startWait(*id, skippable))
        finishCommand();
}

bool AudioCmdExecutor::startWait(int32_t id, bool skippable)
{
    Sound* sound = m_manager->findSound(id);
    if (!sound || !sound->isChannelPlaying())
        return false;
    // The wait state is set before scheduling, because run checks m_waiting on each poll.
    m_waiting = true;
    m_waitId = id;
    m_skippable = skippable;
    // Polls every PollPeriodMs, the first time after one period.
    scheduleRepeatAfter(this, PollPeriodMs, PollPeriodMs, 0);
    return true;
}

void AudioCmdExecutor::endWait()
{
    m_waiting = false;
    // cancel stops the repeating poll before the command is finished.
    cancel();
    finishCommand();
}

void AudioCmdExecutor::run()
{
    // A poll that arrives with no wait pending only stops the schedule.
    if (!m_waiting) {
        cancel();
        return;
    }
    // The poll is work of the waiting 0x116 command: what it throws fails the command instead of
    // leaving the wait polling on.
    runCommandWork([this] {
        Sound* sound = m_manager->findSound(m_waitId);
        if (!sound || !sound->isChannelPlaying())
            endWait();
    });
}

void AudioCmdExecutor::finishNow()
{
    // Only a skippable wait ends early here; abort ends any wait.
    if (m_waiting && m_skippable)
        endWait();
}

void AudioCmdExecutor::abort()
{
    if (m_waiting)
        endWait();
}

void AudioCmdExecutor::saveState(ruvo::io::OutputStream& stream)
{
    // Saved as the wait id (four bytes) followed by the skippable flag (one byte); restoreState
    // reads them in that order.
    ruvo::io::writeUInt32(stream, static_cast<uint32_t>(m_waitId));
    stream.writeByte(m_skippable ? 1 : 0);
}

void AudioCmdExecutor::restoreState(ruvo::io::InputStream& stream, int, CodeReader* reader, Decoder* decoder, bool paused)
{
    const int32_t id = static_cast<int32_t>(ruvo::io::readUInt32(stream));
    const bool skippable = ruvo::io::readByte(stream) != 0;
    // The command is begun again first, so that both finishCommand and the restarted wait belong
    // to it.
    begin(reader, decoder);
    // If the sound no longer plays after the restore, the command ends at once.
    if (!startWait(id, skippable)) {
        finishCommand();
        return;
    }
    // A wait saved while paused resumes paused.
    if (paused)
        pause();
}

void AudioCmdExecutor::setParameters()
{
    int32_t id = 0;
    std::vector<std::pair<int32_t, int32_t>> pairs;
    std::vector<bool> conditions;
    readOperandBlock(*reader(), {
        { 0, id },
        // Parameters 0 to 2 by tags 1 to 3, and 0 to 7 by tags 16 to 23.
        Operand::onInt(1, 3, [&pairs](uint8_t tag, int32_t value) { pairs.emplace_back(tag - 1, value); }),
        Operand::onInt(16, 8, [&pairs](uint8_t tag, int32_t value) { pairs.emplace_back(tag - 16, value); }),
        Operand::onBool(4, [&conditions](bool apply) { conditions.push_back(apply); }),
    });
    // Pairs and conditions are matched by position in read order. Example: tag 1 = 5, tag 17 = 3,
    // tag 4 = false, tag 4 = true give pairs (0, 5) and (1, 3) with conditions false and true, so
    // only parameter 1 becomes 3. Pairs past the last condition always apply.
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (i < conditions.size() && !conditions[i])
            continue;
        m_manager->setSoundParameter(id, pairs[i].first, pairs[i].second);
    }
    finishCommand();
}

void AudioCmdExecutor::fade()
{
    int32_t id = 0, volume = 10000, fadeMs = 0;
    readOperandBlock(*reader(), { { 0, id }, { 1, volume }, { 2, fadeMs } });
    // A missing sound makes the fade do nothing.
    if (Sound* sound = m_manager->findSound(id))
        sound->setVolume(volume, fadeMs);
    finishCommand();
}

void AudioCmdExecutor::query()
{
    std::optional<int32_t> id;
    VariableRef exists;
    std::vector<std::pair<int32_t, VariableRef>> targets;
    readOperandBlock(*reader(), {
        { 0, id },
        { 1, exists },
        Operand::onReference(16, 8, [&targets](uint8_t tag, VariableRef variable) {
            targets.emplace_back(tag - 16, variable);
        }),
    });
    // Without an id no variable is written, and each given variable is set only when it is
    // non-null.
    if (id) {
        if (!exists.isNull())
            setVariableBool(exists, m_manager->findSound(*id) != nullptr);
        for (const auto& [parameter, variable] : targets)
            if (!variable.isNull())
                setVariableInt(variable, m_manager->getSoundParameter(*id, parameter));
    }
    finishCommand();
}

// --- Natives ------------------------------------------------------------------------------------

const std::array<NativeFunctionId, 9>& audioNativeIds()
{
    // Nine fixed ids, one per native; the array order is the order in which initAudioFunctions
    // registers them.
    static const uint8_t create[8] = { 0xA8, 0x3A, 0xEF, 0xDF, 0xB9, 0x76, 0x64, 0xE7 };
    static const uint8_t remove[8] = { 0x8C, 0x88, 0x78, 0x32, 0xBA, 0x3E, 0x6C, 0x70 };
    static const uint8_t removeRange[8] = { 0xAD, 0x51, 0x6C, 0xFD, 0x82, 0x46, 0x4E, 0x94 };
    static const uint8_t play[8] = { 0xA3, 0x36, 0x5F, 0xBF, 0x30, 0xAB, 0x14, 0x25 };
    static const uint8_t stop[8] = { 0xB6, 0x14, 0xCA, 0xBD, 0xBD, 0x77, 0xD4, 0x68 };
    static const uint8_t fade[8] = { 0xAF, 0x0D, 0x7F, 0x72, 0xEB, 0xEF, 0x98, 0xAA };
    static const uint8_t setParameter[8] = { 0xBB, 0xFC, 0xCA, 0x21, 0x3E, 0x5F, 0x89, 0x6C };
    static const uint8_t getParameter[8] = { 0x96, 0x01, 0x14, 0x92, 0xF2, 0xFF, 0xE5, 0xED };
    static const uint8_t exists[8] = { 0x82, 0x99, 0x4A, 0xFE, 0x5D, 0x91, 0x1D, 0xC0 };
    static const std::array<NativeFunctionId, 9> ids = {
        NativeFunctionId::fromParts(0x0A964269, 0xA2FC, 0x499E, create),
        NativeFunctionId::fromParts(0x3811F741, 0xB87F, 0x4D1E, remove),
        NativeFunctionId::fromParts(0x233031DF, 0x31E6, 0x4AEF, removeRange),
        NativeFunctionId::fromParts(0x0B1D4E9B, 0xA45C, 0x4AC3, play),
        NativeFunctionId::fromParts(0xFDCF6871, 0x457F, 0x4175, stop),
        NativeFunctionId::fromParts(0x5E443CC5, 0xC93F, 0x4D4F, fade),
        NativeFunctionId::fromParts(0xA82BFF66, 0x2B1B, 0x4FDA, setParameter),
        NativeFunctionId::fromParts(0x00CA9A09, 0x4BF0, 0x4E79, getParameter),
        NativeFunctionId::fromParts(0xAF164862, 0xDE7A, 0x486B, exists),
    };
    return ids;
}

namespace {

// The int32 arguments of a native, every one checked before any is used.
template<size_t N>
std::array<int32_t, N> intArguments(const NativeArgumentsNoResult& args)
{
    // Arguments are read in index order into a zero-filled array.
    std::array<int32_t, N> values {};
    for (size_t i = 0; i < N; ++i)
        values[i] = args.int32At(static_cast<uint32_t>(i));
    return values;
}

// The same read, for natives that return a result; their argument object also sets that result.
template<size_t N>
std::array<int32_t, N> intArguments(const NativeArguments& args)
{
    std::array<int32_t, N> values {};
    for (size_t i = 0; i < N; ++i)
        values[i] = args.int32At(static_cast<uint32_t>(i));
    return values;
}

}

void initAudioFunctions(NativeFunctionManager& natives, std::shared_ptr<AudioManager> manager)
{
    const auto& ids = audioNativeIds();
    // Arguments are id, audio class, resource, volume, pan and pitch, in the order createSound
    // takes them.
    natives.registerFunction(ids[0], [manager](ketvm::ExecutionContext& context) {
        auto a = intArguments<6>(NativeArgumentsNoResult(context, 6));
        manager->createSound(a[0], a[1], a[2], a[3], a[4], a[5]);
    });
    natives.registerFunction(ids[1], [manager](ketvm::ExecutionContext& context) {
        auto a = intArguments<1>(NativeArgumentsNoResult(context, 1));
        manager->removeSound(a[0]);
    });
    natives.registerFunction(ids[2], [manager](ketvm::ExecutionContext& context) {
        auto a = intArguments<2>(NativeArgumentsNoResult(context, 2));
        manager->removeSoundRange(a[0], a[1]);
    });
    // Arguments are id, from start and remove when stopped; any nonzero value counts as true.
    natives.registerFunction(ids[3], [manager](ketvm::ExecutionContext& context) {
        auto a = intArguments<3>(NativeArgumentsNoResult(context, 3));
        if (Sound* sound = manager->findSound(a[0]))
            sound->playChannel(a[1] != 0, a[2] != 0);
    });
    // Arguments are id and fade time, passed to stopSound even for ids with no sound.
    natives.registerFunction(ids[4], [manager](ketvm::ExecutionContext& context) {
        auto a = intArguments<2>(NativeArgumentsNoResult(context, 2));
        manager->stopSound(a[0], a[1]);
    });
    natives.registerFunction(ids[5], [manager](ketvm::ExecutionContext& context) {
        auto a = intArguments<3>(NativeArgumentsNoResult(context, 3));
        if (Sound* sound = manager->findSound(a[0]))
            sound->setVolume(a[1], a[2]);
    });
    // Arguments are id, parameter and value.
    natives.registerFunction(ids[6], [manager](ketvm::ExecutionContext& context) {
        auto a = intArguments<3>(NativeArgumentsNoResult(context, 3));
        manager->setSoundParameter(a[0], a[1], a[2]);
    });
    // Returns the given parameter of the id as an int32.
    natives.registerFunction(ids[7], [manager](ketvm::ExecutionContext& context) {
        NativeArguments args(context, 2);
        auto a = intArguments<2>(args);
        args.setInt32(manager->getSoundParameter(a[0], a[1]));
    });
    // Returns 1 when a sound with the id exists, else 0.
    natives.registerFunction(ids[8], [manager](ketvm::ExecutionContext& context) {
        NativeArguments args(context, 1);
        auto a = intArguments<1>(args);
        args.setInt32(manager->findSound(a[0]) ? 1 : 0);
    });
}

}
