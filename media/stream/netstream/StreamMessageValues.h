// media/stream/netstream/StreamMessageValues.h: the ZMF0 values of a
// stream's command or data message, read through the stream's script
// context when it has one, counted while they are held.
#pragma once

#include "legacy/objects/RCScriptAtom.h"

#include <cstdint>
#include <string>

class CorePlayer;
class NetStream;

struct StreamMessageValues {
    // At most this many values are read; those past it stay unread.
    static constexpr int32_t kMax = 64;

    // A failure keeps what was read before it.
    StreamMessageValues(NetStream& stream, const uint8_t* payload, uint32_t length);
    ~StreamMessageValues();
    StreamMessageValues(const StreamMessageValues&) = delete;
    StreamMessageValues& operator=(const StreamMessageValues&) = delete;

    RCScriptAtom values[kMax];
    int32_t count = 0;
    // Undefined past the values read.
    ScriptAtom at(int32_t i) const { return i < count ? values[i].resolved() : ScriptAtom::undefined(); }
    // The value's text; "" for a value that is no text.
    std::string textAt(CorePlayer* player, int32_t i) const;
};
