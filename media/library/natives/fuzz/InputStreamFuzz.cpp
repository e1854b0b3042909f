// media/library/natives/fuzz/InputStreamFuzz.cpp: a picked picture's stream
// read with any interleaving of opens, closes, typed reads and message
// passes. The input's first byte says how many of the following bytes are
// the steps; the rest are the picture's encoded bytes. A script error (not
// readable, end of file) is an answer; a crash, a read of more bytes than
// arrived or a count above the data's size is a fault.
#include "media/library/MediaBuffer.h"
#include "media/library/natives/InputMediaStreamObject.h"
#include "net/access/ASyncManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/fuzz/KeptAllocations.h"
#include "player/core/vm/fuzz/PlayerFuzzCore.h"
#include "player/platformlib/PlatformLibraries.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/exec/MethodFrame.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

using namespace tvmplus;

namespace {

class FuzzSource final : public medialibrary::MediaBufferSource {
public:
    explicit FuzzSource(std::vector<uint8_t> bytes)
        : m_bytes(std::move(bytes))
    {
    }
    bool read(void* dst, uint32_t offset, uint32_t size) override
    {
        if (!m_loaded || offset > m_bytes.size() || size > m_bytes.size() - offset)
            return false;
        std::copy_n(m_bytes.data() + offset, size, static_cast<uint8_t*>(dst));
        return true;
    }
    bool isLoaded() override { return m_loaded; }
    uint32_t availableSize() override { return m_loaded ? uint32_t(m_bytes.size()) : 0; }
    bool load() override
    {
        m_loaded = true;
        return true;
    }

private:
    std::vector<uint8_t> m_bytes;
    std::atomic<bool> m_loaded { false };
};

fuzz::PlayerFuzzToplevel& host()
{
    static fuzz::PlayerFuzzToplevel made(installPlatformLibraries);
    return made;
}

void pass(CorePlayer* player)
{
    player->processMessageQueue(1000);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // What lives for the whole run is made on first use (the media classes,
    // the asynchronous readers' worker): one input made of an open, passes,
    // a read and a close makes it here, so that no input seems to leave
    // memory behind; and the checker, which does not see the collected heap
    // that refers to it, does not count it.
    const fuzz::KeptAllocations kept;
    host();
    static const uint8_t kWarmUp[] = { 7, 0, 5, 5, 6, 0x0A, 1, 5, 'w', 'a', 'r', 'm' };
    LLVMFuzzerTestOneInput(kWarmUp, sizeof kWarmUp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x40000)
        return 0;
    fuzz::PlayerFuzzToplevel& h = host();
    CodeContextFrameGuard code(h.core.get(), h.kept.toplevel->codeContext());
    const size_t stepCount = std::min<size_t>(data[0], size - 1);
    const uint8_t* steps = data + 1;
    std::vector<uint8_t> picture(data + 1 + stepCount, data + size);
    const uint32_t total = uint32_t(picture.size());
    InputMediaStreamObject* stream = InputMediaStreamObject::create(h.kept.toplevel);
    if (!stream)
        return 0;
    retainCounted(stream);
    InputMediaStreamObject::attachSource(stream, std::make_unique<FuzzSource>(std::move(picture)));
    uint64_t consumed = 0;
    for (size_t i = 0; i < stepCount; ++i) {
        const uint8_t step = steps[i];
        try {
            switch (step & 7) {
            case 0:
                stream->open();
                consumed = 0;
                break;
            case 1:
                stream->close();
                break;
            case 2:
                for (uint32_t n = 0; n < uint32_t(step >> 3); ++n) {
                    stream->readUnsignedByte();
                    ++consumed;
                }
                break;
            case 3:
                stream->readUTF();
                break;
            case 4:
                stream->readInt();
                consumed += 4;
                break;
            case 5:
                pass(h.player.get());
                std::this_thread::sleep_for(std::chrono::microseconds(step));
                break;
            case 6:
                if (stream->getBytesAvailable() > total)
                    __builtin_trap();
                break;
            case 7:
                stream->setEndian(h.core->internStringLatin1(step & 8 ? "littleEndian" : "bigEndian"));
                break;
            }
        } catch (const ScriptException& e) {
            const int32_t id = fuzz::thrownErrorId(e);
            if (id != 2029 && id != 2030 && id != 2032)
                __builtin_trap();
        }
        if (consumed > total)
            __builtin_trap();
    }
    // Whatever is under way ends, and the stream's messages are taken.
    stream->close();
    for (int i = 0; i < 50 && stream->reader() && stream->reader()->isWorking(); ++i) {
        pass(h.player.get());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    pass(h.player.get());
    releaseCounted(stream);
    // The stream and its reader live in system memory their objects free
    // when collected: collect now, so that the leak checker sees only what
    // this input truly left behind.
    h.gc->collect(false, true);
    // The collected stream left its reader finished: the player's frame
    // deletes such readers (and joins their workers); so does each input.
    if (ASyncManager* objects = h.player->networkObjects())
        objects->reapFinished(h.player.get());
    return 0;
}
