// render/3d/core/CallRecord3D.h
//
// The telemetry call records of the 3D API: every successful 3D call
// reported as one typed object (a class name, a fixed list of named members
// and their values) under a metric name, so that a profiler can replay the
// application's 3D calls. The records are listed once, in
// CallRecords3D.h; each one's traits (CallRecordTraits) are made on first
// use under a once-only guard and never freed. A CallRecord3D lives on the
// calling native's stack and holds copies of the values (byte members
// refer to the caller's data, which the encoder copies).
#pragma once

#include "tools/telemetry/TlmObject.h"

#include <array>
#include <cstdint>
#include <initializer_list>

class Telemetry;

enum class CallValueKind : uint8_t { Int, Uint, Id, Bool, Double, Bytes };

struct CallRecordMember {
    const char* name;
    CallValueKind kind;
};

struct CallRecordSpec {
    static constexpr size_t kMostMembers = 10;

    constexpr CallRecordSpec(
        const char* className, const char* metricName, std::initializer_list<CallRecordMember> list)
        : className(className)
        , metricName(metricName)
        , count(int32_t(list.size()))
    {
        size_t i = 0;
        for (const CallRecordMember& m : list)
            members[i++] = m;
    }

    const char* className;
    const char* metricName;
    std::array<CallRecordMember, kMostMembers> members {};
    int32_t count;
};

class CallRecordTraits final : public TlmClass {
public:
    explicit CallRecordTraits(const CallRecordSpec& spec)
        : m_spec(spec)
    {
    }
    const char* className() const override { return m_spec.className; }
    int32_t memberCount() const override { return m_spec.count; }
    const char* memberName(int32_t index) const override
    {
        return index >= 0 && index < m_spec.count ? m_spec.members[size_t(index)].name : nullptr;
    }
    bool isDynamic() const override { return false; }
    const CallRecordSpec& spec() const { return m_spec; }

    template <const CallRecordSpec& Spec> static CallRecordTraits& of()
    {
        // Made once, also when two threads ask first; never freed, as the
        // stream may refer to the traits until it closes.
        static CallRecordTraits* const traits = new CallRecordTraits(Spec);
        return *traits;
    }

private:
    const CallRecordSpec& m_spec;
};

// One member's value; the record's table says how it is written.
struct CallValue {
    constexpr CallValue() = default;
    constexpr CallValue(int32_t v)
        : integer(v)
    {
    }
    constexpr CallValue(uint32_t v)
        : integer(v)
    {
    }
    constexpr CallValue(bool v)
        : integer(v ? 1 : 0)
    {
    }
    constexpr CallValue(double v)
        : number(v)
    {
    }
    // The identity of a script object (its address), 0 for none.
    static CallValue id(const void* object)
    {
        CallValue v(0);
        v.integer = int64_t(reinterpret_cast<uintptr_t>(object));
        return v;
    }
    static CallValue bytes(const uint8_t* data, uint32_t length)
    {
        CallValue v(0);
        v.data = data;
        v.length = length;
        return v;
    }

    int64_t integer = 0;
    double number = 0;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
};

class CallRecord3D final : public TlmObject {
public:
    CallRecord3D(CallRecordTraits& traits, std::initializer_list<CallValue> values);
    TlmClass* classDescriptor() override { return &m_traits; }
    void writeSealedMembers(TlmOutput& output) override;
    bool isTransient() const override { return true; }

private:
    CallRecordTraits& m_traits;
    std::array<CallValue, CallRecordSpec::kMostMembers> m_values {};
};

// Whether 3D calls are recorded: a stream that is enabled and has the "3D"
// category started (the "Stage3DCapture" setting).
bool isRecording3D(const Telemetry* session);
void writeCallRecord(Telemetry& session, CallRecordTraits& traits, std::initializer_list<CallValue> values);

// The call site's one line: nothing is built unless 3D calls are recorded.
template <const CallRecordSpec& Spec>
void record3DCall(Telemetry* session, std::initializer_list<CallValue> values)
{
    if (isRecording3D(session))
        writeCallRecord(*session, CallRecordTraits::of<Spec>(), values);
}
