// net/mediaserver/p2p/fuzz/GroupSpecifierFuzz.cpp: any text as the
// arguments of a group specifier: a name, passwords and salts, multicast
// addresses with and without a port and source, bootstrap peers. Every
// option made must be well formed (its length prefix counts its bytes),
// and a failed address must leave the specifier's text unchanged.
#include "net/mediaserver/p2p/GroupSpecifierCodec.h"
#include "runtime/gc/GCHeap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// vlu(length) then that many bytes of hex digits: the length of one
// option, or 0 when it is not one.
size_t optionLength(const std::string& text, size_t at)
{
    uint64_t length = 0;
    size_t i = at;
    for (;;) {
        if (i + 2 > text.size())
            return 0;
        const uint64_t byte = std::stoul(text.substr(i, 2), nullptr, 16);
        i += 2;
        length = length << 7 | (byte & 0x7f);
        if (!(byte & 0x80))
            break;
    }
    const size_t end = i + size_t(length) * 2;
    return end <= text.size() ? end - at : 0;
}

void checkOptions(const std::string& options)
{
    if (options.find_first_not_of("0123456789abcdef") != std::string::npos)
        abort();
    for (size_t at = 0; at < options.size();) {
        const size_t length = optionLength(options, at);
        if (!length)
            abort();
        at += length;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VHgc::GCHeapSettings settings;
    settings.hardLimit = ~size_t(0);
    settings.softLimit = 0;
    VHgc::GCHeap::create(settings);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    // Fields separated by zero bytes.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            fields.emplace_back();
        else
            fields.back() += char(data[i]);
    }
    fields.resize(std::max<size_t>(fields.size(), 6));
    const std::string& name = fields[0];
    GroupSpecifierText spec;
    if (!spec.construct(name, size & 1 ? 18 : 10).ok()) {
        if (!name.empty())
            abort();
        return 0;
    }
    spec.setPostingPassword(fields[1], fields[2]);
    spec.setPublishPassword(fields[2], fields[1]);
    spec.setMinGroupspecVersion(int(size % 5) - 1);
    spec.setPostingEnabled(size & 2);
    spec.addBootstrapPeer(groupspec::bytesHex(fields[5]));
    for (int round = 0; round < 2; ++round) {
        const std::string before = spec.toString();
        groupspec::PortArgument port;
        if (round)
            port = double(int64_t(fields[4].size()) * 1000 - 2000);
        const GroupspecStatus status = spec.addIPMulticastAddress(fields[3], port, fields[4]);
        if (!status.ok() && spec.toString() != before)
            abort();
        for (const std::string& address : { fields[3], fields[4] }) {
            const GroupspecResult six = groupspec::inetPtoHex6(address, port);
            if (six.ok() && six.text.size() != 36)
                abort();
            const GroupspecResult four = groupspec::inetPtoHex4(address, port);
            if (four.ok() && four.text.size() != 12)
                abort();
        }
    }
    const std::string text = spec.groupspecWithoutAuthorizations();
    if (text.compare(0, 2, "G:") != 0)
        abort();
    checkOptions(spec.authorizations());
    checkOptions(spec.groupspecExtras());
    return 0;
}
