// net/access/sockets/natives/fuzz/ReceiveFuzz.cpp
//
// libFuzzer target of a script socket's receive side: the input's first
// byte chooses the block sizes the peer's bytes arrive in; each block goes
// through the transport's poll into the connection, then alternately
// through the XML socket's zero-byte framing and the typed readers (in
// both byte orders). End-of-file and other script errors are answers; a
// crash, a sanitizer report, a hang or a lost byte is a fault.
//
// Fuzz build (scripts/fuzz.sh): target ReceiveFuzz.
// Seeds: net/access/sockets/natives/fuzz/Receive/seeds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gen/builtin/ByteArray.h"
#include "net/access/sockets/natives/SocketConnection.h"
#include "net/access/sockets/natives/XMLSocketFraming.h"
#include "runtime/builtins/bytes/ByteArrayClass.h"
#include "runtime/builtins/tests/LibraryHost.h"

namespace {

using namespace tvmplus;

class Owner final : public SocketConnectionOwner {
public:
    void onConnect() override { }
    void onSocketData(uint32_t count) override { received += count; }
    void onClose() override { }
    void onOutputProgress(uint32_t, uint32_t) override { }
    void onIOError() override { }
    void connectionClosed(bool) override { }
    uint64_t received = 0;
};

void run(library_host::LibraryHost& host, const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x10000)
        return;
    Toplevel* toplevel = host.toplevel();
    Atom none[1] = { kNullObjectAtom };
    auto* buffer = static_cast<ByteArrayObject*>(
        atomPointer<ScriptObject>(builtinlib::ByteArray_new(toplevel, 0, none)));
    Owner owner;
    auto* connection = new SocketConnection(toplevel, &owner);
    ScriptSocketTransport transport(nullptr, connection);
    const size_t block = size_t(data[0]) * 7 + 1;
    uint32_t inPacket = 0;
    uint64_t framed = 0;
    bool typed = false;
    for (size_t at = 1; at < size; at += block) {
        const size_t count = std::min(block, size - at);
        transport.queueReceived(data + at, count);
        transport.poll();
        library_host::runCatchingScriptErrors(host, [&] {
            if (typed) {
                connection->setEndian(data[at] & 1 ? DataIOBase::kLittleEndian : DataIOBase::kBigEndian);
                connection->readUnsignedShort();
                connection->readDouble();
                connection->readUTF();
            } else {
                scanAndSendMessages(buffer->store(), inPacket, *connection, [&](String*) { ++framed; });
            }
        });
        typed = !typed;
    }
    if (owner.received != size - 1)
        std::abort();
    if (inPacket != buffer->store().getLength())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tvmplus::library_host::LibraryHost host;
    run(host, data, size);
    return 0;
}
