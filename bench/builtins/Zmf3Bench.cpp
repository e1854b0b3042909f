// bench/builtins/Zmf3Bench.cpp
//
// Object encoding 3 beside MessagePack (msgpack-c): a save-like graph of
// about 15 KB (a profile, 370 days of records with their flavour lists,
// an inventory of 60 named counts) written with ByteArray.writeObject and
// read back with readObject, beside msgpack-c packing the same values
// (walked once into a plain tree) and unpacking them into its object
// tree. Counters: "ratio" is our time / msgpack's, "size_ratio" our bytes
// / msgpack's. After the timing, what each side wrote last reads back as
// the graph's tree, and what each side read is that tree. A Vector.<Number>
// written and read beside an array of the same doubles follows.
#include <benchmark/benchmark.h>

#include <msgpack.h>

#include <bit>
#include <string>
#include <variant>
#include <vector>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "gen/builtin/BuiltinBlock.h"
#include "gen/builtin/ByteArray.h"
#include "runtime/builtins/bytes/ByteArrayClass.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/BaseVectorClass.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/tests/LibraryHost.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"

namespace tvmplus {
namespace {

ByteArrayObject* newByteArray(Toplevel* toplevel)
{
    Atom none[1] = { kNullObjectAtom };
    return static_cast<ByteArrayObject*>(
        atomPointer<ScriptObject>(builtinlib::ByteArray_new(toplevel, 0, none)));
}

class SaveGraph {
public:
    explicit SaveGraph(library_host::LibraryHost& host)
        : m_toplevel(host.toplevel())
        , m_core(host.core())
    {
    }

    // The graph: { player: {name, coins, level, tutorialDone}, days: [...],
    // inventory: {flavour name: count} }.
    ScriptObject* make(int32_t days)
    {
        static const char* const kFlavours[]
            = { "vanilla", "chocolate", "strawberry", "pistachio", "mango", "lemon", "hazelnut", "caramel" };
        ScriptObject* save = newObject();
        ScriptObject* player = newObject();
        set(player, "name", str("Parlour of the Bay"));
        set(player, "coins", intToAtom(123456));
        set(player, "level", intToAtom(17));
        set(player, "tutorialDone", kTrueAtom);
        set(save, "player", player->toAtom());
        ArrayObject* dayList = newArray();
        for (int32_t d = 0; d < days; ++d) {
            ScriptObject* day = newObject();
            set(day, "day", intToAtom(d));
            set(day, "sales", m_core->doubleToAtom(100.25 + d * 3.5));
            set(day, "served", intToAtom(40 + d % 17));
            set(day, "rating", m_core->doubleToAtom(3.5 + (d % 3) * 0.25));
            ArrayObject* flavours = newArray();
            for (int32_t f = 0; f < 3; ++f)
                flavours->setUintProperty(uint32_t(f), str(kFlavours[(d + f) % 8]));
            set(day, "flavours", flavours->toAtom());
            dayList->setUintProperty(uint32_t(d), day->toAtom());
        }
        set(save, "days", dayList->toAtom());
        ScriptObject* inventory = newObject();
        for (int32_t i = 0; i < 60; ++i) {
            // Made names are copied into the string (a Latin-1 literal is borrowed).
            const std::string name = std::string(kFlavours[i % 8]) + "_" + std::to_string(i);
            String* key = m_core->internString(
                m_core->newStringUTF8(reinterpret_cast<const uint8_t*>(name.data()), int32_t(name.size())));
            m_toplevel->setPublicProperty(inventory->toAtom(), key, intToAtom(i * 7));
        }
        set(save, "inventory", inventory->toAtom());
        return save;
    }

private:
    ScriptObject* newObject()
    {
        Atom argv[1] = { kNullObjectAtom };
        return atomPointer<ScriptObject>(m_toplevel->builtinClass(0)->construct(0, argv));
    }
    ArrayObject* newArray()
    {
        return static_cast<ArrayClass*>(m_toplevel->builtinClass(builtinlib::classes::Array))->newArray();
    }
    Atom str(const char* text) { return m_core->internStringLatin1(text)->toAtom(); }
    void set(ScriptObject* o, const char* name, Atom value)
    {
        m_toplevel->setPublicProperty(o->toAtom(), m_core->internStringLatin1(name), value);
    }

    Toplevel* m_toplevel;
    TvmCore* m_core;
};

// The same values as a plain tree for the peer.
struct Node {
    std::variant<std::monostate, bool, int64_t, double, std::string, std::vector<Node>,
        std::vector<std::pair<std::string, Node>>>
        value;
    friend bool operator==(const Node&, const Node&) = default;
};

Node toNode(TvmCore* core, Atom a)
{
    Node n;
    if (atomIsInt(a))
        n.value = int64_t(atomIntValue(a));
    else if (atomIsDouble(a))
        n.value = atomDoubleValue(a);
    else if (atomIsBoolean(a))
        n.value = atomBooleanValue(a);
    else if (atomIsString(a))
        n.value = std::string(StringUtf8Copy(atomPointer<String>(a)).c_str());
    else if (atomIsObject(a)) {
        ScriptObject* o = atomPointer<ScriptObject>(a);
        if (auto* array = dynamic_cast<ArrayObject*>(o)) {
            std::vector<Node> items;
            for (uint32_t i = 0; i < array->getLengthProperty(); ++i)
                items.push_back(toNode(core, array->getUintProperty(i)));
            n.value = std::move(items);
        } else {
            std::vector<std::pair<std::string, Node>> members;
            for (int32_t i = o->nextNameIndex(0); i > 0; i = o->nextNameIndex(i))
                members.emplace_back(StringUtf8Copy(core->atomToString(o->nextName(i))).c_str(),
                    toNode(core, o->nextValue(i)));
            n.value = std::move(members);
        }
    }
    return n;
}

void pack(msgpack_packer* pk, const Node& n)
{
    struct Visit {
        msgpack_packer* pk;
        void operator()(std::monostate) const { msgpack_pack_nil(pk); }
        void operator()(bool b) const { b ? msgpack_pack_true(pk) : msgpack_pack_false(pk); }
        void operator()(int64_t i) const { msgpack_pack_int64(pk, i); }
        void operator()(double d) const { msgpack_pack_double(pk, d); }
        void operator()(const std::string& s) const
        {
            msgpack_pack_str(pk, s.size());
            msgpack_pack_str_body(pk, s.data(), s.size());
        }
        void operator()(const std::vector<Node>& items) const
        {
            msgpack_pack_array(pk, items.size());
            for (const Node& item : items)
                pack(pk, item);
        }
        void operator()(const std::vector<std::pair<std::string, Node>>& members) const
        {
            msgpack_pack_map(pk, members.size());
            for (const auto& [name, value] : members) {
                (*this)(name);
                pack(pk, value);
            }
        }
    };
    std::visit(Visit { pk }, n.value);
}

// The tree of an unpacked msgpack value, as pack wrote it.
Node fromMsgpack(const msgpack_object& o)
{
    Node n;
    switch (o.type) {
    case MSGPACK_OBJECT_BOOLEAN:
        n.value = o.via.boolean;
        break;
    case MSGPACK_OBJECT_POSITIVE_INTEGER:
        n.value = int64_t(o.via.u64);
        break;
    case MSGPACK_OBJECT_NEGATIVE_INTEGER:
        n.value = o.via.i64;
        break;
    case MSGPACK_OBJECT_FLOAT32:
    case MSGPACK_OBJECT_FLOAT64:
        n.value = o.via.f64;
        break;
    case MSGPACK_OBJECT_STR:
        n.value = std::string(o.via.str.ptr, o.via.str.size);
        break;
    case MSGPACK_OBJECT_ARRAY: {
        std::vector<Node> items;
        for (uint32_t i = 0; i < o.via.array.size; ++i)
            items.push_back(fromMsgpack(o.via.array.ptr[i]));
        n.value = std::move(items);
        break;
    }
    case MSGPACK_OBJECT_MAP: {
        std::vector<std::pair<std::string, Node>> members;
        for (uint32_t i = 0; i < o.via.map.size; ++i) {
            const msgpack_object_kv& kv = o.via.map.ptr[i];
            members.emplace_back(std::string(kv.key.via.str.ptr, kv.key.via.str.size), fromMsgpack(kv.val));
        }
        n.value = std::move(members);
        break;
    }
    default:
        break;
    }
    return n;
}

// The first value of msgpack bytes unpacked once and handed to look (null
// when the bytes do not unpack); the peer's result is freed after.
template <typename Look> auto withUnpacked(const char* data, size_t size, Look&& look)
{
    msgpack_unpacked result;
    msgpack_unpacked_init(&result);
    size_t offset = 0;
    const bool unpacked = msgpack_unpack_next(&result, data, size, &offset) == MSGPACK_UNPACK_SUCCESS;
    auto answer = look(unpacked ? &result.data : nullptr);
    msgpack_unpacked_destroy(&result);
    return answer;
}

// The tree of the first value of msgpack bytes.
Node unpackedTree(const char* data, size_t size)
{
    return withUnpacked(
        data, size, [](const msgpack_object* top) { return top ? fromMsgpack(*top) : Node {}; });
}

// state.range(0): 0 write, 1 read.
void BM_Zmf3SaveGraph(benchmark::State& state)
{
    library_host::LibraryHost host;
    const bool reading = state.range(0) == 1;
    SaveGraph graph(host);
    ScriptObject* save = graph.make(int32_t(vhbench::smokeOr(370, 4)));
    const Node tree = toNode(host.core(), save->toAtom());

    ByteArrayObject* written = newByteArray(host.toplevel());
    written->writeObject(save->toAtom());
    msgpack_sbuffer packed;
    msgpack_sbuffer_init(&packed);
    msgpack_packer pk;
    msgpack_packer_init(&pk, &packed, msgpack_sbuffer_write);
    pack(&pk, tree);

    ByteArrayObject* ba = newByteArray(host.toplevel());
    msgpack_sbuffer scratch;
    msgpack_sbuffer_init(&scratch);
    vhbench::compareWithPeer(
        state, 1,
        [&] {
            if (reading) {
                written->setPosition(0);
                benchmark::DoNotOptimize(written->readObject());
            } else {
                ba->clear();
                ba->writeObject(save->toAtom());
            }
        },
        [&] {
            if (reading) {
                benchmark::DoNotOptimize(withUnpacked(packed.data, packed.size,
                    [](const msgpack_object* top) { return top ? top->type : MSGPACK_OBJECT_NIL; }));
            } else {
                msgpack_sbuffer_clear(&scratch);
                msgpack_packer out;
                msgpack_packer_init(&out, &scratch, msgpack_sbuffer_write);
                pack(&out, tree);
            }
        });
    // The last round of each side: our bytes and msgpack's read back as the
    // graph's tree (the read rounds read `written` and `packed`).
    ByteArrayObject* ours = reading ? written : ba;
    const msgpack_sbuffer& theirs = reading ? packed : scratch;
    ours->setPosition(0);
    const bool same
        = toNode(host.core(), ours->readObject()) == tree && unpackedTree(theirs.data, theirs.size) == tree;
    state.counters["bytes"] = double(written->getLength());
    state.counters["size_ratio"] = double(written->getLength()) / double(packed.size);
    msgpack_sbuffer_destroy(&scratch);
    msgpack_sbuffer_destroy(&packed);
    if (!same)
        state.SkipWithError("the two encodings do not hold the same graph");
}
BENCHMARK(BM_Zmf3SaveGraph)->ArgName("read")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Whether bytes of msgpack-c hold an array of exactly values, bit for bit.
bool unpacksTo(const char* data, size_t size, const std::vector<double>& values)
{
    return withUnpacked(data, size, [&](const msgpack_object* top) {
        bool same = top && top->type == MSGPACK_OBJECT_ARRAY && top->via.array.size == values.size();
        for (size_t i = 0; same && i < values.size(); ++i)
            same = std::bit_cast<uint64_t>(top->via.array.ptr[i].via.f64)
                == std::bit_cast<uint64_t>(values[i]);
        return same;
    });
}

// Whether a value read is a Vector.<Number> of exactly values, bit for bit.
bool holds(Atom read, const std::vector<double>& values)
{
    auto* vector
        = atomIsObject(read) ? dynamic_cast<DoubleVectorObject*>(atomPointer<ScriptObject>(read)) : nullptr;
    bool same = vector && vector->elementCount() == values.size();
    for (uint32_t i = 0; same && i < uint32_t(values.size()); ++i)
        same = std::bit_cast<uint64_t>(vector->element(i)) == std::bit_cast<uint64_t>(values[i]);
    return same;
}

// A Vector.<Number> of 10^5 elements written with writeObject and read back
// with readObject, beside msgpack-c packing and unpacking an array of the
// same doubles. state.range(0): 0 write, 1 read. After the timing, what each
// side wrote last and what each side read hold the values, bit for bit.
void BM_Zmf3NumberVector(benchmark::State& state)
{
    library_host::LibraryHost host;
    const bool reading = state.range(0) == 1;
    const auto n = uint32_t(vhbench::smokeOr(100000, 100));
    std::vector<double> values(n);
    for (uint32_t i = 0; i < n; ++i)
        values[i] = i % 7 == 0 ? -double(i) : double(i) * 0.37;
    auto* vectors
        = static_cast<BaseVectorClass*>(host.toplevel()->builtinClass(builtinlib::classes::Vector_double));
    auto* vector = static_cast<DoubleVectorObject*>(vectors->newVectorObject(n, false));
    for (uint32_t i = 0; i < n; ++i)
        vector->store(i, values[i]);
    auto pack = [&](msgpack_sbuffer* out) {
        msgpack_packer pk;
        msgpack_packer_init(&pk, out, msgpack_sbuffer_write);
        msgpack_pack_array(&pk, n);
        for (const double d : values)
            msgpack_pack_double(&pk, d);
    };
    ByteArrayObject* written = newByteArray(host.toplevel());
    written->writeObject(vector->toAtom());
    msgpack_sbuffer packed;
    msgpack_sbuffer_init(&packed);
    pack(&packed);

    ByteArrayObject* ba = newByteArray(host.toplevel());
    msgpack_sbuffer scratch;
    msgpack_sbuffer_init(&scratch);
    Atom read = kNullObjectAtom;
    bool theirsRead = !reading;
    vhbench::compareWithPeer(
        state, n,
        [&] {
            if (reading) {
                written->setPosition(0);
                read = written->readObject();
                benchmark::DoNotOptimize(read);
            } else {
                ba->clear();
                ba->writeObject(vector->toAtom());
            }
        },
        [&] {
            if (reading) {
                theirsRead = withUnpacked(packed.data, packed.size, [&](const msgpack_object* top) {
                    return top && top->type == MSGPACK_OBJECT_ARRAY && top->via.array.size == n;
                });
                benchmark::DoNotOptimize(theirsRead);
            } else {
                msgpack_sbuffer_clear(&scratch);
                pack(&scratch);
            }
        });
    bool same;
    if (reading) {
        same = holds(read, values) && theirsRead && unpacksTo(packed.data, packed.size, values);
    } else {
        ba->setPosition(0);
        same = holds(ba->readObject(), values) && unpacksTo(scratch.data, scratch.size, values);
    }
    msgpack_sbuffer_destroy(&scratch);
    msgpack_sbuffer_destroy(&packed);
    if (!same)
        state.SkipWithError("the two encodings do not hold the same doubles");
}
BENCHMARK(BM_Zmf3NumberVector)->ArgName("read")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tvmplus
