// net/p2p/P2PFlow.cpp
#include "net/p2p/P2PFlow.h"

#include "net/p2p/P2PInstance.h"
#include "net/p2p/P2PSession.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"

namespace p2p {

// Answers at least 1, so that rate() can divide by it even at the very start of a window.
uint32_t P2PRateMeter::elapsed(uint64_t time) const
{
    const uint32_t d = uint32_t(time - m_start);
    return d ? d : 1;
}

double P2PRateMeter::rate(uint64_t time) const
{
    // The time since the window's start, the window, and the bytes in it.
    const double d = elapsed(time);
    // With a window of 1000, 2000 bytes and a previous rate of 1000, time 500 gives 0.5 * 1000 +
    // 0.5 * 4000 = 2500, and time 1500 gives 0.5 * 2000 = 1000.
    const double w = m_window;
    const double bytes = double(m_bytes);
    // Nothing after two windows; fading in the second; before that the rate so far, eased in.
    if (d > 2 * w)
        return 0;
    if (d > w)
        return ((2 * w - d) / w) * (bytes / w * 1000);
    const double e = d / w;
    return (1 - e) * m_previous + e * (bytes / d * 1000);
}

void P2PRateMeter::add(uint64_t bytes, uint64_t time)
{
    const uint32_t d = uint32_t(time - m_start);
    if (d > m_window) {
        // Widened to 64 bits so that doubling a large window cannot overflow.
        if (d > 2 * uint64_t(m_window)) {
            m_previous = 0;
            m_start = time;
        } else {
            // Must come before the start and the byte count change, since rate() reads both. The
            // start then moves by one window and not to the present, so time already spent in the
            // new window counts.
            m_previous = rate(time);
            m_start += m_window;
        }
        m_bytes = 0;
    }
    m_bytes += bytes;
}

P2PFlow::P2PFlow(P2PInstance* instance, void* context)
    : m_instance(instance)
    , m_context(context)
    , m_delegate(instance->delegate())
    , m_meter(instance->host() ? instance->now() : 0)
{
}

P2PFlow::~P2PFlow()
{
    p2pRelease(m_session);
}

void P2PFlow::bindSession(P2PSession* session)
{
    // Retained before the old one is released, so binding the same session again cannot drop its
    // last reference.
    p2pRetain(session);
    p2pRelease(m_session);
    m_session = session;
}

bool P2PFlow::setDelegate(P2PFlowDelegate* delegate)
{
    // A null delegate is refused and the current one stays.
    if (!delegate)
        return false;
    m_delegate = delegate;
    return true;
}

bool P2PFlow::farAddress(void* buffer, uint32_t* length) const
{
    return m_session && length && m_session->address().copySocketAddress(buffer, length);
}

const void* P2PFlow::farIdentity() const
{
    return m_session ? m_session->certificate() : nullptr;
}

double P2PFlow::currentRate() const
{
    return m_meter.rate(m_instance->now());
}

double P2PFlow::deliveryRatio() const
{
    return deliveryRatioAt(m_instance->now());
}

void P2PFlow::account(uint64_t bytes, uint64_t delivered, uint64_t lost)
{
    accountAt(bytes, delivered, lost, m_instance->now());
}

double P2PFlow::deliveryRatioAt(uint64_t time) const
{
    // The ratio now, or the previous one blended in while the window is young.
    const double d = m_meter.elapsed(time);
    const double w = m_meter.window();
    double x = instantDeliveryRatio();
    if (d > 2 * w)
        return x;
    double e;
    if (d > w) {
        e = (2 * w - d) / w;
    } else {
        e = d / w;
        x = m_previousRatio;
    }
    // Blended with the flow's whole delivered share.
    const double g = m_lost == 0 ? 1.0 : double(m_delivered) / double(m_delivered + m_lost);
    return x * (1 - e) + e * g;
}

void P2PFlow::accountAt(uint64_t bytes, uint64_t delivered, uint64_t lost, uint64_t time)
{
    const uint32_t d = m_meter.elapsed(time);
    if (d > m_meter.window()) {
        // Taken before the counters are cleared and before the meter's add() moves its window,
        // because the ratio depends on both.
        m_previousRatio = d > 2 * uint64_t(m_meter.window()) ? instantDeliveryRatio() : deliveryRatioAt(time);
        m_delivered = 0;
        m_lost = 0;
    }
    m_meter.add(bytes, time);
    m_totalBytes += bytes;
    m_delivered += delivered;
    m_lost += lost;
}

void P2PFlow::setSessionGiveUpTime(uint32_t ms)
{
    if (m_session)
        m_session->setGiveUpTime(ms);
}

void P2PFlow::setSessionKeepaliveInterval(uint32_t ms)
{
    if (m_session)
        m_session->setKeepaliveInterval(ms);
}

uint32_t P2PFlow::sessionSmoothedRtt() const
{
    return m_session ? m_session->smoothedRtt() : 0;
}

uint32_t P2PFlow::sessionTimeoutEstimate() const
{
    return m_session ? m_session->timeoutEstimate() : 0;
}

uint32_t P2PFlow::nearNonce(uint8_t* buffer, uint32_t length) const
{
    // Without a session there are no keys to digest, so the answer is 0 and the buffer is not
    // touched.
    return m_session ? m_instance->crypto()->nearNonceDigest(buffer, length, m_session->keys()) : 0;
}

uint32_t P2PFlow::farNonce(uint8_t* buffer, uint32_t length) const
{
    return m_session ? m_instance->crypto()->farNonceDigest(buffer, length, m_session->keys()) : 0;
}

} // namespace p2p
