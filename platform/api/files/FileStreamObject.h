// platform/api/files/FileStreamObject.h
//
// FileStreamObject: the native half of vexa.filesystem.FileStream. It
// checks each call, keeps the stream's byte order, object encoding and
// read-ahead, and forwards the work to its implementation: a
// SyncFileStream for open, an AsyncFileStream with a thread of its own for
// openAsync. Typed reads and writes are the runtime's DataInput and
// DataOutput over the implementation's raw operations, so they behave as a
// byte array's do.
//
// FileStreamAsyncWorker: what both implementations share. It is one of the
// player's asynchronous objects, so messages posted to it (a deferred
// flush, a worker thread's notification) arrive on the player's thread,
// and none arrives once it has left the registry (closed). Detaching cuts
// the link to the owner both ways; an implementation outlives its owner
// until the player's registry reaps it.
#pragma once

#include "net/access/ASyncObject.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/builtins/bytes/DataInput.h"
#include "runtime/builtins/bytes/DataOutput.h"

#include <cstdint>
#include <memory>
#include <vector>

class CorePlayer;

namespace VHgc {
class GCRoot;
}

namespace tvmplus {

class ByteArrayObject;
class FileObject;
class FileStreamObject;
class FileStreamAsyncWorker;

// The error ids the streams raise.
namespace streamerrors {
constexpr int32_t kNoStreamOpened = 2029;
constexpr int32_t kInvalidParameter = 2004;
constexpr int32_t kOutOfRange = 2006;
constexpr int32_t kSequenceError = 2037;
constexpr int32_t kInsufficientResources = 3005;
} // namespace streamerrors

// The link between a FileStream and its implementation, shared by both so
// that neither touches the other once it is gone.
struct FileStreamLink {
    FileStreamObject* owner = nullptr;
    FileStreamAsyncWorker* stream = nullptr;
};

class FileStreamAsyncWorker : public ASyncObject, public DataInput, public DataOutput {
public:
    // The file-mode bits.
    static constexpr int32_t kRead = 0x01;
    static constexpr int32_t kWrite = 0x02;
    static constexpr int32_t kCreate = 0x10;
    static constexpr int32_t kTruncate = 0x20;
    static constexpr int32_t kAppend = 0x40;
    // Registered with player's asynchronous objects.
    FileStreamAsyncWorker(CorePlayer* player, FileStreamObject* owner, int32_t mode);
    ~FileStreamAsyncWorker() override;

    Toplevel* toplevel() const override { return m_toplevel; }
    // DataInput and DataOutput over the raw operations: read takes exactly
    // count bytes (EOFError 2030 when the raw read runs dry), write hands
    // every byte over.
    uint32_t available() override { return bytesAvailable(); }
    void read(void* dst, uint32_t count) override;
    void write(const void* src, uint32_t count) override;

    // --- The implementations' raw operations -----------------------------------
    virtual uint32_t bytesAvailable() = 0;
    // Up to n bytes (0 at the end).
    virtual uint32_t readRaw(void* dst, uint32_t n) = 0;
    // Takes some of the n bytes; their count (never 0 for n > 0).
    virtual uint32_t writeRaw(const void* src, uint32_t n) = 0;
    virtual void setPosition(uint64_t position) = 0;
    virtual uint64_t getPosition() = 0;
    virtual void truncate() = 0;
    virtual void listenersChanged() { }
    virtual void closeStream() = 0;
    // Closes without raising anything (the owner is gone or replaced).
    virtual void abandon() = 0;
    virtual void setReadAhead(uint64_t) { }
    // Ends what availableBytes offered (the object readers call it).
    virtual void endPeek() { }

    bool streamClosed() const { return m_closed; }
    int32_t mode() const { return m_mode; }
    FileStreamObject* owner() const { return m_link ? m_link->owner : nullptr; }
    void setHasOutputProgressListener(bool has) { m_hasOutputProgressListener = has; }

    // Cuts the link with the owner: its stream pointer is cleared and the
    // owner reference dropped.
    void detach();
    // Detached, closed and out of the registry (reaped later).
    void retire();

protected:
    // Whether the script core still runs: once it is gone neither the
    // owner nor the collector is touched again.
    bool coreAlive() const { return !m_liveness.expired(); }
    // Holds or drops the counted reference that keeps the owner alive.
    void holdOwner(bool hold);
    bool holdsOwner() const { return m_heldOwner != nullptr; }
    void onClose() override;

    CorePlayer* m_player;
    Toplevel* m_toplevel;
    std::shared_ptr<FileStreamLink> m_link;
    // The owner while the stream keeps it alive (a collector root and a
    // counted reference).
    FileStreamObject* m_heldOwner = nullptr;
    std::unique_ptr<VHgc::GCRoot> m_ownerRoot;
    bool m_hasOutputProgressListener = false;
    bool m_closed = false;
    int32_t m_mode;
    std::weak_ptr<const void> m_liveness;
};

class FileStreamObject final : public EventDispatcherObject {
public:
    FileStreamObject(VTable* vtable, ScriptObject* delegate);
    ~FileStreamObject() override;

    FileStreamAsyncWorker* stream() const { return m_link->stream; }
    const std::shared_ptr<FileStreamLink>& link() const { return m_link; }
    uint64_t readAheadValue() const { return m_readAhead; }
    bool hasIOErrorListener() const { return m_hasIOErrorListener; }
    bool hasProgressListener() const { return m_hasProgressListener; }
    bool hasCompleteListener() const { return m_hasCompleteListener; }
    bool hasCloseListener() const { return m_hasCloseListener; }

    // --- Natives (declaration order) ----------------------------------------------
    void open(FileObject* file, String* fileMode);
    void openAsync(FileObject* file, String* fileMode);
    double getPosition();
    void setPosition(double value);
    double getReadAhead();
    void setReadAhead(double value);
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
    void writeBytes(ByteArrayObject* bytes, uint32_t offset, uint32_t length);
    void writeBoolean(bool value);
    void writeByte(int32_t value);
    void writeShort(int32_t value);
    void writeInt(int32_t value);
    void writeUnsignedInt(uint32_t value);
    void writeFloat(double value);
    void writeDouble(double value);
    void writeMultiByte(String* value, String* charSet);
    void writeUTF(String* value);
    void writeUTFBytes(String* value);
    void writeObject(Atom object);
    uint32_t getObjectEncoding() const { return m_objectEncoding; }
    void setObjectEncoding(uint32_t version);
    String* getEndian();
    void setEndian(String* type);
    void truncate();
    void close();

protected:
    void listenerAdded(String*) override { listenersChanged(); }
    void listenerRemoved(String*) override { listenersChanged(); }

private:
    void openWith(FileObject* file, String* fileMode, bool async);
    void listenersChanged();
    // The open stream with the read or write bit, else IOError 2029.
    FileStreamAsyncWorker& reading();
    FileStreamAsyncWorker& writing();
    FileStreamAsyncWorker& checked(int32_t bit);
    void checkNull(const void* value, const char* name);

    std::shared_ptr<FileStreamLink> m_link;
    int32_t m_endian = DataIOBase::kBigEndian;
    uint32_t m_objectEncoding = DataIOBase::kDefaultObjectEncoding;
    uint64_t m_readAhead = UINT64_MAX;
    bool m_hasIOErrorListener = false;
    bool m_hasProgressListener = false;
    bool m_hasCompleteListener = false;
    bool m_hasCloseListener = false;
};

class FileStreamClass final : public ClassClosure {
public:
    explicit FileStreamClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    using InstanceType = FileStreamObject;
};

} // namespace tvmplus
