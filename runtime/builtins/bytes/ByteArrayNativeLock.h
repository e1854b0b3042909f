// runtime/builtins/bytes/ByteArrayNativeLock.h
//
// lockByteArrayForNative: held for the length of one native call that
// reads or writes a ByteArray's bytes (sound data, sockets, uploads). A
// shareable array is refused when the caller passes its toplevel (3735:
// another worker could change the bytes under the call); otherwise the
// array is marked busy, so it cannot become shareable meanwhile, until the
// lock ends and the mark it found is back.
#pragma once

#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

class ByteArrayNativeLock {
public:
    ByteArrayNativeLock(ByteArrayObject* bytes, Toplevel* toplevel)
        : m_bytes(bytes)
    {
        if (!bytes)
            return;
        if (toplevel && bytes->getShareable())
            toplevel->throwArgumentError(errors::kError3735);
        m_wasBusy = bytes->store().nativeBusy();
        bytes->store().setNativeBusy(true);
    }
    ~ByteArrayNativeLock()
    {
        if (m_bytes)
            m_bytes->store().setNativeBusy(m_wasBusy);
    }
    ByteArrayNativeLock(const ByteArrayNativeLock&) = delete;
    ByteArrayNativeLock& operator=(const ByteArrayNativeLock&) = delete;

private:
    ByteArrayObject* m_bytes;
    bool m_wasBusy = false;
};

// The lock for bytes; toplevel null skips the shareable check.
[[nodiscard]] inline ByteArrayNativeLock lockByteArrayForNative(ByteArrayObject* bytes, Toplevel* toplevel)
{
    return ByteArrayNativeLock(bytes, toplevel);
}

} // namespace tvmplus
