// tools/telemetry/TlmValues.h
//
// The plain reference-counted values of the codec: dates, XML texts and the
// four vector kinds. An element access past a vector's end reaches a
// scratch element that is not part of the vector.
#pragma once

#include "tools/telemetry/TlmValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TlmCodecContext;
class TlmValueList;

class TlmDate final : public TlmValue {
public:
    explicit TlmDate(double time)
        : time(time)
    {
    }
    // Milliseconds since 1970-01-01 UTC.
    double time;
};

class TlmXml final : public TlmValue {
public:
    TlmXml(std::string text, bool isDocument)
        : text(std::move(text))
        , isDocument(isDocument)
    {
    }
    std::string text;
    bool isDocument;
};

template <typename T> class TlmNumberVector final : public TlmValue {
public:
    TlmNumberVector(uint32_t length, bool fixed)
        : elements(length)
        , fixed(fixed)
    {
    }
    uint32_t length() const { return uint32_t(elements.size()); }
    T& at(uint32_t index) { return index < elements.size() ? elements[index] : m_scratch; }

    std::vector<T> elements;
    bool fixed;

private:
    T m_scratch {};
};

using TlmIntVector = TlmNumberVector<int32_t>;
using TlmUintVector = TlmNumberVector<uint32_t>;
using TlmDoubleVector = TlmNumberVector<double>;

// One value list per element, each holding that element's value.
class TlmObjectVector final : public TlmValue {
public:
    TlmObjectVector(uint32_t length, bool fixed, TlmCodecContext* context);
    ~TlmObjectVector() override;
    void releaseHeld() override;
    uint32_t length() const { return uint32_t(m_elements.size()); }
    TlmValueList& at(uint32_t index);

    bool fixed;
    // None is written as "*".
    std::optional<std::string> elementType;

private:
    std::vector<TlmValueList*> m_elements;
    TlmValueList* m_scratch = nullptr;
    TlmCodecContext* m_context;
};
