// media/library/natives/InputMediaStreamObject.h
//
// InputMediaStreamObject: the native half of InputMediaStream. A stream
// made by script code has no reader: its reads raise IOError 2029 and open
// and close do nothing. A picker attaches a reader over the picture's
// source (attachSource).
//
// InputMediaStreamReader: one of the player's asynchronous objects and the
// data input the typed reads go through. Opening starts a worker that
// loads (encodes) the source outside the lock and then releases the bytes
// 8192 at a time, one step for each notification the player's thread has
// handled; at most one notification is on its way, the flags under the
// lock say what happened. The player's thread turns them into "ioError"
// (2032), "progress", "complete" and "close", in that order.
//
// While a notification may still come (one posted, a stop asked, a load
// under way), the reader keeps the script object alive, even when script
// code has dropped it. The object's finaliser closes the reader for good;
// the player's registry deletes it once its worker has ended.
#pragma once

#include "media/library/MediaBuffer.h"
#include "net/access/ASyncObject.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/bytes/DataInput.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class CorePlayer;

namespace VHgc {
class GCRoot;
}

namespace tvmplus {

class ByteArrayObject;
class InputMediaStreamObject;

// The stream object as its reader sees it: cleared when the object goes.
struct InputMediaStreamLink {
    InputMediaStreamObject* stream = nullptr;
};

class InputMediaStreamReader final : public ASyncObject, public DataInput {
public:
    static constexpr uint32_t kStep = 8192;
    static constexpr int32_t kLoadFailed = 2032;

    InputMediaStreamReader(CorePlayer* player, InputMediaStreamObject* stream,
        std::unique_ptr<medialibrary::MediaBufferSource> source);
    ~InputMediaStreamReader() override;

    Toplevel* toplevel() const override { return m_toplevel; }
    uint32_t available() override { return bytesAvailable(); }
    void read(void* dst, uint32_t count) override;

    uint32_t bytesAvailable();
    // The source has loaded its bytes.
    bool isReadable();
    void open();
    void close();
    // The player's thread: the worker's notification.
    void handleNotification();
    // The stream object is finalised: no event reaches it any more.
    void streamGone();
    void setTotal(uint32_t total);

    bool isWorking() const override { return m_workerRunning.load(); }
    // On a virtual clock, before the player's message pass: waits until the
    // worker can go no further without the player's thread (it has ended,
    // or its load is done and its step's notification is on its way, or it
    // waits for one to be handled), however slowly the machine ran the
    // load. Gives up at deadline; after a wait that ran out, later calls
    // only look (a load that never ends stalls no frame after the first)
    // until the reader is found settled again. False when it gave up.
    bool settle(std::chrono::steady_clock::time_point deadline);
    // settle of every reader of player, within budget of wall time all
    // told; on the player's thread, the only one that deletes readers.
    // False when one gave up.
    static bool settleAll(CorePlayer& player, std::chrono::milliseconds budget);
    // Whether the reader keeps its stream alive: work or events to come.
    bool holdsStream() const { return m_keepAlive != nullptr; }
    // Closed (a failure, the player's objects closing): the stream object
    // lets go of the reader, which the registry then deletes.
    void onClose() override;
    void stopThread() override;
    void waitForThread(int64_t, int64_t) override;

private:
    using Lock = std::unique_lock<std::recursive_mutex>;
    void threadMain();
    void postNotification();
    // Under the lock: what settle waits for.
    bool settledLocked() const
    {
        return !m_workerRunning.load() || (!m_loading && (m_notificationPosted || m_workerWaiting));
    }
    void updateKeepAlive();
    void holdStream(bool hold);
    bool coreAlive() const { return !m_liveness.expired(); }
    void joinWorker();

    CorePlayer* m_player;
    Toplevel* m_toplevel;
    std::shared_ptr<InputMediaStreamLink> m_link;
    // The stream while the reader keeps it alive (a root and a count).
    InputMediaStreamObject* m_keepAlive = nullptr;
    std::unique_ptr<VHgc::GCRoot> m_keepAliveRoot;
    std::weak_ptr<const void> m_liveness;
    std::unique_ptr<medialibrary::MediaBufferSource> m_source;

    std::recursive_mutex m_lock;
    bool m_stopRequested = false;
    bool m_loading = false;
    bool m_notificationPosted = false;
    bool m_workerWaiting = false;
    bool m_progressPending = false;
    bool m_stopped = false;
    bool m_completePending = false;
    bool m_failed = false;
    uint32_t m_available = 0;
    uint32_t m_position = 0;
    std::condition_variable_any m_wake;
    // Told whenever the worker posts, starts to wait or ends (settle).
    std::condition_variable_any m_settledChange;
    // The last settle ran out of its time. Player's thread only.
    bool m_settleFruitless = false;
    uint32_t m_total = 0;
    bool m_notOpen = true;
    std::thread m_worker;
    std::atomic<bool> m_workerRunning { false };
};

class InputMediaStreamObject final : public EventDispatcherObject {
public:
    InputMediaStreamObject(VTable* vtable, ScriptObject* delegate);
    ~InputMediaStreamObject() override;

    InputMediaStreamReader* reader() const { return m_reader; }
    void forgetReader(InputMediaStreamReader* reader)
    {
        if (m_reader == reader)
            m_reader = nullptr;
    }
    const std::shared_ptr<InputMediaStreamLink>& link() const { return m_link; }

    // A reader over source for stream, its total the source's size so far.
    static void attachSource(
        InputMediaStreamObject* stream, std::unique_ptr<medialibrary::MediaBufferSource> source);
    // A new stream, as script code would make one (null when it cannot).
    static InputMediaStreamObject* create(Toplevel* toplevel);

    // --- Natives (declaration order) ----------------------------------------------
    void open();
    void close();
    uint32_t getBytesAvailable();
    void readBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length);
    bool readBoolean();
    int32_t readByte();
    uint32_t readUnsignedByte();
    int32_t readShort();
    uint32_t readUnsignedShort();
    int32_t readInt();
    uint32_t readUnsignedInt();
    double readFloat();
    double readDouble();
    String* readMultiByte(uint32_t length, String* charSet);
    String* readUTF();
    String* readUTFBytes(uint32_t length);
    Atom readObject();
    uint32_t getObjectEncoding() const { return m_objectEncoding; }
    void setObjectEncoding(uint32_t version);
    String* getEndian();
    void setEndian(String* type);

private:
    // The reader of a readable stream, else IOError 2029.
    InputMediaStreamReader& readable();

    InputMediaStreamReader* m_reader = nullptr;
    std::shared_ptr<InputMediaStreamLink> m_link;
    int32_t m_endian = DataIOBase::kBigEndian;
    uint32_t m_objectEncoding = DataIOBase::kDefaultObjectEncoding;
};

class InputMediaStreamClass final : public ClassClosure {
public:
    explicit InputMediaStreamClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    using InstanceType = InputMediaStreamObject;
};

} // namespace tvmplus
