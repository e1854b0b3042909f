// net/p2p/P2PFlow.h
//
// P2PFlow: what every flow has, sending or receiving: its instance and
// session, the kind the group layer gives it, the user context and the
// delegate that receives its events, and the traffic statistics the host
// reports to scripts (rate, delivery ratio, round trip, nonces).
//
// P2PRateMeter: bytes per second over a window (5000 ms unless set): within
// the window the rate blends the previous window's rate with this one's,
// in the next window it fades out, after two windows it is 0.
#pragma once

#include "net/p2p/base/P2PObject.h"

#include <cstdint>

namespace p2p {

class P2PFlowDelegate;
class P2PInstance;
class P2PSession;

class P2PRateMeter : public P2PObject {
public:
    explicit P2PRateMeter(uint64_t start, uint32_t window = 5000)
        : m_window(window ? window : 1)
        , m_start(start)
    {
    }

    double rate(uint64_t time) const;
    void add(uint64_t bytes, uint64_t time);
    uint32_t window() const { return m_window; }
    void setWindow(uint32_t ms) { m_window = ms ? ms : 1; }
    uint64_t windowStart() const { return m_start; }
    // Milliseconds since the window started (32-bit; 1 when 0).
    uint32_t elapsed(uint64_t time) const;

private:
    uint32_t m_window;
    uint64_t m_start;
    uint64_t m_bytes = 0;
    double m_previous = 0;
};

class P2PFlow : public P2PObject {
public:
    P2PInstance* instance() const { return m_instance; }
    P2PSession* session() const { return m_session; }
    P2PFlowDelegate* delegate() const { return m_delegate; }
    bool setDelegate(P2PFlowDelegate* delegate);
    uint32_t kind() const { return m_kind; }
    void setKind(uint32_t kind) { m_kind = kind; }
    void* userContext() const { return m_context; }
    void setUserContext(void* context) { m_context = context; }

    virtual bool isOpen() const { return false; }
    virtual void close() { }
    virtual double instantDeliveryRatio() const { return 1.0; }
    virtual void onAddressChanged() = 0;
    // Whether the owner may write now (only sending flows ever may).
    virtual bool canSend() const { return false; }

    void setRateWindow(uint32_t ms) { m_meter.setWindow(ms); }
    bool farAddress(void* buffer, uint32_t* length) const;
    const void* farIdentity() const;
    double currentRate() const;
    double deliveryRatio() const;
    void account(uint64_t bytes, uint64_t delivered, uint64_t lost);
    uint64_t totalBytes() const { return m_totalBytes; }
    void setSessionGiveUpTime(uint32_t ms);
    void setSessionKeepaliveInterval(uint32_t ms);
    uint32_t sessionSmoothedRtt() const;
    uint32_t sessionTimeoutEstimate() const;
    uint32_t nearNonce(uint8_t* buffer, uint32_t length) const;
    uint32_t farNonce(uint8_t* buffer, uint32_t length) const;

    // The statistics at a given time (the accessors use now).
    double deliveryRatioAt(uint64_t time) const;
    void accountAt(uint64_t bytes, uint64_t delivered, uint64_t lost, uint64_t time);
    double rateAt(uint64_t time) const { return m_meter.rate(time); }

protected:
    P2PFlow(P2PInstance* instance, void* context);
    ~P2PFlow() override;
    // Retains the new session and releases the old.
    void bindSession(P2PSession* session);

private:
    P2PInstance* m_instance;
    P2PSession* m_session = nullptr;
    uint32_t m_kind = 0;
    void* m_context;
    P2PFlowDelegate* m_delegate;
    P2PRateMeter m_meter;
    uint64_t m_delivered = 0;
    uint64_t m_lost = 0;
    double m_previousRatio = 1.0;
    uint64_t m_totalBytes = 0;
};

} // namespace p2p
