// player/core/vm/ScriptBuffer.h
//
// ScriptBuffer: a read-only view of a bytecode block that lies inside a
// movie's data, holding a counted reference to the movie's shared data
// buffer for as long as the view exists. A block's registration can run
// script (the entry scripts of the blocks it depends on), and that script
// may unload the movie; the bytes being parsed stay valid all the same.
#pragma once

#include "player/movie/SharedDataBuffer.h"

#include <cstddef>
#include <cstdint>

namespace tvmplus {

class ScriptBuffer {
public:
    // Holds owner when [data, data + length) lies inside it; otherwise (bytes
    // that are not a movie's) the view holds nothing.
    ScriptBuffer(const uint8_t* data, size_t length, SharedDataBuffer* owner)
        : m_data(data)
        , m_length(length)
    {
        // Addresses compared as integers: the bytes may belong to no movie.
        const auto at = reinterpret_cast<uintptr_t>(data);
        const auto base = owner ? reinterpret_cast<uintptr_t>(owner->data()) : 0;
        if (owner && base && at >= base
            && owner->covers(int64_t(at - base), int64_t(at - base) + int64_t(length))) {
            owner->retain();
            m_owner = owner;
        }
    }
    ~ScriptBuffer() { SharedDataBuffer::release(m_owner); }
    ScriptBuffer(const ScriptBuffer&) = delete;
    ScriptBuffer& operator=(const ScriptBuffer&) = delete;

    const uint8_t* data() const { return m_data; }
    size_t length() const { return m_length; }
    bool holdsMovieData() const { return m_owner != nullptr; }

private:
    const uint8_t* m_data;
    size_t m_length;
    SharedDataBuffer* m_owner = nullptr;
};

} // namespace tvmplus
