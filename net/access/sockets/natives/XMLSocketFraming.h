// net/access/sockets/natives/XMLSocketFraming.h
//
// The zero-byte framing of an XML socket's received bytes: each message is
// UTF-8 text ended by one zero byte. Between calls the receive buffer holds
// exactly the unfinished message, its position at the end.
#pragma once

#include "runtime/builtins/bytes/DataInput.h"
#include "runtime/vm/core/ByteArray.h"

#include <cstdint>
#include <functional>

namespace tvmplus {

class String;

// Moves what socket has into receiveBuffer, then hands each completed
// message (a leading byte-order mark dropped) to dispatch, in order, and
// keeps the unfinished rest. bytesInPacket counts the unfinished message's
// bytes already held.
void scanAndSendMessages(ByteArray& receiveBuffer, uint32_t& bytesInPacket, DataInput& socket,
    const std::function<void(String* message)>& dispatch);

} // namespace tvmplus
