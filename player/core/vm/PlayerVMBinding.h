// player/core/vm/PlayerVMBinding.h
//
// PlayerVMBinding: what the player's frame driver and pause paths ask of its
// VM binding, answered by the player's core. A hold of the player pauses the
// script timeout and the release that ends the last hold resumes it. The
// frame's enter-frame event goes to the stage of every display list the
// core knows, its queued actions are the core's per-frame step, and the
// throttle states reach the core's throttle listeners. Work the player runs
// on its own (the reset's shared-object flush) runs in an exception frame of
// the core; its script error is reported as uncaught.
//
// The binding made by PlayerTvmCore::create owns its core: the player owns
// the binding and deletes it in cleanup, so no core outlives its player.
// The services attached to it end before the core.
#pragma once

#include "player/core/VMBinding.h"

#include <memory>
#include <vector>

namespace tvmplus {

class PlayerSamplerCore;
class PlayerTvmCore;

class PlayerVMBinding final : public VMBinding {
public:
    // A binding to a core someone else owns (and ends before the player).
    explicit PlayerVMBinding(PlayerTvmCore* core);
    // A binding that owns its core.
    explicit PlayerVMBinding(std::unique_ptr<PlayerTvmCore> core);
    ~PlayerVMBinding() override;
    PlayerTvmCore* core() const { return m_core; }
    TvmCore* vmCore() const override;
    telemetry::TelemetrySampler* telemetrySampler() const override;
    telemetry::MemoryTelemetrySampler* telemetryMemorySampler() const override;
    // A service made for the core by a subsystem above it (event dispatch,
    // input delivery), owned by the binding and ended, last attached
    // first, before the core it serves.
    template <class T> T* attach(std::unique_ptr<T> service)
    {
        T* held = service.get();
        m_attached.emplace_back(service.release(), [](void* p) { delete static_cast<T*>(p); });
        return held;
    }

    void dispatchThrottleEvent(const char* state, double rate) override;
    void dispatchEnterFrame() override;
    void executeQueuedActions() override;
    void setHeld(bool held) override;
    void dispatchActivate(bool active) override;
    bool requestExit() override;
    bool resolveUrl(const char* url, const char* base, UrlResolution& out) override;
    bool mapUrl(const char* url, std::string& path) override;
    void pauseTimeout() override;
    void resumeTimeout() override;
    void announceStageResize() override;
    void dispatchRenderEvent(DisplayList* list) override;
    void dispatchPendingStageNotices() override;
    void announceDisplayContext(bool forStageVideo) override;
    bool reportingUncaughtError() const override;
    void runReportingErrors(const std::function<void()>& work, bool report) override;
    void enqueueConstruct(SObject* node) override;
    void enqueueFrameScripts(SObject* node) override;
    bool hasFrameScripts(SObject* node) override;
    void forgetQueuedNodes(SObject* subtree) override;
    void registerBlock(const uint8_t* bytes, size_t length, ScriptPlayer* movie, bool runInitNow) override;
    bool bindSymbolClass(ScriptPlayer* movie, CharacterDefinition* character, const char* className) override;
    void runPendingScriptInits() override;
    CharacterDefinition* findCharacterForClass(ScriptPlayer* movie, const char* className) override;
    CharacterDefinition* findRegisteredFont(
        ScriptPlayer* movie, const std::string& fullName, bool compactOutline) override;
    ScriptObject* decodePlaceObjectMetadata(
        ScriptPlayer* movie, const uint8_t* bytes, size_t length) override;

private:
    // The samplers the player's telemetry configuration asks for, made
    // with the binding (PlayerVMBindingTelemetry below).
    void createTelemetrySamplers();

    PlayerTvmCore* m_core;
    std::unique_ptr<PlayerTvmCore> m_owned;
    std::vector<std::unique_ptr<void, void (*)(void*)>> m_attached;
    std::unique_ptr<PlayerSamplerCore> m_samplers;
};

} // namespace tvmplus
