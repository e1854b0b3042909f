// tools/telemetry/TlmOutput.h
//
// TlmOutput: the ZMF version-3 encoder over an abstract byte sink. A value
// is top-level when depth is 0 as its writing starts; each complete
// top-level value adds 1 to count (a value list's dense length is its
// stream's count), and top-level strings and composites end with flush.
#pragma once

#include "tools/telemetry/TlmForward.h"

#include <cstdint>
#include <cstring>

class TlmOutput {
public:
    explicit TlmOutput(TlmCodecContext* context)
        : m_context(context)
    {
    }
    virtual ~TlmOutput() = default;
    virtual void write(const uint8_t* bytes, uint32_t length) = 0;
    virtual void flush() = 0;

    TlmCodecContext* context() const { return m_context; }

    void writeBoolean(bool b);
    void writeInt(int32_t v);
    void writeUint(uint32_t v);
    void writeUint64(uint64_t v);
    void writeInt64(int64_t v);
    void writeDouble(double d);
    // Null for no string.
    void writeString(const char* s);
    void writeStringBody(const char* s);
    // A string whose text never changes at its address (a literal metric
    // name): after its first time it is found by its address.
    void writeStableString(const char* s);
    void writeU29(uint32_t v);
    void writeDate(TlmDate* date);
    void writeXml(TlmXml* xml);
    void writeByteArray(TlmMemoryStream* bytes);
    void writeIntVector(TlmNumberVector<int32_t>* vector);
    void writeUintVector(TlmNumberVector<uint32_t>* vector);
    void writeDoubleVector(TlmNumberVector<double>* vector);
    void writeObjectVector(TlmObjectVector* vector);
    void writeDictionary(TlmDictionary* dictionary);
    void writeValueList(TlmValueList* list);
    void writeObject(TlmObject* object);
    void writeBox(const TlmValueBox& box);
    // Bytes as they are, through the window when they fit.
    void writeBytes(const uint8_t* bytes, uint32_t length)
    {
        if (uint32_t(m_limit - m_cursor) >= length) {
            std::memcpy(m_cursor, bytes, length);
            m_cursor += length;
            return;
        }
        write(bytes, length);
    }

    int32_t depth = 0;
    int32_t count = 0;

protected:
    // Room in the output's own buffer that the encoder appends to without a
    // call (small writes are most of them); the output reads back how far
    // the cursor got. Empty for outputs that take every write through
    // write.
    uint8_t* m_cursor = nullptr;
    uint8_t* m_limit = nullptr;

private:
    friend class TlmCompositeScope;
    void writeByte(uint8_t b)
    {
        if (m_cursor != m_limit)
            *m_cursor++ = b;
        else
            write(&b, 1);
    }
    void writeDoubleBytes(double d);
    void endScalar();
    // Marker, then the reference if the value is known (true), else the
    // value is entered (or only counted) and its inline form follows.
    bool writeReferenceOrEnter(uint8_t marker, TlmValue* value, bool transient);
    template <typename T> void writeNumberVector(uint8_t marker, TlmNumberVector<T>* vector);

    TlmCodecContext* m_context;
};
