// tools/telemetry/TlmInput.cpp
#include "tools/telemetry/TlmInput.h"

#include "tools/telemetry/TlmCodecContext.h"
#include "tools/telemetry/TlmDictionary.h"
#include "tools/telemetry/TlmMemoryStream.h"
#include "tools/telemetry/TlmObject.h"
#include "tools/telemetry/TlmOutput.h"
#include "tools/telemetry/TlmReadClass.h"
#include "tools/telemetry/TlmReadRefs.h"
#include "tools/telemetry/TlmValueBox.h"
#include "tools/telemetry/TlmValueList.h"
#include "tools/telemetry/TlmValues.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>

// A container whose members are being read: on the open stack meanwhile, so
// that a reference back to it is seen as a cycle. Refuses (malformed) past
// the nesting bound.
class TlmOpenContainer {
public:
    TlmOpenContainer(TlmInput& input, TlmValue* value)
        : m_input(input)
    {
        if (input.m_open.size() >= TlmInput::kMaxNesting) {
            input.fail(TlmInput::kMalformed);
            return;
        }
        input.m_open.push_back(value);
        m_pushed = true;
    }
    ~TlmOpenContainer()
    {
        if (m_pushed)
            m_input.m_open.pop_back();
    }
    bool ok() const { return m_pushed; }

private:
    TlmInput& m_input;
    bool m_pushed = false;
};

void TlmInput::forgetOpenContainers()
{
    m_open.clear();
}

uint8_t TlmInput::peekMarker()
{
    if (m_hasPeeked)
        return m_peeked;
    uint8_t b;
    if (read(&b, 1) != 1) {
        fail(kTruncated);
        return 255;
    }
    m_peeked = b;
    m_hasPeeked = true;
    return b;
}

uint8_t TlmInput::readMarkerByte()
{
    if (m_hasPeeked) {
        m_hasPeeked = false;
        return m_peeked;
    }
    uint8_t b;
    if (read(&b, 1) != 1) {
        fail(kTruncated);
        return 255;
    }
    return b;
}

bool TlmInput::expectMarker(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    if (m_error)
        return false;
    const uint8_t m = readMarkerByte();
    if (m_error)
        return false;
    if (m == a || m == b || m == c || m == d) {
        m_peeked = m;
        return true;
    }
    fail(kMalformed);
    return false;
}

bool TlmInput::readBytes(uint8_t* bytes, uint32_t length)
{
    if (m_error)
        return false;
    if (available() < length || read(bytes, length) != length) {
        fail(kTruncated);
        return false;
    }
    return true;
}

uint32_t TlmInput::readU29()
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t b;
        if (!readBytes(&b, 1))
            return 0;
        if (i == 3)
            return (v << 8) | b;
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80))
            return v;
    }
    return v;
}

bool TlmInput::readDoubleBody(double& value)
{
    uint8_t bytes[8];
    if (!readBytes(bytes, 8))
        return false;
    uint64_t bits = 0;
    for (uint8_t b : bytes)
        bits = (bits << 8) | b;
    value = std::bit_cast<double>(bits);
    return true;
}

bool TlmInput::readBoolean()
{
    return expectMarker(2, 3, 3, 3) && m_peeked == 3;
}

int32_t TlmInput::readInt()
{
    if (!expectMarker(4, 5, 5, 5))
        return 0;
    if (m_peeked == 4)
        return int32_t(readU29() << 3) >> 3;
    double d;
    if (!readDoubleBody(d) || std::isnan(d))
        return 0;
    if (d >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (d <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return int32_t(d);
}

uint32_t TlmInput::readUint()
{
    if (!expectMarker(4, 5, 5, 5))
        return 0;
    if (m_peeked == 4)
        return readU29();
    double d;
    if (!readDoubleBody(d) || std::isnan(d) || d <= 0)
        return 0;
    if (d >= 4294967295.0)
        return std::numeric_limits<uint32_t>::max();
    return uint32_t(d);
}

double TlmInput::readDouble()
{
    double d;
    if (!expectMarker(5, 5, 5, 5) || !readDoubleBody(d))
        return -1.0;
    return d;
}

std::optional<std::string> TlmInput::readString()
{
    if (!expectMarker(6, 1, 0, 0) || m_peeked != 6)
        return std::nullopt;
    std::string s = readStringBody();
    if (m_error)
        return std::nullopt;
    return s;
}

std::string TlmInput::readStringBody()
{
    const uint32_t h = readU29();
    if (m_error)
        return {};
    TlmReadRefs* refs = m_context ? m_context->readRefs : nullptr;
    if (!(h & 1)) {
        const std::string* s = refs ? refs->getString(h >> 1) : nullptr;
        if (!s) {
            fail(kMalformed);
            return {};
        }
        return *s;
    }
    const uint32_t length = h >> 1;
    if (length == 0)
        return {};
    if (available() < length) {
        fail(kTruncated);
        return {};
    }
    std::string s(length, '\0');
    if (!readBytes(reinterpret_cast<uint8_t*>(s.data()), length))
        return {};
    if (refs)
        refs->addString(s.data(), s.size());
    return s;
}

TlmValue* TlmInput::resolveReference(uint32_t h)
{
    TlmReadRefs* refs = m_context ? m_context->readRefs : nullptr;
    TlmValue* value = refs ? refs->getObject(h >> 1) : nullptr;
    if (!value) {
        fail(kMalformed);
        return nullptr;
    }
    noteBackReference(value);
    return value;
}

void TlmInput::noteBackReference(TlmValue* value)
{
    // A reference to a value still being read makes the stream cyclic.
    // Counting the holders of a decoded cycle cannot tell the references
    // made inside it from those made to it while it was read, so freeing
    // it could leave a holder pointing at a freed value; no command needs
    // a cycle, and one is malformed.
    if (std::find(m_open.begin(), m_open.end(), value) != m_open.end())
        fail(kMalformed);
}

template <typename T> bool TlmInput::readReference(uint32_t& h, T*& result)
{
    TlmValue* value = nullptr;
    result = nullptr;
    if (!readHeader(h, value))
        return false;
    // A reference must name a value of the kind its marker says.
    if (value && !dynamic_cast<T*>(value))
        fail(kMalformed);
    if (!m_error)
        result = static_cast<T*>(value);
    return true;
}

bool TlmInput::readHeader(uint32_t& h, TlmValue*& value)
{
    h = readU29();
    if (m_error) {
        value = nullptr;
        return true;
    }
    if (!(h & 1)) {
        value = resolveReference(h);
        return true;
    }
    return false;
}

namespace {

void enter(TlmInput& input, TlmValue* value)
{
    if (TlmCodecContext* c = input.inputContext(); c && c->readRefs)
        c->readRefs->addObject(value);
}

// A value no table holds yet is freed when reading it failed.
template <typename T> T* unlessFailed(TlmInput& input, T* value, bool entered)
{
    if (!input.error())
        return value;
    if (!entered && value)
        delete value;
    return nullptr;
}

bool hasTables(TlmInput& input)
{
    TlmCodecContext* c = input.inputContext();
    return c && c->readRefs;
}

} // namespace

TlmDate* TlmInput::readDate()
{
    if (!expectMarker(8, 1, 0, 0) || m_peeked != 8)
        return nullptr;
    uint32_t h;
    if (TlmDate * ref; readReference(h, ref))
        return ref;
    double time;
    if (!readDoubleBody(time))
        return nullptr;
    auto* date = new TlmDate(time);
    enter(*this, date);
    return unlessFailed(*this, date, hasTables(*this));
}

TlmXml* TlmInput::readXml()
{
    if (!expectMarker(7, 11, 1, 0) || m_peeked < 7)
        return nullptr;
    const bool document = m_peeked == 7;
    uint32_t h;
    if (TlmXml * ref; readReference(h, ref))
        return ref;
    const uint32_t length = h >> 1;
    if (available() < length) {
        fail(kTruncated);
        return nullptr;
    }
    std::string text(length, '\0');
    if (!readBytes(reinterpret_cast<uint8_t*>(text.data()), length))
        return nullptr;
    auto* xml = new TlmXml(std::move(text), document);
    enter(*this, xml);
    return unlessFailed(*this, xml, hasTables(*this));
}

TlmMemoryStream* TlmInput::readByteArray()
{
    if (!expectMarker(12, 1, 0, 0) || m_peeked != 12)
        return nullptr;
    uint32_t h;
    if (TlmMemoryStream * ref; readReference(h, ref))
        return ref;
    const uint32_t length = h >> 1;
    if (available() < length) {
        fail(kTruncated);
        return nullptr;
    }
    auto* bytes = new TlmMemoryStream(static_cast<TlmCodecContext*>(nullptr));
    uint8_t chunk[4096];
    for (uint32_t left = length; left > 0;) {
        const uint32_t n = std::min<uint32_t>(left, sizeof chunk);
        if (!readBytes(chunk, n))
            break;
        bytes->write(chunk, n);
        left -= n;
    }
    if (m_error) {
        delete bytes;
        return nullptr;
    }
    enter(*this, bytes);
    return bytes;
}

template <typename T> TlmNumberVector<T>* TlmInput::readNumberVector(uint8_t a, uint8_t b)
{
    if (!expectMarker(a, b, 1, 0) || m_peeked < 13)
        return nullptr;
    uint32_t h;
    if (TlmNumberVector<T> * ref; readReference(h, ref))
        return ref;
    const uint32_t length = h >> 1;
    uint8_t fixed;
    if (!readBytes(&fixed, 1))
        return nullptr;
    if (available() / sizeof(T) < length) {
        fail(kTruncated);
        return nullptr;
    }
    auto* vector = new TlmNumberVector<T>(length, fixed != 0);
    enter(*this, vector);
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t bytes[sizeof(T)];
        if (!readBytes(bytes, sizeof(T)))
            break;
        uint64_t bits = 0;
        for (uint8_t byte : bytes)
            bits = (bits << 8) | byte;
        if constexpr (sizeof(T) == 8)
            vector->elements[i] = std::bit_cast<double>(bits);
        else
            vector->elements[i] = T(uint32_t(bits));
    }
    return unlessFailed(*this, vector, hasTables(*this));
}

TlmIntVector* TlmInput::readIntVector()
{
    return readNumberVector<int32_t>(13, 14);
}

TlmUintVector* TlmInput::readUintVector()
{
    return readNumberVector<uint32_t>(13, 14);
}

TlmDoubleVector* TlmInput::readDoubleVector()
{
    return readNumberVector<double>(15, 15);
}

TlmObjectVector* TlmInput::readObjectVector()
{
    if (!expectMarker(16, 1, 0, 0) || m_peeked != 16)
        return nullptr;
    uint32_t h;
    if (TlmObjectVector * ref; readReference(h, ref))
        return ref;
    const uint32_t length = h >> 1;
    uint8_t fixed;
    if (!readBytes(&fixed, 1))
        return nullptr;
    if (available() < length) {
        fail(kTruncated);
        return nullptr;
    }
    auto* vector = new TlmObjectVector(length, fixed != 0, m_context);
    enter(*this, vector);
    const bool entered = hasTables(*this);
    {
        TlmOpenContainer open(*this, vector);
        if (open.ok()) {
            std::string type = readStringBody();
            if (!m_error && type != "*")
                vector->elementType = std::move(type);
            for (uint32_t i = 0; i < length && !m_error; ++i)
                copyValues(vector->at(i).dense(), 1);
        }
    }
    return unlessFailed(*this, vector, entered);
}

TlmDictionary* TlmInput::readDictionary()
{
    if (!expectMarker(17, 1, 0, 0) || m_peeked != 17)
        return nullptr;
    uint32_t h;
    if (TlmDictionary * ref; readReference(h, ref))
        return ref;
    const int32_t entries = int32_t(h >> 1);
    if (available() < h) {
        fail(kTruncated);
        return nullptr;
    }
    uint8_t weak = 1;
    if (!readBytes(&weak, 1))
        return nullptr;
    TlmDictionary* dictionary = m_context && m_context->dictionaryFactory
        ? m_context->dictionaryFactory->create(entries, weak != 0, m_context)
        : new TlmDictionary(entries, weak != 0);
    if (!dictionary) {
        fail(kOutOfMemory);
        return nullptr;
    }
    enter(*this, dictionary);
    const bool entered = hasTables(*this);
    {
        TlmOpenContainer open(*this, dictionary);
        if (open.ok())
            dictionary->readEntries(*this);
    }
    return unlessFailed(*this, dictionary, entered);
}

TlmValueList* TlmInput::readValueList()
{
    const uint8_t marker = peekMarker();
    if (m_error)
        return nullptr;
    if (marker == 0 || marker == 1) {
        readMarkerByte();
        return nullptr;
    }
    if (marker != 9) {
        // One value of any kind, held as a list of one.
        auto* list = new TlmValueList(m_context, false);
        if (copyValues(list->dense(), 1) != 1 || m_error) {
            fail(kMalformed);
            delete list;
            return nullptr;
        }
        return list;
    }
    readMarkerByte();
    uint32_t h;
    if (TlmValueList * ref; readReference(h, ref))
        return ref;
    auto* list = new TlmValueList(m_context, true);
    enter(*this, list);
    const bool entered = hasTables(*this);
    {
        TlmOpenContainer open(*this, list);
        while (open.ok() && !m_error) {
            std::string key = readStringBody();
            if (m_error)
                break;
            if (key.empty()) {
                copyValues(list->dense(), h >> 1);
                break;
            }
            list->named().writeString(key.c_str());
            copyValues(list->named(), 1);
        }
    }
    return unlessFailed(*this, list, entered);
}

TlmObject* TlmInput::readObject()
{
    if (!expectMarker(10, 1, 0, 0) || m_peeked != 10)
        return nullptr;
    uint32_t h;
    if (TlmObject * ref; readReference(h, ref))
        return ref;
    TlmReadRefs* refs = m_context ? m_context->readRefs : nullptr;
    TlmReadClass* traits = nullptr;
    std::unique_ptr<TlmReadClass> unnumbered;
    if ((h & 3) == 1) {
        traits = refs ? refs->getTraits(h >> 2) : nullptr;
        if (!traits) {
            fail(kMalformed);
            return nullptr;
        }
    } else {
        std::string name = readStringBody();
        const uint32_t members = h >> 4;
        if (m_error)
            return nullptr;
        if (available() < members) {
            fail(kTruncated);
            return nullptr;
        }
        TlmClass* registered
            = m_context && m_context->registry ? m_context->registry->lookup(name.c_str()) : nullptr;
        traits = new TlmReadClass(
            registered ? std::string() : std::move(name), registered, int32_t(members), (h & 8) != 0);
        if (refs)
            refs->addTraits(traits);
        else
            unnumbered.reset(traits);
        for (uint32_t i = 0; i < members && !m_error; ++i) {
            std::string member = readStringBody();
            if (!m_error)
                traits->addMemberName(std::move(member));
        }
        if (m_error)
            return nullptr;
    }
    TlmObject* object = traits->createInstance(m_context);
    if (!object) {
        fail(kOutOfMemory);
        return nullptr;
    }
    enter(*this, object);
    const bool entered = refs != nullptr;
    {
        TlmOpenContainer open(*this, object);
        for (int32_t i = 0; open.ok() && i < traits->declaredMembers() && !m_error; ++i) {
            const char* name = traits->memberName(i);
            if (!name) {
                fail(kMalformed);
                break;
            }
            if (!object->readMember(*this, name) && !m_error)
                skipValue();
        }
        while (open.ok() && traits->isDynamic() && !m_error) {
            std::string name = readStringBody();
            if (m_error || name.empty())
                break;
            if (!object->readDynamicMember(*this, name.c_str()) && !m_error)
                skipValue();
        }
    }
    if (unnumbered && !m_error) {
        // Without tables the object outlives no traits: it is of no use.
        fail(kMalformed);
    }
    return unlessFailed(*this, object, entered);
}

TlmValueBox* TlmInput::readNewBox()
{
    auto box = std::make_unique<TlmValueBox>();
    if (!box->readFrom(*this))
        return nullptr;
    return box.release();
}

void TlmInput::skipValue()
{
    TlmValueBox box;
    box.readFrom(*this);
}

uint32_t TlmInput::copyValues(TlmOutput& output, uint32_t n)
{
    uint32_t copied = 0;
    for (; copied < n; ++copied) {
        const uint8_t marker = peekMarker();
        if (m_error)
            break;
        if (marker > 17) {
            fail(kMalformed);
            break;
        }
        TlmValueBox box;
        if (!box.readFrom(*this))
            break;
        box.writeTo(output);
    }
    return copied;
}
