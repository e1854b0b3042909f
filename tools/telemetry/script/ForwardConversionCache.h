// tools/telemetry/script/ForwardConversionCache.h
//
// ForwardConversionCache: the payload made for each script object during
// one conversion of script values, so that an object met twice becomes the
// same payload, which the encoder then writes as a reference. The table
// holds the objects strongly: an object's address is not reused while the
// cache may still match it.
#pragma once

#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/Atom.h"

#include <cstdint>
#include <memory>
#include <vector>

class TlmValue;

namespace tvmplus {

class HeapHashtable;
class Toplevel;

class ForwardConversionCache {
public:
    // qmvVersion: the version of the content in force (dictionaries have
    // their own form only above 9).
    ForwardConversionCache(Toplevel* toplevel, int32_t qmvVersion);
    ~ForwardConversionCache();
    ForwardConversionCache(const ForwardConversionCache&) = delete;
    ForwardConversionCache& operator=(const ForwardConversionCache&) = delete;

    Toplevel* toplevel() const { return m_toplevel; }
    int32_t qmvVersion() const { return m_qmvVersion; }

    // The payload made for object, or null.
    TlmValue* find(Atom object) const;
    // Retains payload for object.
    void enter(Atom object, TlmValue* payload);
    // Expires when the cache is freed: a payload that writes itself later
    // (a script object's node) uses the cache only while it lives.
    std::weak_ptr<void> lifetime() const { return m_lifetime; }

private:
    Toplevel* m_toplevel;
    int32_t m_qmvVersion;
    HeapHashtable* m_table;
    VHgc::GCRoot m_root;
    std::vector<TlmValue*> m_payloads;
    std::shared_ptr<void> m_lifetime = std::make_shared<int>(0);
};

// Drops the cache's references and frees it (null allowed).
void freeConversionCache(ForwardConversionCache* cache);

} // namespace tvmplus
