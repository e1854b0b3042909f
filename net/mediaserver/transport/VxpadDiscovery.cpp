// net/mediaserver/transport/VxpadDiscovery.cpp
#include "net/mediaserver/transport/VxpadDiscovery.h"

#include "player/core/base/TRandomFast.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

const uint8_t kMagicCookie[4] = { 99, 130, 83, 99 };
constexpr uint8_t kVendorInfo = 43;
constexpr uint8_t kMessageType = 53;
constexpr uint8_t kRequestList = 55;
constexpr uint8_t kVendorClass = 60;
constexpr uint8_t kInform = 8;
constexpr uint8_t kAck = 5;
constexpr int kReceivePollMs = 20;

std::mutex& overrideLock()
{
    static std::mutex lock;
    return lock;
}

std::string& overrideHost()
{
    static std::string host;
    return host;
}

// Decimal digits at text (an optional '-' first), as the 32-bit integer
// they spell; what follows them is ignored.
int32_t decimal(const std::string& text)
{
    size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        at = 1;
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = (value * 10 + (text[at] - '0')) & 0xFFFFFFFF;
    return int32_t(uint32_t(negative ? -value : value));
}

// proxyinfo's value: host (a bracketed IPv6 address keeps its brackets)
// and port (-1 without ':', 0 for ':' without a digit).
void readProxyInfo(const std::string& value, ProxyRecord& record)
{
    size_t hostEnd = 0;
    if (!value.empty() && value[0] == '[') {
        const size_t close = value.find(']');
        if (close == std::string::npos) {
            record.host.clear();
            hostEnd = value.size();
        } else {
            hostEnd = close + 1;
            record.host = value.substr(0, hostEnd);
        }
    } else {
        hostEnd = value.find_first_of(":/");
        if (hostEnd == std::string::npos)
            hostEnd = value.size();
        record.host = value.substr(0, hostEnd);
    }
    if (hostEnd >= value.size() || value[hostEnd] != ':') {
        record.port = -1;
        return;
    }
    int64_t port = 0;
    for (size_t at = hostEnd + 1; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at)
        port = (port * 10 + (value[at] - '0')) & 0xFFFFFFFF;
    record.port = int32_t(uint32_t(port));
}

bool bannerMatches(const std::string& data)
{
    for (const char* banner : { VxpadDiscovery::kBanner, VxpadDiscovery::kOtherBanner })
        if (data.size() <= std::strlen(banner) && std::memcmp(data.data(), banner, data.size()) == 0)
            return true;
    return false;
}

} // namespace

std::string ProxyRecord::displayText() const
{
    const size_t user = host.rfind('@');
    const std::string shown = user == std::string::npos ? host : host.substr(user + 1);
    return shown + ":" + std::to_string(port);
}

DhcpMessage::DhcpMessage()
{
    std::memset(m_fixed, 0, sizeof m_fixed);
    std::memcpy(m_fixed + 236, kMagicCookie, 4);
}

uint32_t DhcpMessage::xid() const
{
    uint32_t value;
    std::memcpy(&value, m_fixed + 4, 4);
    return value;
}

void DhcpMessage::setXid(uint32_t xid)
{
    std::memcpy(m_fixed + 4, &xid, 4);
}

void DhcpMessage::addOption(uint8_t code, const std::string& data)
{
    auto at = m_options.begin();
    while (at != m_options.end() && at->first <= code)
        ++at;
    m_options.insert(at, { code, data });
}

const std::string* DhcpMessage::option(uint8_t code) const
{
    for (const auto& [optionCode, data] : m_options)
        if (optionCode == code)
            return &data;
    return nullptr;
}

std::vector<uint8_t> DhcpMessage::serialise() const
{
    std::vector<uint8_t> out(m_fixed, m_fixed + kFixedSize);
    for (const auto& [code, data] : m_options) {
        out.push_back(code);
        if (code == kPad || code == kEnd)
            continue;
        const size_t length = data.size() > 255 ? 255 : data.size();
        out.push_back(uint8_t(length));
        out.insert(out.end(), data.begin(), data.begin() + ptrdiff_t(length));
    }
    return out;
}

bool DhcpMessage::parse(const uint8_t* bytes, size_t length, DhcpMessage& message)
{
    if (length < kFixedSize || std::memcmp(bytes + 236, kMagicCookie, 4) != 0)
        return false;
    std::memcpy(message.m_fixed, bytes, kFixedSize);
    message.m_options.clear();
    // Options run to the last byte: an end option does not stop the walk,
    // and whatever follows it must be options too.
    for (size_t at = kFixedSize; at < length;) {
        const uint8_t code = bytes[at++];
        if (code == kPad || code == kEnd) {
            message.m_options.push_back({ code, std::string() });
            continue;
        }
        if (at >= length || bytes[at] == 0 || bytes[at] > length - at - 1)
            return false;
        const size_t size = bytes[at++];
        message.m_options.push_back({ code, std::string(reinterpret_cast<const char*>(bytes + at), size) });
        at += size;
    }
    return true;
}

VxpadDiscovery::VxpadDiscovery(std::function<int64_t()> clock)
    : m_clock(std::move(clock))
{
    for (Receiver& receiver : m_receivers)
        receiver.owner = this;
}

VxpadDiscovery::~VxpadDiscovery()
{
    closeSockets();
    m_wait.signal();
    for (Receiver& receiver : m_receivers)
        while (receiver.thread.isRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void VxpadDiscovery::setDestinationOverride(const std::string& host)
{
    std::lock_guard<std::mutex> hold(overrideLock());
    overrideHost() = host;
}

std::string VxpadDiscovery::destinationOverride()
{
    std::lock_guard<std::mutex> hold(overrideLock());
    return overrideHost();
}

std::vector<uint8_t> VxpadDiscovery::buildRequest(
    uint32_t xid, int64_t now, int32_t zone, const std::string& uri)
{
    DhcpMessage message;
    message.fixed()[0] = 1;
    message.setXid(xid);
    char text[512];
    std::snprintf(
        text, sizeof text, "tag=%s;timestamp=%d;zone=%d;uri=%s", "vxpadreq", int32_t(now), zone, uri.c_str());
    std::string vendor = text;
    if (vendor.size() > 255)
        vendor.resize(255);
    message.addOption(kVendorInfo, vendor);
    message.addOption(kMessageType, std::string(1, char(kInform)));
    message.addOption(kRequestList, std::string(1, char(kVendorInfo)));
    message.addOption(kVendorClass, kBanner);
    message.addOption(DhcpMessage::kEnd, std::string());
    return message.serialise();
}

bool VxpadDiscovery::parseReply(const uint8_t* bytes, size_t length, uint32_t xid, ProxyRecord& record)
{
    DhcpMessage message;
    if (!DhcpMessage::parse(bytes, length, message))
        return false;
    // Only an ACK to the request just sent.
    const std::string* banner = message.option(kVendorClass);
    const std::string* type = message.option(kMessageType);
    const std::string* vendor = message.option(kVendorInfo);
    if (!banner || !bannerMatches(*banner) || message.op() != 2 || !type || type->size() != 1
        || uint8_t((*type)[0]) != kAck || !vendor || vendor->empty() || message.xid() != xid)
        return false;
    // The tag first.
    const size_t semicolon = vendor->find(';');
    if (semicolon == std::string::npos)
        return false;
    const std::string first = vendor->substr(0, semicolon);
    const size_t equals = first.find('=');
    if (equals == std::string::npos || first.substr(0, equals) != "tag"
        || first.substr(equals + 1) != "vxpadresp")
        return false;
    // The items.
    ProxyRecord read;
    size_t at = semicolon + 1;
    while (at <= vendor->size()) {
        size_t end = vendor->find(';', at);
        if (end == std::string::npos)
            end = vendor->size();
        const std::string item = vendor->substr(at, end - at);
        at = end + 1;
        const size_t split = item.find('=');
        if (split == std::string::npos)
            continue;
        const std::string key = item.substr(0, split);
        const std::string value = item.substr(split + 1);
        if (key == "proxyinfo")
            readProxyInfo(value, read);
        else if (key == "timestamp")
            read.timestamp = decimal(value);
        else if (key == "wait")
            read.wait = decimal(value);
        else if (key == "affinity")
            read.affinity = decimal(value);
        else
            read.extras.emplace_back(key, value);
    }
    // A record without a proxy to reach is no answer.
    if (read.host.empty() || read.port == 0)
        return false;
    record = std::move(read);
    return true;
}

void VxpadDiscovery::discover(uint16_t port, const std::string& uri, int16_t zone, int32_t waitMs)
{
    // A fresh transaction id, so only replies to this request count.
    m_xid = uint32_t(integerNoiseHash(int32_t(m_clock())));
    const std::vector<uint8_t> request = buildRequest(m_xid, m_clock(), zone, uri);
    const std::string override = destinationOverride();
    // Send on each family that can, and listen for replies there.
    bool anyOpen = false;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        for (int i = 0; i < 2; ++i) {
            UdpSocket& socket = m_receivers[i].socket;
            const int family = i == 0 ? AF_INET : AF_INET6;
            bool sent = false;
            if (!override.empty()) {
                sockaddr_in to {};
                to.sin_family = AF_INET;
                to.sin_port = htons(port);
                if (family == AF_INET && inet_pton(AF_INET, override.c_str(), &to.sin_addr) == 1
                    && socket.open(AF_INET)) {
                    SocketAddress destination;
                    destination.assign(reinterpret_cast<const sockaddr*>(&to), sizeof to);
                    sent = socket.sendTo(request.data(), request.size(), destination)
                        == int64_t(request.size());
                }
            } else {
                sent = socket.broadcast(request.data(), request.size(), port, family);
            }
            if (!sent) {
                socket.close();
                continue;
            }
            anyOpen = true;
            m_receivers[i].thread.start(receiveBody, &m_receivers[i], kThreadName);
        }
    }
    // Replies gather while the caller's wait lasts.
    if (waitMs > 0 && anyOpen)
        m_wait.wait(waitMs);
    closeSockets();
}

void VxpadDiscovery::closeSockets()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (Receiver& receiver : m_receivers)
        receiver.socket.close();
}

void VxpadDiscovery::receiveBody(void* argument)
{
    auto* receiver = static_cast<Receiver*>(argument);
    receiver->owner->receiveLoop(*receiver);
}

void VxpadDiscovery::receiveLoop(Receiver& receiver)
{
    uint8_t datagram[kReceiveSize];
    for (;;) {
        // A suspended connect thread holds its receivers too.
        receiver.thread.checkSuspend();
        int handle;
        {
            std::lock_guard<std::recursive_mutex> hold(m_lock);
            if (!receiver.socket.isOpen())
                break;
            handle = receiver.socket.handle();
        }
        // A short wait, so a close from the connect thread ends the loop.
        pollfd entry { handle, POLLIN, 0 };
        if (::poll(&entry, 1, kReceivePollMs) <= 0)
            continue;
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        if (!receiver.socket.isOpen())
            break;
        SocketAddress sender;
        const int64_t got = receiver.socket.receiveFrom(datagram, sizeof datagram, sender);
        if (got < 0)
            continue;
        if (got == 0)
            break;
        // One byte back to the responder, then the reply itself.
        const uint8_t acknowledgement = 0;
        receiver.socket.sendTo(&acknowledgement, 1, sender);
        ProxyRecord record;
        if (parseReply(datagram, size_t(got), m_xid, record))
            m_records.push_back(std::move(record));
    }
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    receiver.socket.close();
}

std::optional<ProxyRecord> VxpadDiscovery::best()
{
    closeSockets();
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_records.empty())
        return std::nullopt;
    // The lowest affinity; a tie goes either way, by the clock's noise.
    const ProxyRecord* kept = &m_records.front();
    for (const ProxyRecord& record : m_records) {
        if (record.affinity < kept->affinity)
            kept = &record;
        else if (record.affinity == kept->affinity && (integerNoiseHash(int32_t(m_clock())) & 1))
            kept = &record;
    }
    return *kept;
}

size_t VxpadDiscovery::recordCount()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_records.size();
}
