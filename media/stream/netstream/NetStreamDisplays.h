// media/stream/netstream/NetStreamDisplays.h
//
// StreamDisplays: the Videos a stream draws its pictures on. The entries'
// weak references live in memory the collector scans (the list is a root),
// so each reference outlives the pass that finds its Video gone. The
// planes wrap the decoder's current picture for the conversion.
#pragma once

#include "media/stream/decode/YUVPlanes.h"
#include "media/stream/netstream/NetStream.h"
#include "runtime/gc/GCRoot.h"

#include <vector>

namespace VHgc {
class GCWeakRef;
}

class StreamDisplays : public VHgc::GCRoot {
public:
    struct Entry {
        VHgc::GCWeakRef* ref = nullptr;
        NetStream::DisplayNodeOf nodeOf = nullptr;
        NetStream::PictureSink sink = nullptr;
    };

    explicit StreamDisplays(VHgc::GC* gc)
        : VHgc::GCRoot(gc, nullptr, 0)
    {
    }
    ~StreamDisplays() override { setMemory(nullptr, 0); }

    // Called after every change of entries: the root covers them.
    void changed() { setMemory(entries.data(), entries.size() * sizeof(Entry)); }

    std::vector<Entry> entries;
    YUVPlanes planes;
    // The picture converted once for the sinks.
    std::vector<uint32_t> sinkPixels;
};
