// tools/telemetry/TlmValueBox.cpp
#include "tools/telemetry/TlmValueBox.h"

#include "tools/telemetry/TlmDictionary.h"
#include "tools/telemetry/TlmInput.h"
#include "tools/telemetry/TlmMemoryStream.h"
#include "tools/telemetry/TlmObject.h"
#include "tools/telemetry/TlmOutput.h"
#include "tools/telemetry/TlmValueList.h"
#include "tools/telemetry/TlmValues.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

uint32_t tlmStringHash(const char* text)
{
    uint32_t h = 0;
    for (; text && *text; ++text)
        h = uint32_t(int32_t(int8_t(*text))) ^ ((h << 4) | (h >> 28));
    return h;
}

uint32_t tlmBytesHash(uint64_t bytes)
{
    uint32_t h = 0x811C9DC5u;
    for (int i = 0; i < 8; ++i, bytes >>= 8) {
        h ^= uint32_t(int32_t(int8_t(uint8_t(bytes))));
        h *= 0x01000193u;
    }
    return h;
}

void TlmValueBox::setString(const char* s)
{
    if (!s)
        return setNull();
    assign(6);
    m_payload.s = strdup(s);
}

void TlmValueBox::setValue(int32_t type, TlmValue* value)
{
    if (!value)
        return setNull();
    value->retain();
    assign(type);
    m_payload.v = value;
}

void TlmValueBox::copy(const TlmValueBox& other)
{
    if (&other == this)
        return;
    switch (other.m_type) {
    case 6:
        setString(other.m_payload.s);
        return;
    default:
        if (other.value())
            return setValue(other.m_type, other.m_payload.v);
        clear();
        m_type = other.m_type;
        m_payload = other.m_payload;
    }
}

void TlmValueBox::clear()
{
    if (m_type == 6)
        std::free(m_payload.s);
    else if (TlmValue* v = value())
        v->release();
    m_type = kEmpty;
    m_payload.d = 0;
}

void TlmValueBox::writeTo(TlmOutput& output) const
{
    TlmValue* v = value();
    switch (m_type) {
    case 2:
    case 3:
        return output.writeBoolean(m_type == 3);
    case 4:
        return output.writeInt(m_payload.i);
    case 5:
        return output.writeDouble(m_payload.d);
    case 6:
        return output.writeString(m_payload.s);
    case 7:
    case 11:
        return output.writeXml(static_cast<TlmXml*>(v));
    case 8:
        return output.writeDate(static_cast<TlmDate*>(v));
    case 9:
        return output.writeValueList(static_cast<TlmValueList*>(v));
    case 10:
        return output.writeObject(static_cast<TlmObject*>(v));
    case 12:
        return output.writeByteArray(static_cast<TlmMemoryStream*>(v));
    case 13:
        return output.writeIntVector(static_cast<TlmIntVector*>(v));
    case 14:
        return output.writeUintVector(static_cast<TlmUintVector*>(v));
    case 15:
        return output.writeDoubleVector(static_cast<TlmDoubleVector*>(v));
    case 16:
        return output.writeObjectVector(static_cast<TlmObjectVector*>(v));
    case 17:
        return output.writeDictionary(static_cast<TlmDictionary*>(v));
    default:
        return output.writeString(nullptr);
    }
}

bool TlmValueBox::readFrom(TlmInput& input)
{
    clear();
    const uint8_t marker = input.peekMarker();
    if (input.error())
        return false;
    if (marker > 17) {
        input.fail(TlmInput::kMalformed);
        return false;
    }
    TlmValue* v = nullptr;
    switch (marker) {
    case 0:
    case 1:
        input.readString();
        if (input.error())
            return false;
        m_type = marker;
        return true;
    case 2:
    case 3: {
        const bool b = input.readBoolean();
        if (input.error())
            return false;
        setBoolean(b);
        return true;
    }
    case 4: {
        const int32_t i = input.readInt();
        if (input.error())
            return false;
        setInt(i);
        return true;
    }
    case 5: {
        const double d = input.readDouble();
        if (input.error())
            return false;
        setDouble(d);
        return true;
    }
    case 6: {
        auto s = input.readString();
        if (input.error())
            return false;
        setString(s ? s->c_str() : "");
        return true;
    }
    case 7:
    case 11:
        v = input.readXml();
        break;
    case 8:
        v = input.readDate();
        break;
    case 9:
        v = input.readValueList();
        break;
    case 10:
        v = input.readObject();
        break;
    case 12:
        v = input.readByteArray();
        break;
    case 13:
        v = input.readIntVector();
        break;
    case 14:
        v = input.readUintVector();
        break;
    case 15:
        v = input.readDoubleVector();
        break;
    case 16:
        v = input.readObjectVector();
        break;
    case 17:
        v = input.readDictionary();
        break;
    }
    if (input.error())
        return false;
    if (!v) {
        m_type = 1;
        return true;
    }
    setValue(marker, v);
    return true;
}

uint32_t TlmValueBox::hash() const
{
    char text[512];
    switch (m_type) {
    case 0:
    case 1:
    case 2:
        return tlmStringHash("0");
    case 3:
        return tlmStringHash("1");
    case 4:
        std::snprintf(text, sizeof text, "%d", m_payload.i);
        return tlmStringHash(text);
    case 5:
        std::snprintf(text, sizeof text, "%f", m_payload.d);
        return tlmStringHash(text);
    case 6:
        return tlmStringHash(m_payload.s);
    default: {
        uint64_t bytes;
        std::memcpy(&bytes, &m_payload, 8);
        return tlmBytesHash(bytes);
    }
    }
}

bool TlmValueBox::equals(const TlmValueBox& other) const
{
    const bool nullish = m_type <= 1, otherNullish = other.m_type <= 1;
    if (nullish || otherNullish)
        return nullish && otherNullish;
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case 2:
    case 3:
        return true;
    case 4:
        return m_payload.i == other.m_payload.i;
    case 5:
        return m_payload.d == other.m_payload.d;
    case 6:
        return std::strcmp(m_payload.s, other.m_payload.s) == 0;
    default:
        return m_payload.v == other.m_payload.v;
    }
}
