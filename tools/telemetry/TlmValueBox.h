// tools/telemetry/TlmValueBox.h
//
// TlmValueBox: one value of any kind, tagged by its ZMF marker (255 when
// empty). Strings are owned copies; values of marker 7 and above are held
// with a retain.
#pragma once

#include <cstdint>

class TlmInput;
class TlmOutput;
class TlmValue;

class TlmValueBox {
public:
    static constexpr int32_t kEmpty = 255;

    TlmValueBox() = default;
    ~TlmValueBox() { clear(); }
    TlmValueBox(const TlmValueBox&) = delete;
    TlmValueBox& operator=(const TlmValueBox&) = delete;

    int32_t type() const { return m_type; }
    bool boolean() const { return m_type == 3; }
    int32_t integer() const { return m_payload.i; }
    double number() const { return m_payload.d; }
    const char* string() const { return m_payload.s; }
    TlmValue* value() const { return m_type >= 7 && m_type <= 17 ? m_payload.v : nullptr; }

    void setNull() { assign(1); }
    void setBoolean(bool b)
    {
        assign(b ? 3 : 2);
        m_payload.b = b;
    }
    void setInt(int32_t i)
    {
        assign(4);
        m_payload.i = i;
    }
    void setDouble(double d)
    {
        assign(5);
        m_payload.d = d;
    }
    void setString(const char* s);
    // type is the value's marker (7 to 17); the box retains it.
    void setValue(int32_t type, TlmValue* value);

    void copy(const TlmValueBox& other);
    // Frees the string or releases the value and empties the box.
    void clear();

    void writeTo(TlmOutput& output) const;
    // Reads the next value; false (and the box empty) on a failure.
    bool readFrom(TlmInput& input);

    uint32_t hash() const;
    bool equals(const TlmValueBox& other) const;

private:
    void assign(int32_t type)
    {
        clear();
        m_type = type;
        m_payload.d = 0;
    }

    union Payload {
        bool b;
        int32_t i;
        double d;
        char* s;
        TlmValue* v;
    };
    Payload m_payload { .d = 0 };
    int32_t m_type = kEmpty;
};

// The text hash of the codec's tables: h = c ^ rotl(h, 4) per byte.
uint32_t tlmStringHash(const char* text);
// FNV-1a of 8 bytes, least significant first, each sign-extended.
uint32_t tlmBytesHash(uint64_t bytes);
