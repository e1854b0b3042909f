// player/movie/natives/URLStreamObject.h
//
// URLStreamObject: the native half of vexa.net.URLStream, a download of raw
// bytes that script reads while they arrive. load checks the request's
// scheme for the caller, makes a ScriptURLStream and a data buffer and
// queues the stream for the player's network pump, whose start asks the
// request-policy check; the stream's reports become the events "open",
// "progress", "httpStatus", "complete", "ioError" and "securityError".
// URLLoaderObject: the native half of vexa.net.URLLoader (its slots only).
//
// Invariants:
//  1. Once the VM core's liveness token is gone (the core shut down),
//     opened, data, completion and failure reports change nothing and
//     dispatch nothing.
//  2. While the data buffer is held (a redirect's check is pending) bytes
//     are kept but neither offered nor reported; the allowed answer
//     reports them as one "progress" and then a completion that waited.
//  3. The data buffer exists from load until the stream detaches (close,
//     the next load, a refused check); reads without it raise 2029.
#pragma once

#include "gen/platform/URLLoader.h"
#include "gen/platform/URLStream.h"
#include "net/access/MovieRequests.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "player/movie/ScriptURLStream.h"
#include "player/movie/natives/URLStreamBuffer.h"

#include <memory>
#include <string>

namespace tvmplus {

class ArrayObject;
class ByteArrayObject;

class URLStreamObject final : public EventDispatcherObject,
                              public ScriptURLStream::Owner,
                              public MovieRequest {
public:
    URLStreamObject(VTable* vtable, ScriptObject* delegate);
    ~URLStreamObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    ScriptURLStream* stream() const { return m_stream.get(); }
    URLStreamBuffer* dataBuffer() const { return m_buffer.get(); }
    uint32_t bytesLoaded() const { return m_bytesLoaded; }
    uint32_t bytesTotal() const { return m_bytesTotal; }

    // --- ScriptURLStream::Owner ------------------------------------------------------
    void onOpen() override;
    void onData(const uint8_t* bytes, int32_t length) override;
    void onContentLength(int64_t length) override;
    void onComplete() override;
    void onFailed() override;
    void dispatchHttpStatus() override;
    // The response's header lines as URLRequestHeader elements of list.
    void appendResponseHeaders(ArrayObject* list, const std::string& text);
    void dispatchSecurityError(int32_t id, const std::string& first, const std::string& second) override;
    void holdData() override;
    void notifyRedirectStatus(
        int32_t status, bool redirected, const std::string& responseUrl, const std::string& headers) override;
    void streamUnlinked(ScriptURLStream* stream) override;
    void securityAnswered(UrlStreamSecurity& check, int32_t verdict) override;
    void discardData() override;

    // A "progress" with the byte counts.
    void dispatchProgress();
    // The held bytes are offered: one "progress" for them, then the
    // completion that waited.
    void releaseHeldData();
    // The request keeps the URL its load ended at.
    void recordResponseURL();
    // Unlinks and closes the stream, deletes the data buffer and drops the
    // request.
    void detachStream();
    // The movie whose code opened the load resets or unloads: the load ends
    // as close ends it.
    void closeMovieRequest() override { detachStream(); }

    // --- Natives (declaration order) --------------------------------------------
    void load(ScriptObject* request);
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
    uint32_t getBytesAvailable();
    Atom readObject();
    uint32_t getObjectEncoding() const { return m_objectEncoding; }
    void setObjectEncoding(uint32_t version);
    String* getEndian();
    void setEndian(String* type);
    bool getConnected() const { return m_buffer != nullptr; }
    void close();
    bool getDiskCacheEnabled() const { return m_diskCacheEnabled; }
    double getPosition() const { return 0; }
    void setPosition(double) { }
    double getLength() const { return 0; }
    void stop() { }

private:
    // Whether the VM core still runs (its liveness token lives).
    bool coreAlive() const { return !m_liveness.expired(); }
    // The buffer, or IOError 2029 without one.
    URLStreamBuffer& buffer();
    void dispatchOfTypeAsIO(const char* type);

    std::unique_ptr<URLStreamBuffer> m_buffer;
    int32_t m_objectReadDepth = 0;
    std::unique_ptr<ScriptURLStream> m_stream;
    ScriptObject* m_request = nullptr;
    int32_t m_endian = DataIOBase::kBigEndian;
    uint32_t m_objectEncoding = DataIOBase::kDefaultObjectEncoding;
    uint32_t m_bytesLoaded = 0;
    uint32_t m_bytesTotal = 0;
    bool m_completeReceived = false;
    bool m_diskCacheEnabled = false;
    int32_t m_savedStatus = -1;
    std::string m_savedRequestUrl;
    std::string m_savedResponseUrl;
    std::string m_savedHeaders;
    std::weak_ptr<const void> m_liveness;
    // The player's record of the movies' loads, while the load is in it.
    std::weak_ptr<MovieRequests> m_requestRecord;
};

class URLLoaderObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    ~URLLoaderObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    platformlib::URLLoaderSlots m_slots {};
};

} // namespace tvmplus
