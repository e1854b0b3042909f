// media/stream/netstream/natives/NetStreamObject.h
//
// NetStreamObject: the native half of vexa.net.NetStream, a net script
// object whose legacy peer (kind 16 while it owns a native stream) the
// constructor makes and hands to the legacy dispatcher with code 203. Its
// natives check arguments and state, convert values for the peer and
// reach the dispatcher (play, play2, onResult through invoke or
// directly); statistics and flags are read from the native stream. It is
// the stream's owner: status becomes a "netStatus" event, call results go
// to the script Responder, and the stream's metadata cached for "info"
// is dropped when a play fails.
//
// A stream whose peer is missing or not of kind 16 is invalid: nearly
// every native raises Error 2154 for it.
//
// NetStreamClass: the class object, holding the method constants.
#pragma once

#include "gen/platform/NetStream.h"
#include "media/stream/netstream/NetStream.h"
#include "net/access/bridge/NetScriptObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

class NetStream;

namespace tvmplus {

class ArrayObject;
class ByteArrayObject;
class NetConnectionObject;
class NetStreamPlayOptionsObject;
class SoundTransformObject;

class NetStreamClass final : public ClassClosure {
public:
    using InstanceType = class NetStreamObject;
    explicit NetStreamClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    platformlib::NetStreamClassSlots m_slots {};
};

class NetStreamObject final : public NetScriptObject, public NetStreamOwner {
public:
    NetStreamObject(VTable* vtable, ScriptObject* delegate);
    ~NetStreamObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives ---------------------------------------------------------------------
    void ctor(NetConnectionObject* connection, String* peerID);
    void onResult(int32_t streamId);
    void dispose();
    void play(const Atom* argv, uint32_t argc);
    void play2(NetStreamPlayOptionsObject* param);
    void preloadEmbeddedData(NetStreamPlayOptionsObject* param);
    ScriptObject* getInfo();
    // The fields of a NetStreamMulticastInfo, in its constructor's order.
    static constexpr int kMulticastInfoValues = 19;
    Atom getMulticastInfo();
    SoundTransformObject* getSoundTransform();
    void setSoundTransform(SoundTransformObject* value);
    bool getCheckPolicyFile();
    void setCheckPolicyFile(bool value);
    uint32_t getObjectEncoding();
    Atom getClient();
    void setClient(Atom value);
    double getMulticastPushNeighborLimit() { return multicastParameter(0); }
    void setMulticastPushNeighborLimit(double value) { setMulticastParameter(0, value); }
    double getMulticastWindowDuration() { return multicastParameter(1); }
    void setMulticastWindowDuration(double value) { setMulticastParameter(1, value); }
    double getMulticastRelayMarginDuration() { return multicastParameter(2); }
    void setMulticastRelayMarginDuration(double value) { setMulticastParameter(2, value); }
    double getMulticastAvailabilityUpdatePeriod() { return multicastParameter(3); }
    void setMulticastAvailabilityUpdatePeriod(double value) { setMulticastParameter(3, value); }
    double getMulticastFetchPeriod() { return multicastParameter(4); }
    void setMulticastFetchPeriod(double value) { setMulticastParameter(4, value); }
    bool getMulticastAvailabilitySendToAll() { return multicastParameter(5) != 0; }
    void setMulticastAvailabilitySendToAll(bool value) { setMulticastParameter(5, value ? 1 : 0); }
    bool getAudioReliable() { return requireStream()->reliable(0); }
    void setAudioReliable(bool value) { requireStream()->setReliable(0, value); }
    bool getVideoReliable() { return requireStream()->reliable(1); }
    void setVideoReliable(bool value) { requireStream()->setReliable(1, value); }
    bool getDataReliable() { return requireStream()->reliable(2); }
    void setDataReliable(bool value) { requireStream()->setReliable(2, value); }
    bool getUseHardwareDecoder();
    void setUseHardwareDecoder(bool value);
    bool getAudioSampleAccess() { return requirePublishingPeerStream()->audioSampleAccess(); }
    void setAudioSampleAccess(bool value) { requirePublishingPeerStream()->setAudioSampleAccess(value); }
    bool getVideoSampleAccess() { return requirePublishingPeerStream()->videoSampleAccess(); }
    void setVideoSampleAccess(bool value) { requirePublishingPeerStream()->setVideoSampleAccess(value); }
    String* getFarID() { return peerText(340); }
    String* getNearNonce() { return peerText(341); }
    String* getFarNonce() { return peerText(342); }
    ArrayObject* getPeerStreams();
    Atom getVideoStreamSettings() { return kNullObjectAtom; }
    void setVideoStreamSettings(Atom) { }
    // The switch of the stream's audio playout: false, and setting it does
    // nothing, while the stream has none.
    bool getUseJitterBuffer();
    void setUseJitterBuffer(bool value);
    void appendBytesAction(String* action);
    void appendBytes(ByteArrayObject* bytes);
    Atom invoke(uint32_t index, const Atom* argv, uint32_t argc)
    {
        return NetScriptObject::invoke(index, argv, argc);
    }
    Atom invokeWithArgsArray(uint32_t index, ArrayObject* args)
    {
        return NetScriptObject::invokeWithArgsArray(index, args);
    }

    // --- Operations of the class -----------------------------------------------------
    // The native stream, or null for an invalid stream.
    ::NetStream* stream() const;
    // The script NetConnection of the stream, or null.
    NetConnectionObject* connectionObject() const;
    uint64_t serial() const { return m_serial; }
    // Callbacks aimed at the stream itself go to its client.
    bool invokeBridgeCallback(const char* name, const ScriptAtom* args, int32_t count, ScriptObject* target,
        ScriptAtom* result) override;

    // --- NetStreamOwner --------------------------------------------------------------
    void forgetStreamMetadata() override;
    bool deliverStatus(const char* code, const char* level, const char* description, const char* details,
        const ScriptAtom* info, bool wantResult, const char* const* keys, const ScriptAtom* values) override;
    bool callClientHandler(const char* name, const ScriptAtom* values, int32_t count) override;
    void dispatchDataEvent(
        const char* handler, const ScriptAtom* values, int32_t count, double seconds) override;
    bool askPeerConnect(NetStreamOwner* subscriber) override;
    void placePeerStream(NetStreamOwner* subscriber, PeerPlace place) override;
    int ownerContentVersion() override;
    void streamGone() override { m_native = nullptr; }
    uint32_t ownerObjectEncoding() override { return getObjectEncoding(); }
    ScriptObject* scriptContext() override { return this; }
    bool deliverResponderResult(bool isResult, LegacyScriptObject* responder, ScriptAtom value) override;

    // Registers the dispatcher's row and the owner check: at start-up.
    static void install();

private:
    // Error 2154 for an invalid stream.
    ::NetStream* requireStream();
    // The peer-to-peer checks of the multicast parameters and sample
    // access: 2126 without a connected connection, 2154 without the peers'
    // kinds.
    ::NetStream* requirePeerSession();
    // ArgumentError 2154 unless the stream publishes over a connected
    // peer session.
    ::NetStream* requirePublishingPeerStream();
    double multicastParameter(int index);
    void setMulticastParameter(int index, double value);
    String* peerText(uint32_t code);
    // The URL checks of a play on a null connection; suppress leaves the
    // sandbox check's verdict unraised.
    void checkPlayUrl(const std::string& url, bool asfunctionCheck, bool suppress);
    void setCachedAtom(Atom* field, Atom value);

    ScriptObject* m_peerStreams = nullptr; // counted
    ScriptObject* m_client = nullptr; // counted
    Atom m_cachedMetaData = kUndefinedAtom; // counted
    Atom m_cachedXmpData = kUndefinedAtom; // counted
    uint64_t m_serial = 0;
    ::NetStream* m_native = nullptr; // owned by the peer; null once gone
    bool m_dying = false;
};

} // namespace tvmplus
