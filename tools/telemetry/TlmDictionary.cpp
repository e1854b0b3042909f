// tools/telemetry/TlmDictionary.cpp
#include "tools/telemetry/TlmDictionary.h"

#include "tools/telemetry/TlmInput.h"
#include "tools/telemetry/TlmOutput.h"

TlmDictionary::TlmDictionary(int32_t entriesToRead, bool weakKeys)
    : m_toRead(entriesToRead)
    , m_weakKeys(weakKeys)
    , m_buckets(128)
{
}

void TlmDictionary::releaseHeld()
{
    for (Chain& chain : m_buckets)
        for (auto& entry : chain) {
            entry->key.clear();
            entry->value.clear();
        }
}

void TlmDictionary::readEntries(TlmInput& input)
{
    for (int32_t i = 0; i < m_toRead; ++i) {
        input.peekMarker();
        if (input.error())
            return;
        TlmValueBox key, value;
        if (!key.readFrom(input))
            return;
        input.peekMarker();
        if (input.error() || !value.readFrom(input))
            return;
        put(key, value);
    }
}

void TlmDictionary::writeEntries(TlmOutput& output) const
{
    for (const Chain& chain : m_buckets)
        for (const auto& entry : chain) {
            entry->key.writeTo(output);
            entry->value.writeTo(output);
        }
}

void TlmDictionary::visitEntries(
    const std::function<void(const TlmValueBox&, const TlmValueBox&)>& visit) const
{
    for (const Chain& chain : m_buckets)
        for (const auto& entry : chain)
            visit(entry->key, entry->value);
}

void TlmDictionary::put(const TlmValueBox& key, const TlmValueBox& value)
{
    remove(key);
    if (size_t(m_count) + 1 > m_buckets.size()) {
        std::vector<Chain> old(m_buckets.size() * 2);
        old.swap(m_buckets);
        for (Chain& chain : old)
            for (auto& entry : chain)
                chainOf(entry->key).push_back(std::move(entry));
    }
    auto entry = std::make_unique<Entry>();
    entry->key.copy(key);
    entry->value.copy(value);
    chainOf(key).push_back(std::move(entry));
    ++m_count;
}

void TlmDictionary::remove(const TlmValueBox& key)
{
    Chain& chain = chainOf(key);
    for (auto it = chain.begin(); it != chain.end(); ++it)
        if ((*it)->key.equals(key)) {
            chain.erase(it);
            --m_count;
            return;
        }
}

bool TlmDictionary::contains(const TlmValueBox& key) const
{
    for (const auto& entry : chainOf(key))
        if (entry->key.equals(key))
            return true;
    return false;
}

bool TlmDictionary::get(const TlmValueBox& key, TlmValueBox& out) const
{
    for (const auto& entry : chainOf(key))
        if (entry->key.equals(key)) {
            out.copy(entry->value);
            return true;
        }
    return false;
}
