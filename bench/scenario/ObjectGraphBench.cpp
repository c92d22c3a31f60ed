/*
 * Builds a singly linked chain of 10,000 records in memory, then times writing it out as a byte
 * buffer and reading that buffer back. save drives ObjectWriter through a fixed sequence: add the
 * root, collect the reachable objects, collect their types, then write the types before the
 * objects. The load benchmark mirrors that order: it reads types, then objects, then resolves
 * forward references. Both sides use a default-constructed VyrReader, handed to the TYR5 stream
 * bindings as the scenario.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/MemoryInputStream.h"
#include "scenario/ArrayType.h"
#include "scenario/ObjectReader.h"
#include "scenario/ObjectReaderTYR5Stream.h"
#include "scenario/ObjectWriter.h"
#include "scenario/ObjectWriterTYR5Stream.h"
#include "scenario/PrimitiveType.h"
#include "scenario/RecordType.h"
#include "scenario/Reference.h"
#include "scenario/VmString.h"
#include "scenario/VyrReader.h"

#include <benchmark/benchmark.h>

using namespace ketvm;

namespace {

// A chain of 10,000 records {value, next, name}, each with a 16-unit string: 20,000 objects, the
// size of a large quick save.
ObjectRef buildChain()
{
    // Members 0, 1 and 2 are value, next and name, the indices given to selectRecordMember below.
    TypePtr node = std::make_shared<RecordType>(std::vector<RecordType::Member> {
        { "value", makePrimitiveType(PrimitiveKind::Int32) },
        { "next", makePrimitiveType(PrimitiveKind::ObjectRef) },
        { "name", makePrimitiveType(PrimitiveKind::ObjectRef) },
    });
    auto i8 = makePrimitiveType(PrimitiveKind::Int8);
    auto i16 = makePrimitiveType(PrimitiveKind::Int16);
    auto i32 = makePrimitiveType(PrimitiveKind::Int32);
    ObjectRef head;
    // Each new record's next takes the previous head, so the final head is record 9999 and the
    // chain runs down to record 0, whose next is head.get() from a default-constructed ObjectRef.
    for (int i = 0; i < 10000; ++i) {
        ObjectRef object = ObjectRef::adopt(Object::create(node));
        Reference place = Reference::toObject(object);
        place.selectRecordMember(0);
        place.asInt32().set(i);
        Reference next = Reference::toObject(object);
        next.selectRecordMember(1);
        next.asObject().set(head.get());
        Reference name = Reference::toObject(object);
        name.selectRecordMember(2);
        // Each record gets its own string object, which together with the records makes 20,000
        // objects.
        ObjectRef text = ObjectRef::adopt(tyr::createStringObjectForCodePage(u"a name of sixteen", 1200, i8, i16, i32));
        name.asObject().set(text.get());
        head = object;
    }
    return head;
}

std::vector<uint8_t> save(Object* root, const tyr::VyrReader& scenario)
{
    ruvo::io::ByteArrayOutputStream out;
    tyr::ObjectWriterTYR5Stream binding(out, scenario);
    ObjectWriter writer(binding, nullptr);
    writer.addObject(root);
    writer.collectObjects();
    writer.collectTypes();
    writer.writeTypes();
    writer.writeObjects();
    // Copies out exactly length() bytes of the stream's buffer.
    return std::vector<uint8_t>(out.data(), out.data() + out.length());
}

void BM_SaveObjectGraph(benchmark::State& state)
{
    tyr::VyrReader scenario;
    ObjectRef chain = buildChain();
    for (auto _ : state)
        benchmark::DoNotOptimize(save(chain.get(), scenario));
}
BENCHMARK(BM_SaveObjectGraph)->Unit(benchmark::kMillisecond);

void BM_LoadObjectGraph(benchmark::State& state)
{
    tyr::VyrReader scenario;
    ObjectRef chain = buildChain();
    // The bytes are saved once before the loop, so only loading is timed.
    std::vector<uint8_t> bytes = save(chain.get(), scenario);
    for (auto _ : state) {
        // Each iteration builds a fresh stream and reader over the same bytes, so every pass reads
        // from the start.
        ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
        tyr::ObjectReaderTYR5Stream binding(in, scenario);
        ObjectReader<tyr::ObjectReaderTYR5Stream> reader(binding, nullptr);
        reader.readTypes();
        reader.readObjects();
        reader.resolveForwardReferences();
        benchmark::DoNotOptimize(reader.objectAt(0));
    }
}
BENCHMARK(BM_LoadObjectGraph)->Unit(benchmark::kMillisecond);

}
