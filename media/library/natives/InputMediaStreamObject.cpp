// media/library/natives/InputMediaStreamObject.cpp
#include "media/library/natives/InputMediaStreamObject.h"

#include "gen/errors/ErrorIds.h"
#include "gen/platform/InputMediaStream.h"
#include "net/access/ASyncManager.h"
#include "net/access/NetworkASync.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace tvmplus {

namespace {

constexpr int32_t kNotReadable = 2029;
// Quick re-checks of a step not yet handled before the worker waits.
constexpr int kQuickChecks = 3;

class NotificationMessage final : public NetworkASync {
public:
    using NetworkASync::NetworkASync;
    void deliver(ASyncObject* target) override
    {
        static_cast<InputMediaStreamReader*>(target)->handleNotification();
    }
};

// Every reader of the process, for the waits of a virtual clock.
std::mutex& readersLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<InputMediaStreamReader*>& liveReaders()
{
    static std::vector<InputMediaStreamReader*> readers;
    return readers;
}

} // namespace

// --- InputMediaStreamReader -------------------------------------------------------------

InputMediaStreamReader::InputMediaStreamReader(CorePlayer* player, InputMediaStreamObject* stream,
    std::unique_ptr<medialibrary::MediaBufferSource> source)
    : ASyncObject(player)
    , m_player(player)
    , m_toplevel(stream->toplevel())
    , m_link(stream->link())
    , m_source(std::move(source))
{
    if (PlayerTvmCore* core = PlayerTvmCore::of(stream->core()))
        m_liveness = core->livenessToken();
    if (m_player)
        m_player->networkObjects()->add(this);
    std::lock_guard<std::mutex> hold(readersLock());
    liveReaders().push_back(this);
}

InputMediaStreamReader::~InputMediaStreamReader()
{
    {
        Lock hold(m_lock);
        m_stopRequested = true;
        m_wake.notify_all();
    }
    joinWorker();
    {
        std::lock_guard<std::mutex> hold(readersLock());
        auto& readers = liveReaders();
        readers.erase(std::remove(readers.begin(), readers.end(), this), readers.end());
    }
    holdStream(false);
    if (m_player)
        m_player->networkObjects()->remove(this);
}

void InputMediaStreamReader::joinWorker()
{
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id())
        m_worker.join();
}

void InputMediaStreamReader::setTotal(uint32_t total)
{
    Lock hold(m_lock);
    m_total = total;
}

uint32_t InputMediaStreamReader::bytesAvailable()
{
    Lock hold(m_lock);
    return m_available - m_position;
}

void InputMediaStreamReader::read(void* dst, uint32_t count)
{
    Lock hold(m_lock);
    if (m_available - m_position < count || !m_source->read(dst, m_position, count))
        throwEOF();
    m_position += count;
}

bool InputMediaStreamReader::isReadable()
{
    Lock hold(m_lock);
    return m_source && m_source->isLoaded();
}

void InputMediaStreamReader::open()
{
    Lock hold(m_lock);
    if (!m_notOpen)
        return;
    m_stopRequested = false;
    if (!m_loading && !m_workerRunning.load()) {
        joinWorker();
        m_available = 0;
        m_position = 0;
        m_loading = true;
        setFinished(false);
        updateKeepAlive();
        m_workerRunning = true;
        try {
            m_worker = std::thread([this] { threadMain(); });
        } catch (const std::system_error&) {
            m_workerRunning = false;
            m_loading = false;
            m_failed = true;
            postNotification();
            updateKeepAlive();
        }
    }
    m_notOpen = false;
}

void InputMediaStreamReader::close()
{
    Lock hold(m_lock);
    if (m_notOpen)
        return;
    // Only a running worker has something to stop.
    m_stopRequested = m_workerRunning.load();
    m_wake.notify_all();
    updateKeepAlive();
    m_notOpen = true;
}

void InputMediaStreamReader::streamGone()
{
    {
        Lock hold(m_lock);
        m_stopRequested = true;
        m_notOpen = true;
        m_wake.notify_all();
        m_link.reset();
    }
    holdStream(false);
    // Deleted by the player's registry; the destructor waits for a worker
    // still loading.
    if (!isClosed())
        ASyncObject::close();
    setFinished(true);
}

void InputMediaStreamReader::onClose()
{
    {
        Lock hold(m_lock);
        m_stopRequested = true;
        m_notOpen = true;
        m_wake.notify_all();
    }
    if (m_link && m_link->stream)
        m_link->stream->forgetReader(this);
    m_link.reset();
    holdStream(false);
    setFinished(true);
}

void InputMediaStreamReader::stopThread()
{
    Lock hold(m_lock);
    m_stopRequested = true;
    m_wake.notify_all();
}

void InputMediaStreamReader::waitForThread(int64_t, int64_t)
{
    stopThread();
    joinWorker();
}

void InputMediaStreamReader::postNotification()
{
    m_settledChange.notify_all();
    if (m_notificationPosted || !m_player || isClosed())
        return;
    m_notificationPosted = true;
    m_player->postNetworkMessage(new NotificationMessage(id()));
}

bool InputMediaStreamReader::settle(std::chrono::steady_clock::time_point deadline)
{
    if (m_settleFruitless)
        deadline = std::chrono::steady_clock::now();
    Lock hold(m_lock);
    const bool settled = m_settledChange.wait_until(hold, deadline, [this] { return settledLocked(); });
    m_settleFruitless = !settled;
    return settled;
}

bool InputMediaStreamReader::settleAll(CorePlayer& player, std::chrono::milliseconds budget)
{
    const auto deadline = std::chrono::steady_clock::now() + budget;
    // Held throughout: the workers waited for never take it.
    std::lock_guard<std::mutex> hold(readersLock());
    bool settled = true;
    for (InputMediaStreamReader* reader : liveReaders())
        if (reader->m_player == &player)
            settled = reader->settle(deadline) && settled;
    return settled;
}

void InputMediaStreamReader::threadMain()
{
    // The worker leaves the running state under the lock, with its last
    // notification posted: a close that takes the lock afterwards knows it
    // has nothing to stop (a stop asked of no worker would keep the stream
    // alive for good).
    struct Ended {
        InputMediaStreamReader* self;
        ~Ended()
        {
            Lock hold(self->m_lock);
            self->m_workerRunning = false;
            self->m_settledChange.notify_all();
        }
    } ended { this };
    auto end = [this] {
        m_workerRunning = false;
        m_settledChange.notify_all();
    };
    if (!m_source) {
        Lock hold(m_lock);
        m_loading = false;
        m_failed = true;
        postNotification();
        end();
        return;
    }
    // Encoding takes its time: outside the lock.
    if (!m_source->load()) {
        Lock hold(m_lock);
        m_loading = false;
        m_failed = true;
        postNotification();
        end();
        return;
    }
    Lock hold(m_lock);
    m_total = m_source->availableSize();
    m_loading = false;
    int checks = 0;
    for (;;) {
        if (m_stopRequested) {
            m_stopRequested = false;
            m_stopped = true;
            postNotification();
            end();
            return;
        }
        if (m_available >= m_total) {
            m_available = m_total;
            m_progressPending = true;
            m_completePending = true;
            postNotification();
            end();
            return;
        }
        if (m_progressPending) {
            if (++checks <= kQuickChecks) {
                hold.unlock();
                std::this_thread::yield();
                hold.lock();
                continue;
            }
            m_workerWaiting = true;
            m_settledChange.notify_all();
            m_wake.wait(hold);
            m_workerWaiting = false;
            continue;
        }
        checks = 0;
        m_progressPending = true;
        const uint64_t next = uint64_t(m_available) + kStep;
        if (next >= m_total) {
            m_available = m_total;
            m_completePending = true;
            postNotification();
            end();
            return;
        }
        m_available = uint32_t(next);
        postNotification();
    }
}

void InputMediaStreamReader::holdStream(bool hold)
{
    InputMediaStreamObject* stream = m_link ? m_link->stream : nullptr;
    if (hold == (m_keepAlive != nullptr) || (hold && !stream))
        return;
    if (hold) {
        m_keepAlive = stream;
        m_keepAliveRoot = std::make_unique<VHgc::GCRoot>(stream->gc(), &m_keepAlive, sizeof m_keepAlive);
        retainCounted(m_keepAlive);
        return;
    }
    InputMediaStreamObject* held = m_keepAlive;
    m_keepAlive = nullptr;
    m_keepAliveRoot->destroy();
    m_keepAliveRoot.reset();
    if (coreAlive())
        releaseCounted(held);
}

void InputMediaStreamReader::updateKeepAlive()
{
    const bool want = m_link && m_link->stream && coreAlive() && !isClosed()
        && (m_notificationPosted || m_stopRequested || m_loading);
    holdStream(want);
}

void InputMediaStreamReader::handleNotification()
{
    InputMediaStreamObject* stream = m_link ? m_link->stream : nullptr;
    if (!stream || !coreAlive()) {
        close();
        return;
    }
    bool failed = false;
    bool progress = false;
    bool complete = false;
    bool closed = false;
    uint32_t loaded = 0;
    uint32_t total = 0;
    {
        Lock hold(m_lock);
        m_notificationPosted = false;
        if (m_failed) {
            m_failed = m_completePending = m_progressPending = false;
            failed = true;
        } else if (m_progressPending) {
            progress = m_available != m_position || m_completePending;
            m_progressPending = false;
        }
        if (m_completePending) {
            m_completePending = false;
            m_notOpen = true;
            complete = true;
        }
        if (m_stopped) {
            m_stopped = false;
            m_notOpen = true;
            closed = true;
        }
        loaded = m_available;
        total = m_total;
    }
    // Alive while its events run, whatever their listeners drop.
    const bool wasHeld = m_keepAlive != nullptr;
    InputMediaStreamObject* guard = stream;
    retainCounted(guard);
    struct Release {
        InputMediaStreamObject* object;
        ~Release() { releaseCounted(object); }
    } release { guard };
    (void)wasHeld;
    if (failed)
        holdStream(false);
    TvmCore* core = stream->core();
    if (failed)
        stream->dispatchFileIOErrorEvent(
            core->internStringLatin1("ioError"), false, false, kLoadFailed, nullptr);
    if (progress)
        stream->dispatchProgressEvent(core->internStringLatin1("progress"), false, false, loaded, total);
    if (complete)
        stream->dispatchEventOfType(core->internStringLatin1("complete"), false, false);
    if (closed)
        stream->dispatchEventOfType(core->internStringLatin1("close"), false, false);
    Lock hold(m_lock);
    if (m_workerWaiting)
        m_wake.notify_all();
    if (failed) {
        hold.unlock();
        close();
        if (!isClosed())
            ASyncObject::close();
        return;
    }
    updateKeepAlive();
}

// --- InputMediaStreamObject -------------------------------------------------------------

InputMediaStreamObject::InputMediaStreamObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
    , m_link(std::make_shared<InputMediaStreamLink>())
{
    m_link->stream = this;
}

InputMediaStreamObject::~InputMediaStreamObject()
{
    m_link->stream = nullptr;
    if (InputMediaStreamReader* reader = m_reader) {
        m_reader = nullptr;
        reader->streamGone();
    }
}

void InputMediaStreamObject::attachSource(
    InputMediaStreamObject* stream, std::unique_ptr<medialibrary::MediaBufferSource> source)
{
    PlayerTvmCore* core = PlayerTvmCore::of(stream->core());
    const uint32_t total = source ? source->availableSize() : 0;
    auto* reader = new InputMediaStreamReader(core ? core->player() : nullptr, stream, std::move(source));
    reader->setTotal(total);
    if (InputMediaStreamReader* old = stream->m_reader)
        old->streamGone();
    stream->m_reader = reader;
}

InputMediaStreamObject* InputMediaStreamObject::create(Toplevel* toplevel)
{
    Atom argv[1] = { kUndefinedAtom };
    const Atom made = platformlib::InputMediaStream_new(toplevel, 0, argv);
    return atomIsObject(made) ? static_cast<InputMediaStreamObject*>(atomPointer<ScriptObject>(made))
                              : nullptr;
}

InputMediaStreamReader& InputMediaStreamObject::readable()
{
    if (!m_reader || !m_reader->isReadable())
        toplevel()->throwIOError(kNotReadable);
    return *m_reader;
}

void InputMediaStreamObject::open()
{
    if (!m_reader)
        return;
    m_reader->setEndian(m_endian);
    m_reader->setObjectEncoding(m_objectEncoding);
    m_reader->open();
}

void InputMediaStreamObject::close()
{
    if (m_reader)
        m_reader->close();
}

uint32_t InputMediaStreamObject::getBytesAvailable()
{
    return readable().bytesAvailable();
}

void InputMediaStreamObject::readBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length)
{
    InputMediaStreamReader& in = readable();
    static_cast<PlayerToplevel*>(toplevel())->checkNull(bytes, "bytes");
    in.readBytes(bytes->store(), offset, length);
}

bool InputMediaStreamObject::readBoolean()
{
    return readable().readBoolean();
}

int32_t InputMediaStreamObject::readByte()
{
    return int8_t(readable().readUnsignedByte());
}

uint32_t InputMediaStreamObject::readUnsignedByte()
{
    return readable().readUnsignedByte();
}

int32_t InputMediaStreamObject::readShort()
{
    return int16_t(readable().readUnsignedShort());
}

uint32_t InputMediaStreamObject::readUnsignedShort()
{
    return readable().readUnsignedShort();
}

int32_t InputMediaStreamObject::readInt()
{
    return int32_t(readable().readUnsignedInt());
}

uint32_t InputMediaStreamObject::readUnsignedInt()
{
    return readable().readUnsignedInt();
}

double InputMediaStreamObject::readFloat()
{
    return readable().readFloat();
}

double InputMediaStreamObject::readDouble()
{
    return readable().readDouble();
}

String* InputMediaStreamObject::readMultiByte(uint32_t length, String* charSet)
{
    InputMediaStreamReader& in = readable();
    static_cast<PlayerToplevel*>(toplevel())->checkNull(charSet, "charSet");
    return in.readMultiByte(length, charSet);
}

String* InputMediaStreamObject::readUTF()
{
    return readable().readUTF();
}

String* InputMediaStreamObject::readUTFBytes(uint32_t length)
{
    return readable().readUTFBytes(length);
}

Atom InputMediaStreamObject::readObject()
{
    return readable().readObject();
}

void InputMediaStreamObject::setObjectEncoding(uint32_t version)
{
    if (version != 0 && version != 3)
        toplevel()->throwArgumentErrorName(errors::kError2008, "objectEncoding");
    m_objectEncoding = version;
    if (m_reader)
        m_reader->setObjectEncoding(version);
}

String* InputMediaStreamObject::getEndian()
{
    return core()->internStringLatin1(m_endian == DataIOBase::kLittleEndian ? "littleEndian" : "bigEndian");
}

void InputMediaStreamObject::setEndian(String* type)
{
    static_cast<PlayerToplevel*>(toplevel())->checkNull(type, "endian");
    if (type->equalsLatin1("bigEndian"))
        m_endian = DataIOBase::kBigEndian;
    else if (type->equalsLatin1("littleEndian"))
        m_endian = DataIOBase::kLittleEndian;
    else
        toplevel()->throwArgumentErrorName(errors::kError2008, "type");
    if (m_reader)
        m_reader->setEndian(m_endian);
}

// public function InputMediaStream()
void InputMediaStream_construct(InputMediaStreamObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

} // namespace tvmplus
