// player/sharedobjects/SharedObjectRecord.h
//
// SharedObject: the native record of one open shared object, and
// SharedObjectList, the player's records. A record knows its paths, its
// name and flags and when its file must be written; its subclass (the
// script object's BoundSharedObject) writes and reads the members.
//
// Change detection: each flush builds the file image and compares it with
// the image last written or loaded; only a different image is written, and
// only a durable write clears the dirty flag, so a failed flush is retried
// by the next one.
//
// A file that is not a shared object's (bad header, fewer than 10 bytes,
// an unknown version) is moved aside before anything is loaded, so the
// first flush cannot overwrite what may be the only copy of a save. So is
// one whose header passes but whose members stop short or cannot be read:
// the object opens empty rather than with the part that was read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/core/PlayerSharedObjectList.h"
#include "player/sharedobjects/SharedObjectStore.h"

class CTFileManager;
class CorePlayer;
class LegacyScriptObject;
class SecurityContext;
struct LegacyNativeCall;

namespace tvmplus {

class BigEndianWriter;
class MediaServerConnection;
class SharedObjectList;

class SharedObject {
public:
    enum Flag : uint16_t { kPersistent = 1, kServerPersistent = 2, kLocal = 4, kSecure = 8 };

    SharedObject(SharedObjectList& list, SharedObjectPaths paths, std::string name, uint16_t flags);
    virtual ~SharedObject();
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;

    // The members: written into the buffer (true when one was), read from
    // the buffer's position up to end (false when they stop short of it or
    // cannot be read), and replaced by none. This record's own members are
    // those of its legacy peer's data object, in encoding 0 after the data
    // version.
    virtual bool writeBody(BigEndianWriter& out);
    virtual bool readBody(BigEndianWriter& in, int64_t end);
    virtual void resetData();

    // --- The legacy entry ----------------------------------------------------------------
    //
    // Legacy class 2106: the operation is the call's method id (2 flush the
    // object of the call's this, 202 find a local object, 203 a remote one,
    // 204 and 205 make one for a legacy peer, 302 one for a script object
    // behind its peer, 206 deleteAll, 207 getDiskUsage); the answer is the
    // call's result, undefined where the operation is refused. A found
    // object answers its peer.
    static void dispatchNativeCall(LegacyNativeCall& call);
    // Makes the record of the script object that peer (kind 39) wraps and
    // attaches it to that object; null when peer wraps no script object
    // that may take one. The script classes register it at start-up.
    using ScriptRecordMaker = SharedObject* (*)(SharedObjectList& list, SharedObjectPaths paths,
        std::string name, uint16_t flags, LegacyScriptObject* peer);
    static void registerScriptRecordMaker(ScriptRecordMaker maker);
    // The arguments as the operation reads them, converted in place.
    static void coerceNativeArguments(LegacyNativeCall& call);
    // Registers the entry in the legacy native table and the change
    // recording of legacy data (at start-up).
    static void installLegacyNative();
    // Fills the request's caller from the security context.
    static void describeCaller(SharedObjectRequest& request, CorePlayer* player, SecurityContext* context);
    // The legacy System object's "onStatus" hears of every object that
    // could not be made.
    static void reportFailed(CorePlayer* player);
    // "https:" after leading blanks, ASCII case ignored.
    static bool isHttpsUrl(const char* url);
    // The disk usage left for a domain's URL, after deleting its objects
    // first when asked.
    static int32_t usageForUrl(CorePlayer* player, std::string url, bool deleting);

    // The legacy peer: kind 19 for a record made for legacy content, whose
    // data object (kind 20) holds the members; kind 39 for a script
    // object's, which holds its members itself.
    LegacyScriptObject* legacyObject() const { return m_legacyObject; }
    LegacyScriptObject* legacyData() const;
    // A member of the data was assigned or deleted.
    void noteDataChanged();

    const SharedObjectPaths& paths() const { return m_paths; }
    const std::string& name() const { return m_name; }
    uint16_t flags() const { return m_flags; }
    bool isPersistent() const { return m_flags & kPersistent; }
    bool isSecure() const { return m_flags & kSecure; }
    bool isDirty() const { return m_dirty; }
    void setDirty() { m_dirty = true; }
    uint32_t extraWord() const { return m_extraWord; }
    // False once the player's list is gone or destroyed the record.
    bool isRegistered() const { return m_list != nullptr; }
    // Only while registered.
    SharedObjectList& list() const { return *m_list; }

    // The image into a fresh buffer; false when it must not be written.
    bool writeFile(BigEndianWriter& out, bool& empty);
    // Finds, checks and loads the file (once, at creation).
    void readFile();
    // Builds the image and marks the record dirty when it differs from
    // the last one.
    void refreshImage();
    bool replaceFile(const uint8_t* bytes, size_t length, bool empty);
    // 1 written or nothing to write, 0 failed.
    int flush(bool force, int32_t minimumSize);
    // The image's length; 0 for an object without members (or one whose
    // image cannot be made).
    uint32_t size();
    // Empties the data and deletes the file at once; false when the file
    // could not be deleted.
    bool clear();
    // Writes a dirty persistent record; a remote one sends what is pending
    // and lets go of its connection. Inside a handler the close waits for
    // the next service pass.
    void close();
    // Leaves the list (the player's reset, or the list going).
    void detach();

    // --- Remote objects ---------------------------------------------------------------
    //
    // Member sync flags: 0 clean, 1 changed here, 2 sent and awaiting the
    // server's success, 3 sent and changed again.

    bool isRemote() const { return !(m_flags & kLocal); }
    const std::string& remoteUri() const { return m_remoteUri; }
    void setRemoteUri(std::string uri) { m_remoteUri = std::move(uri); }
    MediaServerConnection* connection() const { return m_connection; }
    uint32_t version() const { return m_version; }
    bool useSent() const { return m_useSent; }
    bool awaitingFirstSync() const { return m_awaitingFirstSync; }
    // A member changed here: it goes with the next send.
    void noteChangeToSend() { m_changesToSend = true; }
    // Milliseconds between unforced sends; infinity sends only when forced.
    void setUpdateInterval(double milliseconds) { m_updateInterval = milliseconds; }
    double updateInterval() const { return m_updateInterval; }
    // Updates per second: below 0 once a frame of the root movie, 0 (or
    // NaN) only when forced, else every 1000 / fps ms; pending changes go at
    // once.
    void setFps(double fps);
    // A call of the subscribers' handler: arguments are the handler's name
    // and its arguments, each a ZMF0 value. Nothing unless connected and no
    // close waits for the handler running now.
    void sendHandlerCall(const uint8_t* arguments, size_t length);
    // A status of the object's own, as one the server sent.
    void reportStatus(const std::string& code, const std::string& level) { onStatus(code, level); }
    // A handler that a send-message event called is running.
    bool inHandler() const { return m_inHandler; }

    // Asks the server for the object (the use event, with params after a
    // '?' in the name when given). A connection to another application
    // reports "SharedObject.UriMismatch" and connects nothing; false then.
    bool connect(MediaServerConnection& connection, const std::string& params);
    // Forgets the connection; every member sent and not yet confirmed is to
    // be sent again after the next connect.
    void disconnect();
    // The members changed here, as request-change and request-remove events.
    void sendChanges(bool force);
    // The events of a message the server sent this object.
    void processMessage(BigEndianWriter& in, int32_t messageType);
    // The encoding of this object's messages (16 or 19).
    virtual int32_t messageType() const;

protected:
    // Remote members, in the subclass's own data. The change list is the
    // subclass's until endSync delivers it (notify: deliver even when empty).
    virtual bool writeChanges(BigEndianWriter& /*out*/) { return false; }
    virtual void beginSync() { }
    // Answers whether the member's flag said it was sent (bit 1).
    virtual bool changeMember(BigEndianWriter& /*body*/, int32_t /*messageType*/) { return false; }
    virtual void successMember(const std::string& /*name*/) { }
    virtual void clearMembers() { }
    virtual bool removeMember(const std::string& /*name*/) { return false; }
    virtual void endSync(bool /*notify*/) { }
    // Sent members go back to "changed here".
    virtual void resendAll() { }
    // A send-message event: the handler's name and arguments as ZMF0
    // values, for the subclass to call.
    virtual void callHandler(BigEndianWriter& /*body*/) { }
    // A status the server sent; one of level "error" that nothing took goes
    // to the connection's report.
    virtual void onStatus(const std::string& code, const std::string& level);

private:
    friend class SharedObjectList;
    bool loadImage(const std::vector<uint8_t>& bytes, const std::string& path);
    // Moves the file aside with one console line: the path, why, and
    // where it went.
    void setFileAside(const std::string& path, const char* why);
    void sendEvents(uint8_t event, const std::string& name);

    SharedObjectList* m_list;
    // A legacy record's peer owns it as native data; a script object's
    // peer is held, with the record, by the script object.
    LegacyScriptObject* m_legacyObject = nullptr;
    SharedObjectPaths m_paths;
    std::string m_name;
    uint16_t m_flags;
    uint32_t m_extraWord = 0;
    bool m_dirty = false;
    bool m_hasImage = false;
    bool m_imageEmpty = false; // the reference image has no member
    std::vector<uint8_t> m_dirtyImage;
    std::string m_remoteUri;
    MediaServerConnection* m_connection = nullptr;
    uint32_t m_version = 0;
    double m_updateInterval = 0;
    double m_lastSendTime = 0;
    bool m_useSent = false;
    bool m_inHandler = false;
    bool m_closeDeferred = false;
    bool m_awaitingFirstSync = true;
    bool m_changesToSend = false;
};

class SharedObjectList final : public PlayerSharedObjectList {
public:
    // With a file manager of its own, or the caller's (which outlives it).
    explicit SharedObjectList(CorePlayer* player);
    SharedObjectList(CorePlayer* player, CTFileManager& files);
    ~SharedObjectList() override;

    CorePlayer* player() const { return m_player; }
    CTFileManager& files() { return m_files; }
    SharedObjectRoots& roots() { return m_roots; }

    // The open record of key (ASCII case ignored) with no remote URI and
    // the given secure flag, or null. A remote object's key may equal a
    // local one's ("a" at "/app" and "a" of "rtmp://h/app"): it is never
    // the local object.
    SharedObject* find(const std::string& objectKey, bool secure) const;
    // The open remote record of key and URI (ASCII case ignored) kept on
    // the server or not as asked (flag kServerPersistent) and with the
    // given secure flag, or null. Whether it keeps a copy on this device is
    // for the caller to compare.
    SharedObject* findRemote(
        const std::string& objectKey, const std::string& remoteUri, bool serverPersistent, bool secure) const;
    void add(SharedObject* record);
    void remove(SharedObject* record);
    // Every open record stored in the second-root domain folder (ASCII case
    // ignored) is marked dirty.
    void markDirtyIn(const std::string& secondRootDomainDirectory);
    // The record whose legacy data object is data, or null.
    SharedObject* findByLegacyData(const LegacyScriptObject* data) const;
    // The record whose legacy peer is peer, or null.
    SharedObject* findByPeer(const LegacyScriptObject* peer) const;

    // A shared-object message a connection received: the open object of its
    // name, persistence and secure flag on that connection takes its events.
    void dispatchMessage(
        MediaServerConnection& connection, int32_t messageType, const uint8_t* bytes, size_t length);
    // A connection that closed: every open record it served forgets it, and
    // what they had sent is sent again after their next connect.
    void disconnectAll(MediaServerConnection& connection);

    // Flushes every persistent record; a script error of a member passes.
    void flushAll() override;
    // Each frame (flags 2) and at a reset (flags 1): remote records send
    // what is pending when their interval has passed, with bit 0 persistent
    // records are flushed, and deferred closes run.
    void service(uint32_t flags) override;
    void destroyAll() override;

    // One line to the console and the player's log.
    void announce(const std::string& text);

private:
    std::unique_ptr<CTFileManager> m_ownFiles;
    CorePlayer* m_player;
    CTFileManager& m_files;
    SharedObjectRoots m_roots;
    std::vector<SharedObject*> m_records; // newest last
};

} // namespace tvmplus
