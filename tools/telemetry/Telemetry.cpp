// tools/telemetry/Telemetry.cpp
#include "tools/telemetry/Telemetry.h"

#include "player/core/base/CriticalSectionLocker.h"
#include "tools/telemetry/TelemetryClock.h"
#include "tools/telemetry/TlmCodecContext.h"
#include "tools/telemetry/TlmMemoryStream.h"
#include "tools/telemetry/TlmMetricFilter.h"
#include "tools/telemetry/TlmReadRefs.h"
#include "tools/telemetry/TlmReplies.h"
#include "tools/telemetry/TlmRequest.h"
#include "tools/telemetry/TlmValueBox.h"
#include "tools/telemetry/TlmValueList.h"
#include "tools/telemetry/TlmValues.h"
#include "tools/telemetry/TlmWriteRefs.h"

#include <type_traits>

namespace {

// The record classes: static traits, sent in full once per connection.
TlmStaticClass g_valueClass(".value", { "name", "value" });
// Values go out by position: the member lambdas below must write in the order these names are
// listed, so a name added or moved here needs the same change there.
TlmStaticClass g_spanClass(".span", { "name", "span", "delta" });
TlmStaticClass g_timeClass(".time", { "name", "delta" });
TlmStaticClass g_spanValueClass(".spanValue", { "name", "span", "delta", "value" });

// The order is part of the logic: handle() works on the index, with 0 to 2 for the metric
// commands, 3 and 4 for the buffer length and 5 for the span threshold.
const char* const kBuiltinCommands[] = { ".metric.enable", ".metric.disable", ".metric.isEnabled",
    ".bufferLength.get", ".bufferLength.set", ".spanThreshold.set" };

// A record built on the stack around the caller's member writer.
template <typename Members> class RecordObject final : public TlmObject {
public:
    // Keeps references to both arguments, so a record must not outlive the function that declared
    // the lambda.
    RecordObject(TlmClass& cls, Members& members)
        : m_class(cls)
        , m_members(members)
    {
    }
    TlmClass* classDescriptor() override { return &m_class; }
    void writeSealedMembers(TlmOutput& output) override { m_members(output); }
    bool isTransient() const override { return true; }

private:
    TlmClass& m_class;
    Members& m_members;
};

} // namespace

// The common gate of every record: enabled, not already writing on this
// thread, and a name the host has not filtered out. Holds the lock.
class Telemetry::WriteGate {
public:
    // The locker is a member, so the lock is held for the gate's whole scope, even when the gate
    // stays shut.
    WriteGate(Telemetry& stream, const char* name, bool transientName)
        : m_stream(stream)
        , m_locker(&stream.m_lock)
    {
        // The lock is recursive and so can't stop a nested write on its own thread; m_writing does
        // that. Another thread waits at the lock and finds the flag already cleared.
        if (!stream.m_enabled || stream.m_writing)
            return;
        // A change counter of 0 means that no filter was ever set, and the lookup is skipped. A
        // null name is not filtered.
        if (name && stream.m_filter->changeCounter() != 0
            && !(transientName ? stream.m_filter->lookup(name) : stream.m_filter->lookupCached(name)))
            return;
        stream.m_writing = true;
        m_open = true;
    }
    ~WriteGate()
    {
        // Only the gate that set the flag clears it; a refused inner gate would otherwise open the
        // stream in the middle of the outer record. The body runs before the locker is destroyed,
        // so the flag changes under the lock.
        if (m_open)
            m_stream.m_writing = false;
    }
    bool open() const { return m_open; }

private:
    Telemetry& m_stream;
    CriticalSectionLocker m_locker;
    bool m_open = false;
};

Telemetry::Telemetry(SocketTransport& transport)
    : m_transport(transport)
{
    // Registered once for the object's life: reset() leaves the command table alone, so handlers
    // survive a close and a reopen.
    for (const char* name : kBuiltinCommands)
        m_commands.add(name, this);
    m_transport.setListener(this);
}

Telemetry::~Telemetry()
{
    // The listener goes first, so that the disconnect inside close() can't call back into an
    // object being destroyed.
    m_transport.setListener(nullptr);
    close();
}

uint64_t Telemetry::now()
{
    return telemetryMonotonicMicros() - m_startMicros;
}

uint64_t Telemetry::wallMillis()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch())
                        .count());
}

// Closes an enabled stream, then opens a new one if asked; reset(true) on an open stream therefore
// restarts it with default buffer length, threshold and filter.
void Telemetry::reset(bool reopen)
{
    CriticalSectionLocker locker(&m_lock);
    if (m_enabled) {
        // Must come while m_enabled is set and the encoder exists, or the last buffered records
        // would be lost. The codecs are then dropped before the context, and the context before
        // the tables it points to.
        flush();
        m_transport.disconnect();
        m_encoder.reset();
        m_decoder.reset();
        m_context.reset();
        m_writeRefs.reset();
        m_readRefs.reset();
        m_registry.reset();
        m_filter.reset();
        m_writing = false;
        m_enabled = false;
        m_categories.clear();
    }
    if (!reopen)
        return;
    // Built in order of dependence: the context takes raw pointers to the two reference tables and
    // the registry, and both codecs take the context.
    m_writeRefs = std::make_unique<TlmWriteRefs>();
    m_readRefs = std::make_unique<TlmReadRefs>();
    m_registry = std::make_unique<TlmClassRegistry>();
    m_context = std::make_unique<TlmCodecContext>(m_writeRefs.get(), m_readRefs.get(), m_registry.get());
    m_encoder = std::make_unique<TlmBufferedOutput>(m_context.get(), kDefaultBufferLength, *this);
    m_decoder = std::make_unique<TlmRingInput>(m_context.get(), kDefaultBufferLength, this);
    m_filter = std::make_unique<TlmMetricFilter>();
    m_startMicros = telemetryMonotonicMicros();
    m_spanThreshold = kDefaultSpanThreshold;
    m_lastFlush = wallMillis();
    m_registry->registerClass(&TlmRequest::requestClass());
    m_writing = false;
    // Set before connect(), since a close reported during the connect has to find an enabled
    // stream to tear down.
    m_enabled = true;
    // A refused connect leaves the stream enabled with nowhere to send.
    m_transport.connect();
    // connect() can come back through transportClosed(), which closes this stream and frees the
    // encoder.
    if (!m_enabled)
        return;
    writeValue(".tlm.version", "3,2");
    writeValue(".tlm.meta", 0.0);
    writeValue(".tlm.date", double(wallMillis()));
}

template <typename Members>
void Telemetry::writeRecord(const char* name, bool transientName, TlmClass& cls, Members members)
{
    // The members lambda runs only if the gate opens, so a filtered or nested record costs no
    // encoding and none of the allocations made inside the lambda.
    WriteGate gate(*this, name, transientName);
    if (!gate.open())
        return;
    RecordObject<Members> record(cls, members);
    m_encoder->writeObject(&record);
}

// Writes a .span when value is nullptr and a .spanValue otherwise. The start must be on now()'s
// clock, in microseconds since the stream opened.
template <typename Write>
void Telemetry::writeSpanRecord(const char* name, uint64_t start, bool force, bool transientName, Write value)
{
    WriteGate gate(*this, name, transientName);
    if (!gate.open())
        return;
    // Read after the gate has the lock, so time spent waiting for another thread's record counts
    // towards the span.
    const uint64_t t = now();
    // With the default threshold of 5, a span from 100 to 104 is dropped and one from 100 to 105
    // is written. A dropped span leaves m_lastRecordTime alone, so the next delta covers it.
    if (!force && t - start < m_spanThreshold)
        return;
    // Time since the last span or time record: after one at 1000, a record at 1400 carries 400.
    // Plain values neither carry a delta nor move the mark.
    const uint64_t delta = t - m_lastRecordTime;
    m_lastRecordTime = t;
    // Has to follow the same flag as the gate's lookup, so that a transient name takes the
    // uncached path in both places.
    auto writeName = [&](TlmOutput& out) {
        if (transientName)
            out.writeString(name);
        else
            out.writeStableString(name);
    };
    // Decided at compile time, because value(out) would not compile for a nullptr_t.
    if constexpr (std::is_same_v<Write, std::nullptr_t>) {
        auto members = [&](TlmOutput& out) {
            writeName(out);
            out.writeUint64(t - start);
            out.writeUint64(delta);
        };
        RecordObject<decltype(members)> record(g_spanClass, members);
        m_encoder->writeObject(&record);
    } else {
        auto members = [&](TlmOutput& out) {
            writeName(out);
            out.writeUint64(t - start);
            out.writeUint64(delta);
            value(out);
        };
        RecordObject<decltype(members)> record(g_spanValueClass, members);
        m_encoder->writeObject(&record);
    }
}

// These overloads treat the name as stable in both the filter and the encoder. A name built for
// one call belongs in writeMetric() or writeMetricValue() with transientName set.
#define TLM_WRITE_VALUE(Type, writer)                                                                        \
    void Telemetry::writeValue(const char* name, Type value)                                                 \
    {                                                                                                        \
        writeRecord(name, false, g_valueClass, [&](TlmOutput& out) {                                         \
            out.writeStableString(name);                                                                     \
            out.writer(value);                                                                               \
        });                                                                                                  \
    }
TLM_WRITE_VALUE(bool, writeBoolean)
TLM_WRITE_VALUE(uint32_t, writeUint)
TLM_WRITE_VALUE(int32_t, writeInt)
TLM_WRITE_VALUE(double, writeDouble)
TLM_WRITE_VALUE(const char*, writeString)
TLM_WRITE_VALUE(uint64_t, writeUint64)
TLM_WRITE_VALUE(int64_t, writeInt64)
#undef TLM_WRITE_VALUE

void Telemetry::writeValue(const char* name, const uint8_t* bytes, uint32_t length)
{
    writeRecord(name, false, g_valueClass, [&](TlmOutput& out) {
        out.writeStableString(name);
        // Lives on the stack for this one member; the encoder has to be done with it when the
        // lambda returns.
        TlmMemoryStream borrowed(bytes, length);
        out.writeByteArray(&borrowed);
    });
}

void Telemetry::writeValue(const char* name, const uint32_t* values, uint32_t count)
{
    writeRecord(name, false, g_valueClass, [&](TlmOutput& out) {
        out.writeStableString(name);
        // Made inside the lambda, hence with m_writing set: a record that this allocation sets off
        // on the same thread is dropped instead of landing inside the current one.
        auto* vector = new TlmUintVector(count, true);
        TlmRef hold(vector);
        vector->retain();
        for (uint32_t i = 0; i < count; ++i)
            vector->elements[i] = values[i];
        out.writeUintVector(vector);
    });
}

void Telemetry::startCategory(const char* name)
{
    // One start record per name and stream: a repeat is ignored until reset() clears the list.
    if (!m_enabled || !name || isCategoryStarted(name))
        return;
    m_categories.emplace_back(name);
    writeValue(".tlm.category.start", name);
}

bool Telemetry::isCategoryStarted(const char* name) const
{
    // Compares text, not pointers, and so needs a non-null name; startCategory() checks for null
    // before it calls.
    for (const std::string& category : m_categories)
        if (category == name)
            return true;
    return false;
}

// The object's members are written in place, through its own writeSealedMembers(), so it needs to
// live only until the call returns.
void Telemetry::writeMetric(const char* name, TlmObject& object, bool transientName)
{
    writeRecord(name, transientName, g_valueClass, [&](TlmOutput& out) {
        transientName ? out.writeString(name) : out.writeStableString(name);
        out.writeObject(&object);
    });
}

void Telemetry::writeMetricValue(const char* name, const TlmValueBox& box, bool transientName)
{
    writeRecord(name, transientName, g_valueClass, [&](TlmOutput& out) {
        transientName ? out.writeString(name) : out.writeStableString(name);
        out.writeBox(box);
    });
}

void Telemetry::writeSpan(const char* name, uint64_t start, bool force, bool transientName)
{
    // The nullptr selects the record class without a value.
    writeSpanRecord(name, start, force, transientName, nullptr);
}

void Telemetry::writeSpanValue(
    const char* name, uint64_t start, const char* value, bool force, bool transientName)
{
    writeSpanRecord(name, start, force, transientName, [&](TlmOutput& out) { out.writeString(value); });
}

void Telemetry::writeSpanValue(
    const char* name, uint64_t start, const TlmValueBox& value, bool force, bool transientName)
{
    writeSpanRecord(name, start, force, transientName, [&](TlmOutput& out) { out.writeBox(value); });
}

void Telemetry::writeSpanValue(
    const char* name, uint64_t start, TlmObject& object, bool force, bool transientName)
{
    writeSpanRecord(name, start, force, transientName, [&](TlmOutput& out) { out.writeObject(&object); });
}

void Telemetry::writeTime(const char* name)
{
    // Same gate and same delta as a span, but with no threshold: each call that passes the gate is
    // written and moves the mark.
    WriteGate gate(*this, name, false);
    if (!gate.open())
        return;
    const uint64_t t = now();
    const uint64_t delta = t - m_lastRecordTime;
    m_lastRecordTime = t;
    auto members = [&](TlmOutput& out) {
        out.writeStableString(name);
        out.writeUint64(delta);
    };
    RecordObject<decltype(members)> record(g_timeClass, members);
    m_encoder->writeObject(&record);
}

void Telemetry::emitSpan(const char* name, uint64_t startValue, uint64_t /*value*/)
{
    // The end is read from now() and the value argument is ignored. A start of 0, which
    // spanStartValue() gives while the stream is closed, makes the span run from the stream's
    // opening.
    writeSpan(name, startValue);
}

void Telemetry::send(const uint8_t* bytes, uint32_t length)
{
    // The encoder's way out: it was given this object as its sink, so bytes it pushes by itself
    // reach the transport without passing through flush().
    m_transport.send(bytes, length);
}

void Telemetry::flush()
{
    CriticalSectionLocker locker(&m_lock);
    if (!m_enabled)
        return;
    if (m_encoder->pending()) {
        // The flag keeps out records written from inside the send, which would join the buffer and
        // then be wiped by clearPending(). The old value is put back because a flush can happen
        // inside an open record, whose flag has to survive.
        const bool wasWriting = m_writing;
        m_writing = true;
        m_transport.send(m_encoder->buffer(), m_encoder->pending());
        m_encoder->clearPending();
        m_writing = wasWriting;
    }
    // Also done with an empty buffer, since the socket may still hold bytes from earlier sends.
    m_transport.flush();
    m_lastFlush = wallMillis();
}

void Telemetry::writeTransmitTime()
{
    if (!m_enabled)
        return;
    {
        // The filter is asked before takeTransmitTime(), so a filtered-out record doesn't take the
        // time from the transport. The lock is released before the write, which takes it again.
        CriticalSectionLocker locker(&m_lock);
        if (m_filter->changeCounter() != 0 && !m_filter->lookupCached(".tlm.txtime"))
            return;
    }
    if (const uint64_t t = m_transport.takeTransmitTime())
        writeValue(".tlm.txtime", t);
}

void Telemetry::tick()
{
    if (!m_enabled)
        return;
    // Commands come first, so that their replies can leave with this tick's flush.
    processCommands();
    // A handler may have closed the stream, and the encoder used below would then be null.
    if (!m_enabled)
        return;
    bool due;
    {
        CriticalSectionLocker locker(&m_lock);
        // With a small requested buffer, pending bytes go out on every tick instead of waiting for
        // the interval.
        due = m_encoder->pending() && m_encoder->requestedLength() <= TlmBufferedOutput::kMinLength;
    }
    if (!due)
        due = wallMillis() - m_lastFlush >= kFlushIntervalMillis;
    if (!due)
        return;
    // Written before the flush so that it leaves with it.
    writeTransmitTime();
    flush();
}

// Runs from tick() and also from ringFull(), so requests may be handled while bytes are still
// being received.
void Telemetry::processCommands()
{
    if (!m_enabled)
        return;
    VHgc::TelemetrySpan span(this, ".tlm.commandtime");
    // The ring may go with the stream (a reply that fails to send closes
    // nothing, but a handler may): it is looked up each time round.
    while (m_enabled && m_decoder && m_decoder->available() && !m_decoder->isBroken()) {
        TlmObject* object = nullptr;
        if (!m_decoder->readMessage(object))
            break;
        // Keeps the request for the whole dispatch, even if its handler closes the stream and
        // takes the decoder and the read references with it.
        TlmRef hold(object);
        // Messages of other classes are read and dropped. The cast below is still needed, as a
        // matching class name alone doesn't prove the C++ type.
        if (object->classDescriptor()->className() != std::string_view(".request"))
            continue;
        auto* request = dynamic_cast<TlmRequest*>(object);
        if (!request)
            continue;
        TlmCommand command { *request, *this };
        m_commands.dispatch(command);
    }
}

void Telemetry::receive(const uint8_t* bytes, uint32_t length)
{
    // No decoder means a closed stream, and the bytes are discarded.
    if (m_decoder)
        m_decoder->append(bytes, length);
}

void Telemetry::sendResponse(TlmObject& reply)
{
    // Compares descriptor addresses, so only objects using the shared response class get through.
    // Unlike WriteGate, this path ignores the metric filter: a reply goes out whatever the host
    // has disabled.
    if (reply.classDescriptor() != &tlmResponseClass())
        return;
    CriticalSectionLocker locker(&m_lock);
    // A reply made while a record is being written is dropped, not queued.
    if (!m_enabled || m_writing)
        return;
    m_writing = true;
    m_encoder->writeObject(&reply);
    m_writing = false;
}

uint32_t Telemetry::memoryUsed(uint32_t* transportBytes)
{
    CriticalSectionLocker locker(&m_lock);
    uint32_t bytes = 304 + 160 + 18 * uint32_t(m_commands.size());
    if (m_enabled) {
        bytes += m_encoder->capacity() + m_decoder->capacity() + m_filter->sizeEstimate()
            + m_writeRefs->sizeEstimate() + m_readRefs->sizeEstimate();
    }
    const uint32_t transport = m_transport.memoryUsed();
    if (transportBytes)
        *transportBytes = transport;
    // The transport's share is already in the total; callers must not add transportBytes to it
    // again.
    return bytes + transport;
}

uint32_t Telemetry::getBufferLength()
{
    CriticalSectionLocker locker(&m_lock);
    return m_enabled ? m_encoder->capacity() : 0;
}

void Telemetry::setBufferLength(uint32_t length)
{
    CriticalSectionLocker locker(&m_lock);
    // Does nothing on a closed stream, and the next open starts from the default length again.
    if (m_enabled)
        m_encoder->setBufferLength(length);
}

bool Telemetry::setMetricEnabled(const char* pattern, bool on)
{
    CriticalSectionLocker locker(&m_lock);
    // True on a closed stream, where nothing is stored, so false means only that the filter
    // refused the pattern.
    return !m_enabled || m_filter->set(pattern, on);
}

bool Telemetry::isMetricEnabled(const char* name, bool stableName)
{
    CriticalSectionLocker locker(&m_lock);
    if (!m_enabled)
        return false;
    // The same shortcut as in WriteGate: without any filter change, every name is enabled.
    if (m_filter->changeCounter() == 0)
        return true;
    return stableName ? m_filter->lookupCached(name) : m_filter->lookup(name);
}

namespace {

// The first parameter: a string, or an integer (marker 4 exactly).
TlmMemoryStream* firstParameter(TlmRequest& request)
{
    TlmValueList* params = request.params();
    if (!params)
        return nullptr;
    TlmMemoryStream& input = params->denseInput();
    // Error and position are reset so that reading starts at the first parameter, whatever was
    // read from this stream before.
    input.clearError();
    input.setReadPosition(0);
    return &input;
}

void replyBool(TlmCommand& command, bool result)
{
    // A request without an id expects no answer.
    if (!command.request.hasId())
        return;
    // The reply is built around this local, so it has to be sent before the function returns.
    auto write = [result](TlmOutput& out) { out.writeBoolean(result); };
    TlmResponse reply(write, nullptr, command.request.id());
    command.sink.sendResponse(reply);
}

void replyUint(TlmCommand& command, uint32_t result)
{
    if (!command.request.hasId())
        return;
    auto write = [result](TlmOutput& out) { out.writeUint(result); };
    TlmResponse reply(write, nullptr, command.request.id());
    command.sink.sendResponse(reply);
}

void replyInvalidParameters(TlmCommand& command)
{
    if (!command.request.hasId())
        return;
    TlmErrorObject error(kTlmInvalidParameters, "Invalid parameters");
    // An error reply still needs a result, which is written as null.
    auto noResult = [](TlmOutput& out) { out.writeString(nullptr); };
    TlmResponse reply(noResult, &error, command.request.id());
    command.sink.sendResponse(reply);
}

} // namespace

bool Telemetry::handle(TlmCommand& command)
{
    // A string_view can't be made from a null pointer, hence the substitute.
    const std::string_view method = command.request.method() ? command.request.method() : "";
    int which = -1;
    for (int i = 0; i < int(std::size(kBuiltinCommands)); ++i)
        if (method == kBuiltinCommands[i])
            which = i;
    if (which < 0)
        return false;
    // The one command without a parameter, so it is answered before any is looked for.
    if (which == 3) {
        replyUint(command, getBufferLength());
        return true;
    }
    TlmMemoryStream* parameter = firstParameter(command.request);
    if (which <= 2) {
        std::optional<std::string> name;
        if (parameter)
            name = parameter->readString();
        // The comma returns true after the error reply: the command was recognised, even though
        // its parameters were bad.
        if (!name)
            return replyInvalidParameters(command), true;
        // The name is a local string, so it is looked up as not stable.
        if (which == 2)
            return replyBool(command, isMetricEnabled(name->c_str(), false)), true;
        // Index 0 enables and index 1 disables.
        if (!setMetricEnabled(name->c_str(), which == 0))
            return replyInvalidParameters(command), true;
        replyBool(command, true);
        return true;
    }
    // The error is tested after the peek, so a peek that fails is caught too.
    if (!parameter || parameter->peekMarker() != 4 || parameter->error())
        return replyInvalidParameters(command), true;
    const uint32_t value = parameter->readUint();
    if (which == 4)
        setBufferLength(value);
    else
        m_spanThreshold = value;
    replyBool(command, true);
    return true;
}
