// net/mediaserver/p2p/fuzz/FlowMessagesFuzz.cpp: any bytes as a message
// received on a flow: the framing, the user-control events the transport
// owns, and the reliability a message of that type and body would be sent
// with. A message that reads is framed again to the same bytes.
#include "net/mediaserver/p2p/RtmfpFlowMessages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const uint32_t length = uint32_t(size);
    RtmfpFlowMessage message;
    if (!rtmfpParseFlowMessage(data, length, &message)) {
        if (size >= kRtmfpFlowHeaderBytes)
            abort();
        return 0;
    }
    const std::vector<uint8_t> again
        = rtmfpFrameFlowMessage(message.type, message.timestamp, 0, message.body, message.bodyLength);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data))
        abort();
    if (message.type == 4) {
        const RtmfpControlEvent event = rtmfpParseControlEvent(message.body, message.bodyLength);
        if (event.kind == RtmfpControlEvent::kSetKeepalive
            && (event.serverKeepalive < kRtmfpMinKeepalive || event.serverKeepalive > kRtmfpMaxKeepalive
                || event.peerKeepalive < kRtmfpMinKeepalive || event.peerKeepalive > kRtmfpMaxKeepalive))
            abort();
        if (event.kind != RtmfpControlEvent::kNone
            && !rtmfpIsTransportControl(message.body, message.bodyLength, nullptr))
            abort();
    }
    RtmfpReliability stream;
    stream.audioReliable = int(message.timestamp % 3) - 1;
    stream.videoReliable = message.timestamp & 8;
    stream.dataReliable = message.timestamp & 16;
    stream.bufferTime = (message.timestamp & 32) ? 0.1 : 0;
    const int32_t sessionTime = int32_t(message.timestamp >> 8);
    const RtmfpReliability* const streams[] = { &stream, nullptr };
    for (const RtmfpReliability* which : streams) {
        const RtmfpDelivery delivery
            = rtmfpDeliveryFor(message.type, message.body, message.bodyLength, which, sessionTime);
        if (!delivery.reliable() && (delivery.lifetime < kRtmfpMinLifetime || delivery.second != -1))
            abort();
    }
    RtmfpClassSwitch classes;
    for (uint32_t i = 0; i < message.bodyLength && i < 64; ++i)
        classes.beforeMessage(message.body[i]);
    return 0;
}
