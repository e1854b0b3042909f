// tools/telemetry/TlmOutput.cpp
#include "tools/telemetry/TlmOutput.h"

#include "tools/telemetry/TlmCodecContext.h"
#include "tools/telemetry/TlmDictionary.h"
#include "tools/telemetry/TlmMemoryStream.h"
#include "tools/telemetry/TlmObject.h"
#include "tools/telemetry/TlmValueBox.h"
#include "tools/telemetry/TlmValueList.h"
#include "tools/telemetry/TlmValues.h"
#include "tools/telemetry/TlmWriteRefs.h"

#include <bit>
#include <cstring>

// Depth around one composite value, also when a failure unwinds it.
class TlmCompositeScope {
public:
    explicit TlmCompositeScope(TlmOutput& output)
        : m_output(output)
    {
        ++m_output.depth;
    }
    ~TlmCompositeScope()
    {
        if (--m_output.depth == 0) {
            ++m_output.count;
            m_output.flush();
        }
    }

private:
    TlmOutput& m_output;
};

namespace {

constexpr int32_t kIntMin = -(1 << 28);
constexpr int32_t kIntMax = (1 << 28) - 1;

} // namespace

void TlmOutput::endScalar()
{
    if (depth == 0)
        ++count;
}

void TlmOutput::writeU29(uint32_t v)
{
    v &= 0x1FFFFFFF;
    uint8_t bytes[4];
    uint32_t n;
    if (v < 0x80) {
        bytes[0] = uint8_t(v);
        n = 1;
    } else if (v < 0x4000) {
        bytes[0] = uint8_t((v >> 7) | 0x80);
        bytes[1] = uint8_t(v & 0x7F);
        n = 2;
    } else if (v < 0x200000) {
        bytes[0] = uint8_t((v >> 14) | 0x80);
        bytes[1] = uint8_t(((v >> 7) & 0x7F) | 0x80);
        bytes[2] = uint8_t(v & 0x7F);
        n = 3;
    } else {
        bytes[0] = uint8_t((v >> 22) | 0x80);
        bytes[1] = uint8_t(((v >> 15) & 0x7F) | 0x80);
        bytes[2] = uint8_t(((v >> 8) & 0x7F) | 0x80);
        bytes[3] = uint8_t(v & 0xFF);
        n = 4;
    }
    writeBytes(bytes, n);
}

void TlmOutput::writeDoubleBytes(double d)
{
    uint64_t bits = std::bit_cast<uint64_t>(d);
    uint8_t bytes[8];
    for (int i = 7; i >= 0; --i, bits >>= 8)
        bytes[i] = uint8_t(bits);
    writeBytes(bytes, 8);
}

void TlmOutput::writeBoolean(bool b)
{
    writeByte(b ? 3 : 2);
    endScalar();
}

void TlmOutput::writeInt(int32_t v)
{
    writeInt64(v);
}

void TlmOutput::writeUint(uint32_t v)
{
    writeUint64(v);
}

void TlmOutput::writeUint64(uint64_t v)
{
    if (v <= uint64_t(kIntMax)) {
        writeByte(4);
        writeU29(uint32_t(v));
        endScalar();
        return;
    }
    writeDouble(double(v));
}

void TlmOutput::writeInt64(int64_t v)
{
    if (v >= kIntMin && v <= kIntMax) {
        writeByte(4);
        writeU29(uint32_t(v) & 0x1FFFFFFF);
        endScalar();
        return;
    }
    writeDouble(double(v));
}

void TlmOutput::writeDouble(double d)
{
    writeByte(5);
    writeDoubleBytes(d);
    endScalar();
}

void TlmOutput::writeString(const char* s)
{
    if (!s) {
        writeByte(1);
    } else {
        writeByte(6);
        writeStringBody(s);
    }
    if (depth == 0) {
        ++count;
        flush();
    }
}

void TlmOutput::writeStableString(const char* s)
{
    TlmWriteRefs* refs = m_context ? m_context->writeRefs : nullptr;
    const int32_t known = s && refs ? refs->findStableString(s) : -1;
    if (known < 0) {
        writeString(s);
        if (s && *s && refs)
            if (const int32_t index = refs->findString(s, std::strlen(s)); index >= 0)
                refs->noteStableString(s, index);
        return;
    }
    writeByte(6);
    writeU29(uint32_t(known) << 1);
    if (depth == 0) {
        ++count;
        flush();
    }
}

void TlmOutput::writeStringBody(const char* s)
{
    const size_t length = s ? std::strlen(s) : 0;
    if (length == 0) {
        writeByte(1);
        return;
    }
    TlmWriteRefs* refs = m_context ? m_context->writeRefs : nullptr;
    if (refs) {
        const int32_t index = refs->findString(s, length);
        if (index >= 0) {
            writeU29(uint32_t(index) << 1);
            return;
        }
        refs->addString(s, length);
    }
    writeU29(uint32_t(length << 1) | 1);
    writeBytes(reinterpret_cast<const uint8_t*>(s), uint32_t(length));
}

bool TlmOutput::writeReferenceOrEnter(uint8_t marker, TlmValue* value, bool transient)
{
    writeByte(marker);
    TlmWriteRefs* refs = m_context ? m_context->writeRefs : nullptr;
    if (!refs)
        return false;
    // A transient value is never in the table, only counted.
    if (transient) {
        refs->countObject();
        return false;
    }
    if (const int32_t index = refs->findObject(value); index >= 0) {
        writeU29(uint32_t(index) << 1);
        return true;
    }
    refs->addObject(value);
    return false;
}

void TlmOutput::writeDate(TlmDate* date)
{
    if (!date)
        return writeString(nullptr);
    TlmCompositeScope scope(*this);
    if (writeReferenceOrEnter(8, date, false))
        return;
    writeU29(1);
    writeDoubleBytes(date->time);
}

void TlmOutput::writeXml(TlmXml* xml)
{
    if (!xml)
        return writeString(nullptr);
    TlmCompositeScope scope(*this);
    if (writeReferenceOrEnter(xml->isDocument ? 7 : 11, xml, false))
        return;
    writeU29(uint32_t(xml->text.size() << 1) | 1);
    writeBytes(reinterpret_cast<const uint8_t*>(xml->text.data()), uint32_t(xml->text.size()));
}

void TlmOutput::writeByteArray(TlmMemoryStream* bytes)
{
    if (!bytes)
        return writeString(nullptr);
    TlmCompositeScope scope(*this);
    if (writeReferenceOrEnter(12, bytes, bytes->isBorrowed()))
        return;
    writeU29((bytes->length() << 1) | 1);
    writeBytes(bytes->data(), bytes->length());
}

namespace {

template <typename T> void writeNumbers(TlmOutput& output, const std::vector<T>& elements)
{
    for (T e : elements) {
        uint64_t bits;
        if constexpr (sizeof(T) == 8)
            bits = std::bit_cast<uint64_t>(e);
        else
            bits = uint32_t(e);
        uint8_t bytes[sizeof(T)];
        for (int i = int(sizeof(T)) - 1; i >= 0; --i, bits >>= 8)
            bytes[i] = uint8_t(bits);
        output.writeBytes(bytes, sizeof(T));
    }
}

} // namespace

template <typename T> void TlmOutput::writeNumberVector(uint8_t marker, TlmNumberVector<T>* vector)
{
    if (!vector)
        return writeString(nullptr);
    TlmCompositeScope scope(*this);
    if (writeReferenceOrEnter(marker, vector, false))
        return;
    writeU29((vector->length() << 1) | 1);
    writeByte(vector->fixed ? 1 : 0);
    writeNumbers(*this, vector->elements);
}

void TlmOutput::writeIntVector(TlmIntVector* vector)
{
    writeNumberVector(13, vector);
}

void TlmOutput::writeUintVector(TlmUintVector* vector)
{
    writeNumberVector(14, vector);
}

void TlmOutput::writeDoubleVector(TlmDoubleVector* vector)
{
    writeNumberVector(15, vector);
}

void TlmOutput::writeObjectVector(TlmObjectVector* vector)
{
    if (!vector)
        return writeString(nullptr);
    TlmCompositeScope scope(*this);
    if (writeReferenceOrEnter(16, vector, false))
        return;
    writeU29((vector->length() << 1) | 1);
    writeByte(vector->fixed ? 1 : 0);
    writeStringBody(vector->elementType ? vector->elementType->c_str() : "*");
    for (uint32_t i = 0; i < vector->length(); ++i)
        vector->at(i).copyDenseTo(*this, 1);
}

void TlmOutput::writeDictionary(TlmDictionary* dictionary)
{
    if (!dictionary)
        return writeString(nullptr);
    TlmCompositeScope scope(*this);
    if (writeReferenceOrEnter(17, dictionary, false))
        return;
    writeU29((uint32_t(dictionary->entryCount()) << 1) | 1);
    writeByte(dictionary->weakKeys() ? 1 : 0);
    dictionary->writeEntries(*this);
}

void TlmOutput::writeValueList(TlmValueList* list)
{
    if (!list)
        return writeString(nullptr);
    TlmCompositeScope scope(*this);
    if (writeReferenceOrEnter(9, list, false))
        return;
    writeU29((uint32_t(list->denseCount()) << 1) | 1);
    list->writeNamedTo(*this);
    writeByte(1);
    list->copyDenseTo(*this, uint32_t(list->denseCount()));
}

void TlmOutput::writeObject(TlmObject* object)
{
    if (!object)
        return writeString(nullptr);
    TlmCompositeScope scope(*this);
    if (writeReferenceOrEnter(10, object, object->isTransient()))
        return;
    TlmClass* cls = object->classDescriptor();
    TlmWriteRefs* refs = m_context ? m_context->writeRefs : nullptr;
    const int32_t traits = refs ? refs->findTraits(cls) : -1;
    if (traits >= 0) {
        writeU29((uint32_t(traits) << 2) | 1);
    } else {
        if (refs) {
            if (cls->isTransient())
                refs->countTraits();
            else
                refs->addTraits(cls);
        }
        const uint32_t members = uint32_t(cls->memberCount());
        writeU29((members << 4) | (cls->isDynamic() ? 11 : 3));
        writeStringBody(cls->className());
        for (uint32_t i = 0; i < members; ++i)
            writeStringBody(cls->memberName(int32_t(i)));
    }
    object->writeSealedMembers(*this);
    if (cls->isDynamic()) {
        while (const char* name = object->nextDynamicMemberName()) {
            writeStringBody(name);
            object->writeDynamicMemberValue(*this);
        }
        writeByte(1);
    }
}

void TlmOutput::writeBox(const TlmValueBox& box)
{
    box.writeTo(*this);
}
