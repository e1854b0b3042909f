// runtime/builtins/classes/WorkerTransferItems.cpp
#include "runtime/builtins/classes/WorkerTransferItems.h"

#include <cstring>
#include <vector>

#include "gen/builtin/ByteArray.h"
#include "runtime/builtins/bytes/ByteArrayClass.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/bytes/ByteArrayTransferItem.h"
#include "runtime/builtins/classes/ConditionObject.h"
#include "runtime/builtins/classes/MutexObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// Carries one value from a sending worker to a receiving one. The maker at the end runs on the
// sender's side and reduces the value to an item holding native data: a plain number or flag, a
// reference to shared state, or a byte buffer. Later createOnReceiver builds a value for the
// toplevel it is given. The items defined here keep no Atom of the sender, and their
// createOnReceiver leaves its members unchanged, so one item can serve several arrivals.
class IntItem final : public TransferItem {
public:
    explicit IntItem(int64_t value)
        : m_value(value)
    {
    }
    Atom createOnReceiver(Toplevel*) override { return int53ToAtom(m_value); }

private:
    int64_t m_value;
};

class DoubleItem final : public TransferItem {
public:
    explicit DoubleItem(double value)
        : m_value(value)
    {
    }
    // The receiver's own core makes the number atom, so the result belongs to the receiving side.
    Atom createOnReceiver(Toplevel* toplevel) override { return toplevel->core()->doubleToAtom(m_value); }

private:
    double m_value;
};

class BooleanItem final : public TransferItem {
public:
    explicit BooleanItem(bool value)
        : m_value(value)
    {
    }
    Atom createOnReceiver(Toplevel*) override { return booleanToAtom(m_value); }

private:
    bool m_value;
};

class MutexItem final : public TransferItem {
public:
    explicit MutexItem(MutexState* state)
        : m_state(state)
    {
    }
    Atom createOnReceiver(Toplevel* toplevel) override
    {
        return MutexObject::forState(toplevel, m_state.get())->toAtom();
    }

private:
    // Refers to the native state, not to the sender's MutexObject; the receiver gets its own
    // object over this same state.
    FixedHeapRef<MutexState> m_state;
};

class ConditionItem final : public TransferItem {
public:
    explicit ConditionItem(ConditionState* state)
        : m_state(state)
    {
    }
    Atom createOnReceiver(Toplevel* toplevel) override
    {
        return ConditionObject::forState(toplevel, m_state.get())->toAtom();
    }

private:
    // As with MutexItem, only the native state crosses over, never the sender's ConditionObject.
    FixedHeapRef<ConditionState> m_state;
};

// The value's bytes in object encoding 3; every arrival reads a new graph.
class SerialisedItem final : public TransferItem {
public:
    explicit SerialisedItem(std::vector<uint8_t> bytes)
        : m_bytes(std::move(bytes))
    {
    }
    Atom createOnReceiver(Toplevel* toplevel) override
    {
        // With an argument count of 0, argv still needs its slot 0, the receiver; the null object
        // fills it.
        Atom argv[1] = { kNullObjectAtom };
        auto* array = atomPointer<ByteArrayObject>(builtinlib::ByteArray_new(toplevel, 0, argv));
        // Must match the encoding that makeWorkerTransferItem sets before writing, or the bytes
        // would be read in another format.
        array->stream().setObjectEncoding(3);
        // An empty vector's data() may be null, so the write is skipped for it.
        if (!m_bytes.empty())
            array->store().write(m_bytes.data(), uint32_t(m_bytes.size()));
        // Reading has to start at the first byte, not where the write ended.
        array->store().setPosition(0);
        return array->stream().readObject();
    }

private:
    std::vector<uint8_t> m_bytes;
};

} // namespace

std::unique_ptr<TransferItem> makeWorkerTransferItem(Toplevel* toplevel, Atom value)
{
    switch (atomKind(value)) {
    case kSpecialKind:
        return nullptr; // undefined
    case kIntegerKind:
        return std::make_unique<IntItem>(atomIntValue(value));
    case kNumberKind:
        return std::make_unique<DoubleItem>(atomDoubleValue(value));
    case kBooleanKind:
        return std::make_unique<BooleanItem>(atomBooleanValue(value));
    // Strings, null, objects and the remaining kinds go on to the tests below.
    default:
        break;
    }
    // Null can be of an object kind, so it is excluded before the pointer is used; it travels
    // serialised instead.
    if (atomIsObject(value) && !atomIsNull(value)) {
        ScriptObject* object = atomPointer<ScriptObject>(value);
        // These classes must be picked out before the serialising path, which would send a copy of
        // the contents rather than the shared state.
        if (auto* array = dynamic_cast<ByteArrayObject*>(object))
            return ByteArrayTransferItem::make(array);
        if (auto* mutex = dynamic_cast<MutexObject*>(object))
            return std::make_unique<MutexItem>(mutex->state());
        if (auto* condition = dynamic_cast<ConditionObject*>(object))
            return std::make_unique<ConditionItem>(condition->state());
    }
    // The writer's errors are the sender's, before anything is stored.
    Atom argv[1] = { kNullObjectAtom };
    // A scratch array in the sender's toplevel; only its bytes outlive this call.
    auto* array = atomPointer<ByteArrayObject>(builtinlib::ByteArray_new(toplevel, 0, argv));
    array->stream().setObjectEncoding(3);
    array->stream().writeObject(value);
    // The buffer may be null; the length is then taken as 0, giving an empty vector. Otherwise the
    // bytes are copied, so the item doesn't depend on the scratch array.
    const uint8_t* bytes = array->store().readableBuffer();
    return std::make_unique<SerialisedItem>(
        std::vector<uint8_t>(bytes, bytes + (bytes ? array->store().getLength() : 0)));
}

} // namespace tvmplus
