// tools/telemetry/TlmDictionary.h
//
// TlmDictionary: key/value pairs of any kind, in a chained table of 128
// buckets doubled whenever the entries would outnumber them; written in
// bucket order, each chain in insertion order.
#pragma once

#include "tools/telemetry/TlmValue.h"
#include "tools/telemetry/TlmValueBox.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TlmInput;
class TlmOutput;

class TlmDictionary : public TlmValue {
public:
    TlmDictionary(int32_t entriesToRead, bool weakKeys);
    ~TlmDictionary() override { TlmDictionary::releaseHeld(); }
    void releaseHeld() override;

    virtual int32_t entryCount() const { return m_count; }
    virtual bool weakKeys() const { return m_weakKeys; }
    virtual void readEntries(TlmInput& input);
    virtual void writeEntries(TlmOutput& output) const;
    // Each pair, in the order writeEntries writes them.
    void visitEntries(const std::function<void(const TlmValueBox&, const TlmValueBox&)>& visit) const;
    virtual void put(const TlmValueBox& key, const TlmValueBox& value);
    virtual void remove(const TlmValueBox& key);
    virtual bool contains(const TlmValueBox& key) const;
    // Copies the value into out; false when the key is absent.
    virtual bool get(const TlmValueBox& key, TlmValueBox& out) const;

private:
    struct Entry {
        TlmValueBox key;
        TlmValueBox value;
    };
    using Chain = std::vector<std::unique_ptr<Entry>>;
    Chain& chainOf(const TlmValueBox& key) { return m_buckets[key.hash() % m_buckets.size()]; }
    const Chain& chainOf(const TlmValueBox& key) const { return m_buckets[key.hash() % m_buckets.size()]; }

    int32_t m_toRead;
    bool m_weakKeys;
    int32_t m_count = 0;
    std::vector<Chain> m_buckets;
};
