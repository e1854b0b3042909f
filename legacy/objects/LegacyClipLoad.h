// legacy/objects/LegacyClipLoad.h
//
// The MovieClipLoader and policy resolver dispatchers of older content,
// the load listener that ties a queued clip load to its loader, and the
// completions of the policy checks a legacy load or resolve waits for.
#pragma once

#include "player/core/net/URLRequest.h"

#include <cstdint>
#include <string>

class CorePlayer;
class LegacyScriptObject;
class UrlStreamSecurity;
struct LegacyNativeCall;

// Keeps its loader alive until its load is over. The request that carries
// it owns it, then the stream of its load: a load that never starts
// destroys it (loadNotStarted), as does the end of its events (loadEnded).
class LegacyClipLoadListener final : public LoadListener {
public:
    explicit LegacyClipLoadListener(LegacyScriptObject* loaderObject);
    ~LegacyClipLoadListener() override;
    LegacyClipLoadListener(const LegacyClipLoadListener&) = delete;
    LegacyClipLoadListener& operator=(const LegacyClipLoadListener&) = delete;

    void loadNotStarted() override;
    LegacyScriptObject* listenerObject() override { return loader; }
    std::string loadTargetPath() const override { return targetPath; }
    bool ownedByLoad() const override { return true; }
    void loadEnded() override { delete this; }

    std::string targetPath;
    // The level a numeric target named; -1 for a clip or text target.
    int32_t level = -1;
    LegacyScriptObject* loader = nullptr; // counted
};

void movieClipLoaderNative(LegacyNativeCall& call);
void policyResolverNative(LegacyNativeCall& call);
// A clip load's check: the request is queued whatever the verdict; the
// queue takes its listener.
void continueLegacyClipLoad(
    CorePlayer* player, URLRequest& request, UrlStreamSecurity& check, int32_t verdict);
// A data load's check: allowed, the request is queued; refused, its target
// object hears onData(undefined).
void policyCheckDone(CorePlayer* player, URLRequest& request, UrlStreamSecurity& check, int32_t verdict);
// The resolver's check: the object (null once collected) hears
// onResolveSuccess(url) or onResolveFailure(url) in its own context.
void reportLegacyResolve(CorePlayer* player, LegacyScriptObject* object, const std::string& url,
    UrlStreamSecurity& check, int32_t verdict);
