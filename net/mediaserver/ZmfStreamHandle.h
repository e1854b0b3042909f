// net/mediaserver/ZmfStreamHandle.h
//
// ZmfStreamHandle: owns at most one codec of the legacy encoding (a
// Zmf0Writer or one of its script-bridged forms). The codec is built in
// collector stack memory, which the collector scans as a root, because the
// bridged forms keep collected pointers (the owner, their tables) in their
// fields. reset destroys it through its virtual destructor and clears the
// handle; the handle's destructor resets.
#pragma once

#include <new>
#include <utility>

#include "player/sharedobjects/Zmf0Writer.h"

namespace VHgc {
class GC;
}

namespace tvmplus {

class ZmfStreamHandle {
public:
    ZmfStreamHandle() = default;
    ~ZmfStreamHandle() { reset(); }
    ZmfStreamHandle(const ZmfStreamHandle&) = delete;
    ZmfStreamHandle& operator=(const ZmfStreamHandle&) = delete;

    Zmf0Writer* codec() const { return m_codec; }
    Zmf0Writer* operator->() const { return m_codec; }
    void reset();

protected:
    template <class Codec, class... Args> Codec* make(VHgc::GC* gc, Args&&... args)
    {
        void* memory = allocate(gc, sizeof(Codec));
        auto* codec = new (memory) Codec(std::forward<Args>(args)...);
        m_codec = codec;
        return codec;
    }

private:
    void* allocate(VHgc::GC* gc, size_t size);

    VHgc::GC* m_gc = nullptr;
    void* m_memory = nullptr;
    Zmf0Writer* m_codec = nullptr;
};

} // namespace tvmplus
