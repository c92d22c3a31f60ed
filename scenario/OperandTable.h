#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace ketvm {
class ObjectRef;
}

namespace tyr {

class CodeReader;
class VariableRef;

// One row of a command's operand table: the tag it takes (or a run of tags), the type its operand
// is read as, and where the value goes. A command reads its operand block as a list of rows:
//
//     std::optional<int32_t> id;
//     int32_t area[4] {};
//     std::vector<int32_t> keys;
//     readOperandBlock(*reader(), {
//         { 0, id },                       // int into an optional field
//         { 2, 4, area },                  // tags 2 to 5 into area[0] to area[3]
//         Operand::list(6, keys, 50),      // every tag 6 appended, up to 50 of them
//         Operand::onBool(7, [&](bool all) { ... }),
//     });
//
// The type of a field row follows from the field: int32_t an int, bool a bool (an int, nonzero),
// double a real, std::string a string's bytes, std::u16string a string's text, VariableRef a
// reference, ketvm::ObjectRef an object; code addresses have rows of their own. Handlers name
// their type and are called in operand order, with the value or with the tag and the value. A
// handler is copied into its row, so it may capture by reference but must be small and trivially
// copyable (a lambda capturing a few references is).
class Operand {
public:
    Operand(uint8_t tag, int32_t& field) : Operand(tag, 1, Type::Int, Sink::Field, &field) {}
    // The value, and given set to true.
    Operand(uint8_t tag, int32_t& field, bool& given) : Operand(tag, 1, Type::Int, Sink::Field, &field)
    {
        m_given = &given;
    }
    Operand(uint8_t tag, std::optional<int32_t>& field) : Operand(tag, 1, Type::Int, Sink::Optional, &field) {}
    Operand(uint8_t tag, bool& field) : Operand(tag, 1, Type::Bool, Sink::Field, &field) {}
    Operand(uint8_t tag, std::optional<bool>& field) : Operand(tag, 1, Type::Bool, Sink::Optional, &field) {}
    Operand(uint8_t tag, double& field) : Operand(tag, 1, Type::Real, Sink::Field, &field) {}
    Operand(uint8_t tag, std::optional<double>& field) : Operand(tag, 1, Type::Real, Sink::Optional, &field) {}
    Operand(uint8_t tag, std::string& field) : Operand(tag, 1, Type::String, Sink::Field, &field) {}
    Operand(uint8_t tag, std::u16string& field) : Operand(tag, 1, Type::WString, Sink::Field, &field) {}
    Operand(uint8_t tag, std::optional<std::u16string>& field)
        : Operand(tag, 1, Type::WString, Sink::Optional, &field)
    {
    }
    Operand(uint8_t tag, VariableRef& field) : Operand(tag, 1, Type::Reference, Sink::Field, &field) {}
    Operand(uint8_t tag, std::optional<VariableRef>& field);
    Operand(uint8_t tag, ketvm::ObjectRef& field) : Operand(tag, 1, Type::Object, Sink::Field, &field) {}

    // Runs of tags: tag first + i goes into fields[i], for i below count.
    Operand(uint8_t first, uint8_t count, int32_t* fields) : Operand(first, count, Type::Int, Sink::Field, fields) {}
    Operand(uint8_t first, uint8_t count, std::optional<int32_t>* fields)
        : Operand(first, count, Type::Int, Sink::Optional, fields)
    {
    }
    Operand(uint8_t first, uint8_t count, double* fields) : Operand(first, count, Type::Real, Sink::Field, fields) {}
    Operand(uint8_t first, uint8_t count, VariableRef* fields)
        : Operand(first, count, Type::Reference, Sink::Field, fields)
    {
    }

    // A code address.
    static Operand codeAddress(uint8_t tag, std::optional<uint32_t>& field)
    {
        return Operand(tag, 1, Type::CodeAddress, Sink::Optional, &field);
    }

    // An operand kept for later: its position (at its length) goes to the field and it is passed
    // over without running it; one cut off before its length ends the block's code and sets nothing.
    static Operand unevaluated(uint8_t tag, std::optional<uint32_t>& field)
    {
        return Operand(tag, 1, Type::Unevaluated, Sink::Optional, &field);
    }

    // Every operand of the tag appended while the list holds fewer than limit values; the later
    // ones are read and dropped.
    static Operand list(uint8_t tag, std::vector<int32_t>& list, size_t limit = SIZE_MAX)
    {
        return listOf(tag, Type::Int, &list, limit);
    }
    static Operand list(uint8_t tag, std::vector<double>& list, size_t limit = SIZE_MAX)
    {
        return listOf(tag, Type::Real, &list, limit);
    }
    static Operand list(uint8_t tag, std::vector<std::u16string>& list, size_t limit = SIZE_MAX)
    {
        return listOf(tag, Type::WString, &list, limit);
    }

    // Handlers, for one tag or for the count tags from first.
    template<typename F> static Operand onInt(uint8_t tag, F handler) { return handled<int32_t>(tag, 1, Type::Int, handler); }
    template<typename F> static Operand onInt(uint8_t first, uint8_t count, F handler)
    {
        return handled<int32_t>(first, count, Type::Int, handler);
    }
    template<typename F> static Operand onBool(uint8_t tag, F handler) { return handled<bool>(tag, 1, Type::Bool, handler); }
    template<typename F> static Operand onBool(uint8_t first, uint8_t count, F handler)
    {
        return handled<bool>(first, count, Type::Bool, handler);
    }
    template<typename F> static Operand onReal(uint8_t tag, F handler) { return handled<double>(tag, 1, Type::Real, handler); }
    template<typename F> static Operand onReal(uint8_t first, uint8_t count, F handler)
    {
        return handled<double>(first, count, Type::Real, handler);
    }
    template<typename F> static Operand onString(uint8_t tag, F handler)
    {
        return handled<std::string>(tag, 1, Type::String, handler);
    }
    template<typename F> static Operand onWString(uint8_t tag, F handler)
    {
        return handled<std::u16string>(tag, 1, Type::WString, handler);
    }
    // VariableRef and ketvm::ObjectRef must be complete where these are used.
    template<typename F> static Operand onReference(uint8_t tag, F handler)
    {
        return handled<VariableRef>(tag, 1, Type::Reference, handler);
    }
    template<typename F> static Operand onReference(uint8_t first, uint8_t count, F handler)
    {
        return handled<VariableRef>(first, count, Type::Reference, handler);
    }
    template<typename F> static Operand onObject(uint8_t tag, F handler)
    {
        return handled<ketvm::ObjectRef>(tag, 1, Type::Object, handler);
    }
    template<typename F> static Operand onCodeAddress(uint8_t tag, F handler)
    {
        return handled<uint32_t>(tag, 1, Type::CodeAddress, handler);
    }

    // A row that takes its tags only when enabled; otherwise they fall to the later rows (or are
    // evaluated and dropped).
    Operand& when(bool enabled)
    {
        m_enabled = enabled;
        return *this;
    }

    bool takes(uint8_t tag) const { return m_enabled && tag >= m_first && tag - m_first < m_count; }
    // Reads the operand at the reader's position (of a tag the row takes) and delivers its value.
    void read(CodeReader& reader, uint8_t tag) const;

private:
    // The CodeReader read that evaluates the operand; Unevaluated passes over it without running it.
    enum class Type : uint8_t { Int, Bool, Real, String, WString, Reference, Object, CodeAddress, Unevaluated };
    enum class Sink : uint8_t { Field, Optional, List, Handler };
    static constexpr size_t kHandlerSize = 4 * sizeof(void*);
    using Call = void (*)(const void* handler, uint8_t tag, void* value);

    Operand(uint8_t first, uint8_t count, Type type, Sink sink, void* target)
        : m_target(target)
        , m_first(first)
        , m_count(count)
        , m_type(type)
        , m_sink(sink)
    {
    }

    static Operand listOf(uint8_t tag, Type type, void* list, size_t limit)
    {
        Operand row(tag, 1, type, Sink::List, list);
        row.m_limit = limit;
        return row;
    }

    template<typename T, typename F>
    static Operand handled(uint8_t first, uint8_t count, Type type, const F& handler)
    {
        static_assert(sizeof(F) <= kHandlerSize && alignof(F) <= alignof(void*),
            "an operand handler captures a few references at most");
        static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>,
            "an operand handler captures by reference");
        Operand row(first, count, type, Sink::Handler, nullptr);
        ::new (static_cast<void*>(row.m_handler)) F(handler);
        row.m_call = [](const void* stored, uint8_t tag, void* value) {
            const F& f = *std::launder(static_cast<const F*>(stored));
            T& v = *static_cast<T*>(value);
            if constexpr (std::is_invocable_v<const F&, uint8_t, T&&>)
                f(tag, std::move(v));
            else
                f(std::move(v));
        };
        return row;
    }

    template<typename T>
    void deliver(uint8_t tag, T&& value) const;

    void* m_target { nullptr };
    bool* m_given { nullptr };
    size_t m_limit { SIZE_MAX };
    Call m_call { nullptr };
    alignas(void*) unsigned char m_handler[kHandlerSize] {};
    uint8_t m_first;
    uint8_t m_count;
    Type m_type;
    Sink m_sink;
    bool m_enabled { true };
};

// Reads a command's operand block up to its end tag (0xFF). Each operand goes to the first row
// that takes its tag; an operand no row takes is evaluated and dropped. The reads and their
// failures are the CodeReader's: a failed evaluation is logged and reads as 0 (or empty), and an
// operand cut off before its length throws ketvm::VMException.
void readOperandBlock(CodeReader& reader, std::initializer_list<Operand> rows);

}
