#pragma once

#include "scenario/ContextHolder.h"
#include "scenario/Forward.h"
#include "scenario/Object.h"
#include "scenario/VariableRef.h"
#include "scenario/VyrReaderEventListener.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tyr {

// One frame of the auto-variable stack: the object holding the local variables of a running
// script section, under an id by which the section finds its frame again.
struct AutoVariableFrame {
    uint64_t id { 0 };
    ketvm::ObjectRef object;
};

// Owns the scenario's script variables: the game-variable object (saved with every game as
// "VarG"), the system-variable object (saved in the system context file as "VarS") and the stack
// of auto-variable frames. It also keeps the live list of variable references held by engine
// objects, so that their holders can save them as indexes. Main thread only.
//
// The VM reads the game variables, the system variables and the current frame's object as its
// presets 0, 1 and 2.
class VariableManager final : public VyrReaderEventListener {
public:
    // Makes the variables of the reader's current scenario (as loaded() does) and then listens to
    // the reader's reloads. The reader must outlive the manager.
    explicit VariableManager(VyrReader& reader);
    VyrReader& reader() const { return m_reader; }
    ~VariableManager() override;

    VariableManager(const VariableManager&) = delete;
    VariableManager& operator=(const VariableManager&) = delete;

    // A reload of the scenario: takes its types and makes fresh system and game variables.
    // Throws ketvm::VMException "Invalid type index." when the scenario declares no valid
    // variable types.
    void loaded(VyrReader& reader) override;

    // The context holders: game (reset, save and load of "VarG") and system ("VarS").
    ContextHolder& gameContextHolder() { return m_gameProxy; }
    ContextHolder& systemContextHolder() { return m_systemProxy; }

    // A zeroed game-variable object of the scenario's game type; no frames, next frame id 1;
    // live references are detached (they keep their places but are no longer saved).
    // Throws ketvm::VMException "Invalid type index.".
    bool resetGameVariables();
    // A zeroed system-variable object. Throws ketvm::VMException "Invalid type index.".
    bool resetSystemVariables();
    // Errors of the VM while saving come out as ruvo::io::IOException.
    void saveGameVariables(ruvo::io::OutputStream& stream);
    void saveSystemVariables(ruvo::io::OutputStream& stream);
    // False, with nothing changed, when the block has another tag. Malformed or incompatible data
    // raises ruvo::io::IOFormatException and changes nothing either.
    bool loadGameVariables(ruvo::io::InputStream& stream);
    bool loadSystemVariables(ruvo::io::InputStream& stream);

    // Auto-variable frames. enter makes a zeroed object of the scenario type at the index
    // (ketvm::VMException "Invalid type index." past the type count) and pushes it; push takes an
    // existing object. The new frame becomes the newest and the current one.
    void enterAutoVariableFrame(uint32_t typeIndex);
    void pushAutoVariableFrame(ketvm::Object* object);
    // Removes the newest frame when its object's type is the scenario type at the index. An empty
    // stack or a frame of another type is reported (log level 2) and changes nothing.
    void leaveAutoVariableFrame(uint32_t typeIndex);
    // Makes the newest frame with the id current; no match leaves no current frame.
    void selectAutoVariableFrame(uint32_t idLow, uint32_t idHigh);

    // A new live reference to the same place, linked at the end of the live list.
    VariableRef registerReference(const ketvm::Reference& reference);
    // Saves a reference held by another holder: byte 1 for a null one, byte 0 and its position in
    // the live list for one with an object. A reference that is not in the live list any more
    // (detached by a game reset) is saved as null and logged, so that the save stays loadable.
    void writeReference(ruvo::io::OutputStream& stream, const VariableRef& reference);
    // Reads what writeReference wrote, after this manager's game block has been loaded. Each
    // saved reference can be claimed once; a second claim gives a null reference.
    // ruvo::io::IOFormatException for a short read or an index past the loaded table.
    VariableRef readReference(ruvo::io::InputStream& stream);

    // A string object (count 1 held by the result) of the text in the scenario's VM-string code page.
    ketvm::ObjectRef createStringObject(const std::u16string& text) const;
    // Stores a new string object into the object-reference place; a null reference or a place of
    // another kind is left unchanged.
    void setString(const ketvm::Reference& reference, const std::u16string& text) const;

    // What the VM sees as presets 0, 1 and 2 (null when missing).
    ketvm::Object* gameVariables() const { return m_gameVariables.get(); }
    ketvm::Object* systemVariables() const { return m_systemVariables.get(); }
    ketvm::Object* currentFrameObject() const;

    const std::vector<AutoVariableFrame>& frames() const { return m_frames; }
    // The current frame, or null.
    const AutoVariableFrame* currentFrame() const;
    uint64_t nextFrameId() const { return m_nextFrameId; }
    // References in the live list, null ones included.
    size_t liveReferenceCount() const;
    const std::shared_ptr<ketvm::TypeManager>& typeManager() const { return m_types; }

private:
    class GameContextProxy final : public ContextHolder {
    public:
        explicit GameContextProxy(VariableManager& manager) : m_manager(manager) {}
        bool reset() override { return m_manager.resetGameVariables(); }
        void save(ruvo::io::OutputStream& stream) override { m_manager.saveGameVariables(stream); }
        bool load(ruvo::io::InputStream& stream) override { return m_manager.loadGameVariables(stream); }

    private:
        VariableManager& m_manager;
    };

    class SystemContextProxy final : public ContextHolder {
    public:
        explicit SystemContextProxy(VariableManager& manager) : m_manager(manager) {}
        bool reset() override { return m_manager.resetSystemVariables(); }
        void save(ruvo::io::OutputStream& stream) override { m_manager.saveSystemVariables(stream); }
        bool load(ruvo::io::InputStream& stream) override { return m_manager.loadSystemVariables(stream); }

    private:
        VariableManager& m_manager;
    };

    ketvm::ObjectRef createVariableObject(int32_t typeIndex) const;
    void detachLiveReferences();

    VyrReader& m_reader;
    std::shared_ptr<ketvm::TypeManager> m_types;
    std::shared_ptr<const ketvm::PrimitiveType> m_int8Type;
    std::shared_ptr<const ketvm::PrimitiveType> m_int16Type;
    std::shared_ptr<const ketvm::PrimitiveType> m_int32Type;
    ketvm::ObjectRef m_gameVariables;
    ketvm::ObjectRef m_systemVariables;
    std::vector<AutoVariableFrame> m_frames;
    uint64_t m_nextFrameId { 1 };
    std::optional<size_t> m_currentFrame;
    // The sentinel of the live-reference ring; the references follow it in list order.
    VariableRef m_liveReferences;
    std::vector<ketvm::Reference> m_loadedReferences;
    GameContextProxy m_gameProxy { *this };
    SystemContextProxy m_systemProxy { *this };
};

// Setters for engine code. Each does nothing for a null reference or a place of another kind
// (int32, int8 with 1 or 0, double); they never throw.
void setVariableInt(const ketvm::Reference& reference, int32_t value);
void setVariableBool(const ketvm::Reference& reference, bool value);
void setVariableReal(const ketvm::Reference& reference, double value);

}
