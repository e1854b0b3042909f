// media/stream/decode/tests/StreamTestMessages.h: a media message of the
// stream tests, of a type, a timestamp and payload bytes.
#pragma once

#include "net/mediaserver/protocol/MediaMessageBuffer.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace streamtests {

inline std::shared_ptr<MediaMessageBuffer> message(
    uint8_t type, uint32_t time, std::initializer_list<uint8_t> payload)
{
    auto buffer = std::make_shared<MediaMessageBuffer>(uint32_t(payload.size()));
    buffer->setType(type);
    buffer->setTimestamp(time);
    std::vector<uint8_t> bytes(payload);
    if (!bytes.empty())
        buffer->append(bytes.data(), uint32_t(bytes.size()));
    buffer->setSizeField(uint32_t(bytes.size()));
    return buffer;
}

} // namespace streamtests
