// net/mediaserver/local/LocalConnectionManager.h
//
// LocalConnectionManager: one player's side of one shared block (the
// global or the per-user one). It keeps the player's listeners (most
// recent first) and its pending sends (in order); each frame the player's
// network step runs pump, which takes the one message addressed to one of
// its listeners out of the slot, delivers it, and writes its own next
// pending message. The platform's subclass maps the block and supplies the
// lock and its clock; it calls removeAll from its destructor, while its
// lock still works.
//
// Listener and send records are the legacy object's (LocalConnectionObject
// makes them); their handles and contexts are collected objects, traced
// from the manager's root for as long as it keeps the records.
#pragma once

#include "net/mediaserver/local/LocalConnectionBlock.h"
#include "runtime/gc/GCRoot.h"

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <vector>

class CorePlayer;
class LegacyScriptObject;
class SecurityContext;
class WeakObjectHandle;

// What a delivery refused between a local-with-file and a remote movie
// tells the local-access prompt.
struct LocalAccessReport {
    bool filled = false;
    std::string localPath;
    std::string remoteText;
    // 0 the sender is the local side, 1 the receiver.
    int32_t localSide = 0;
    int32_t localVersion = 0;
    int32_t remoteVersion = 0;
};

class LocalConnectionListener {
public:
    LocalConnectionListener(int32_t sandboxType, WeakObjectHandle* handle, std::string name)
        : m_sandboxType(sandboxType)
        , m_handle(handle)
        , m_name(std::move(name))
    {
    }
    virtual ~LocalConnectionListener() = default;

    // The listening object, null once it has been collected.
    virtual LegacyScriptObject* object() const;
    virtual const std::string& name() const { return m_name; }
    virtual char version() const { return '3'; }
    virtual void deliver(const uint8_t* data, int32_t length, LocalAccessReport& report) = 0;
    virtual SecurityContext* securityContext() const;

    int32_t sandboxType() const { return m_sandboxType; }
    WeakObjectHandle* handle() const { return m_handle; }

private:
    int32_t m_sandboxType;
    WeakObjectHandle* m_handle;
    std::string m_name;
};

class LocalConnectionSend {
public:
    LocalConnectionSend(int32_t layoutVersion, SecurityContext* context, WeakObjectHandle* sender,
        std::vector<uint8_t> message)
        : m_layoutVersion(layoutVersion)
        , m_context(context)
        , m_sender(sender)
        , m_message(std::move(message))
    {
    }
    virtual ~LocalConnectionSend() = default;

    // The sending object, null once it has been collected.
    virtual LegacyScriptObject* sender() const;
    virtual int32_t length() const { return int32_t(m_message.size()); }
    virtual const uint8_t* data() const { return m_message.data(); }
    virtual void reportStatus(bool success) = 0;

    int32_t layoutVersion() const { return m_layoutVersion; }
    SecurityContext* context() const { return m_context; }
    WeakObjectHandle* senderHandle() const { return m_sender; }

private:
    int32_t m_layoutVersion;
    SecurityContext* m_context;
    WeakObjectHandle* m_sender;
    std::vector<uint8_t> m_message;
};

class LocalConnectionManager : public LocalConnectionBlock, private VHgc::GCRoot {
public:
    explicit LocalConnectionManager(CorePlayer* player);
    ~LocalConnectionManager() override;

    using LocalConnectionBlock::addListener;
    using LocalConnectionBlock::listenerVersion;

    CorePlayer* player() const { return m_player; }
    bool hasWork() const { return !m_listeners.empty() || !m_sends.empty(); }
    size_t pendingSends() const { return m_sends.size(); }
    size_t listenerCount() const { return m_listeners.size(); }

    // One frame's exchange with the block.
    void pump();
    // Registers a connecting object's listener; false when its object has
    // one here already or its name cannot be entered (after two
    // collections). A block whose lock cannot be taken registers nothing
    // and answers true.
    bool addListener(std::unique_ptr<LocalConnectionListener> listener);
    // The object's listener unlinked and its name removed: true when an
    // entry was removed.
    bool removeListenerOf(LegacyScriptObject* object);
    // Listeners whose objects have been collected: names removed, records
    // discarded.
    void dropDeadListeners();
    void queueSend(std::unique_ptr<LocalConnectionSend> send);
    // The first pending send written to the slot, unless the slot is busy.
    void sendNext();
    // Every listener's name removed and every record discarded.
    void removeAll();

private:
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;
    bool tryAdd(const LocalConnectionListener& listener);

    CorePlayer* m_player;
    std::list<std::unique_ptr<LocalConnectionListener>> m_listeners;
    std::deque<std::unique_ptr<LocalConnectionSend>> m_sends;
};
