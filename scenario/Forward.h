/*
 * Forward declarations of the VM types (ketvm) and scenario types (tyr), so that headers can name
 * them by pointer, reference or smart pointer without pulling in their definitions. TypePtr is the
 * shared handle to an immutable type.
 */
#pragma once

#include <cstdint>
#include <memory>

namespace ketvm {
class Type;
class PrimitiveType;
class CompositionType;
class ArrayType;
class TupleType;
class RecordType;
class TypeManager;
class Object;
class ObjectRef;
class Reference;
class VMException;
class ExecutionContext;
class NativeDispatcher;
struct InstructionReader;
struct Value;
/* These opaque enum declarations state their underlying types, and each must match its definition
   exactly for the redeclaration to be valid. */
enum class ValueTag : int32_t;
class ObjectWriter;
template<typename Binding>
class ObjectReader;
enum class TypeForm : uint8_t;
enum class PrimitiveKind : uint32_t;
using TypePtr = std::shared_ptr<const Type>;
}

namespace tyr {
class VyrReader;
class VyrReaderEventListener;
class VyrOption;
class VyrOptionMap;
class VyrOptionTuple;
class CodeLabelTable;
struct CodeSection;
struct ExportedFunction;
struct ResourceEntry;
struct ResourceProperty;
class ResourceReadMarker;
class ContextHolder;
class PauseState;
class PauseListener;
struct PauseEvent;
class VmArrayRef;
class VariableManager;
class VariableRef;
struct AutoVariableFrame;
class ObjectReaderTYR5Stream;
class ObjectWriterTYR5Stream;
class NativeFunctionManager;
struct NativeFunctionId;
class CodeExecution;
class CodeReader;
class CodeCmdExecutor;
class CodeCmdExecutorBase;
class Decoder;
class DecoderListener;
class DecoderCmdExecutor;
}
