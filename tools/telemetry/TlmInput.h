// tools/telemetry/TlmInput.h
//
// TlmInput: the ZMF version-3 decoder over an abstract byte source. Errors
// are codes, never exceptions, and sticky: once one is set every operation
// fails at once until the owner clears it.
//   1 malformed (an unexpected marker, a marker above 17, a reference to an
//     index not in its table or to a value still being read, traits
//     without a member's name, or values nested deeper than kMaxNesting),
//   2 not enough data (the source ran out before the value was complete),
//   3 out of memory (no instance could be made).
// Declared sizes are compared with the unread bytes before anything is
// allocated for them.
#pragma once

#include "tools/telemetry/TlmForward.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TlmInput {
public:
    enum Error : int32_t { kNone = 0, kMalformed = 1, kTruncated = 2, kOutOfMemory = 3 };
    // Containers open at once while a value is read: each level costs
    // native stack, so a stream nested deeper is malformed.
    static constexpr size_t kMaxNesting = 64;

    explicit TlmInput(TlmCodecContext* context)
        : m_context(context)
    {
    }
    virtual ~TlmInput() = default;
    virtual uint32_t read(uint8_t* bytes, uint32_t length) = 0;
    virtual uint32_t available() = 0;

    TlmCodecContext* inputContext() const { return m_context; }
    int32_t error() const { return m_error; }
    void clearError() { m_error = kNone; }
    void fail(int32_t code)
    {
        if (m_error == kNone)
            m_error = code;
    }

    uint8_t peekMarker();
    uint8_t readMarkerByte();
    bool expectMarker(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
    uint32_t readU29();
    bool readBoolean();
    int32_t readInt();
    uint32_t readUint();
    double readDouble();
    // Null for markers 0 and 1 (and on a failure).
    std::optional<std::string> readString();
    std::string readStringBody();
    TlmDate* readDate();
    TlmXml* readXml();
    TlmMemoryStream* readByteArray();
    TlmValueList* readValueList();
    TlmObject* readObject();
    TlmNumberVector<int32_t>* readIntVector();
    TlmNumberVector<uint32_t>* readUintVector();
    TlmNumberVector<double>* readDoubleVector();
    TlmObjectVector* readObjectVector();
    TlmDictionary* readDictionary();
    // A new box (the caller deletes it), or null on a failure.
    TlmValueBox* readNewBox();
    void skipValue();
    uint32_t copyValues(TlmOutput& output, uint32_t n);

protected:
    // The byte read ahead is forgotten (a rewind or rollback of the source).
    void resetMarker() { m_hasPeeked = false; }
    void forgetOpenContainers();

private:
    friend class TlmOpenContainer;
    bool readBytes(uint8_t* bytes, uint32_t length);
    bool readDoubleBody(double& value);
    // After a composite's marker: its header h. A reference (h even) is
    // resolved into *value and true is returned.
    bool readHeader(uint32_t& h, TlmValue*& value);
    // readHeader, with a reference checked to be a T (malformed if not).
    template <typename T> bool readReference(uint32_t& h, T*& result);
    TlmValue* resolveReference(uint32_t h);
    void noteBackReference(TlmValue* value);
    template <typename T> TlmNumberVector<T>* readNumberVector(uint8_t a, uint8_t b);

    TlmCodecContext* m_context;
    int32_t m_error = kNone;
    uint8_t m_peeked = 255;
    bool m_hasPeeked = false;
    std::vector<TlmValue*> m_open;
};
