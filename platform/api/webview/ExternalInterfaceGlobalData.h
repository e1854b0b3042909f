// platform/api/webview/ExternalInterfaceGlobalData.h
//
// ExternalInterfaceGlobalData: one player's external-interface bridge: the
// callbacks script registered for the host page to call (newest first), the
// ones a later registration of their name replaced, and the page support
// script offered once. Requests leave through the player's host operations,
// each after a script-access check; on this device no page answers them.
//
// ExternalInterfaceCallback: one registered callback, a collector root over
// its context and target while it lives: a closure of the current script
// generation, or a legacy handler object with the thread that registered it.
#pragma once

#include "player/core/ExternalInterfaceData.h"
#include "runtime/gc/GCRoot.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CorePlayer;
class LegacyScriptObject;
class ScriptThread;
class SecurityContext;

namespace tvmplus {

class ArrayObject;
class FunctionObject;
class Toplevel;

class ExternalInterfaceCallback : public VHgc::GCRoot {
public:
    ~ExternalInterfaceCallback() override = default;
    const std::string& name() const { return m_name; }
    SecurityContext* context() const { return m_refs.context; }
    // The host calls the callback with its request (and the arguments it
    // made ready, or null): the answer as text, or none.
    virtual std::optional<std::string> invoke(const std::string& request, ArrayObject* arguments) = 0;
    virtual bool isCurrentGeneration() const = 0;

protected:
    ExternalInterfaceCallback(CorePlayer* player, std::string name, SecurityContext* context, void* target);
    void* target() const { return m_refs.target; }
    CorePlayer* player() const { return m_player; }

private:
    // The collected objects the root keeps alive.
    struct Refs {
        SecurityContext* context;
        void* target;
    };
    CorePlayer* m_player;
    std::string m_name;
    Refs m_refs;
};

// A closure of the current generation, registered with addCallback.
class ScriptCallback final : public ExternalInterfaceCallback {
public:
    ScriptCallback(CorePlayer* player, std::string name, SecurityContext* context, FunctionObject* closure,
        bool hasNullCallback);
    std::optional<std::string> invoke(const std::string& request, ArrayObject* arguments) override;
    bool isCurrentGeneration() const override { return true; }
    bool hasNullCallback() const { return m_hasNullCallback; }

private:
    bool m_hasNullCallback;
};

// A legacy handler object, called as a function with the request.
class LegacyCallback final : public ExternalInterfaceCallback {
public:
    LegacyCallback(CorePlayer* player, std::string name, SecurityContext* context,
        LegacyScriptObject* handler, ScriptThread* thread);
    ~LegacyCallback() override;
    std::optional<std::string> invoke(const std::string& request, ArrayObject* arguments) override;
    bool isCurrentGeneration() const override { return false; }
    ScriptThread* thread() const { return m_thread; }

private:
    ScriptThread* m_thread;
};

// Whether a request may go out: the host page must be allowed to script
// the caller. The throwing form raises SecurityError 2060 instead of
// answering false.
struct ScriptAccessPolicy {
    Toplevel* throwingFrom = nullptr;
    bool allows(CorePlayer* player, SecurityContext* context) const;
};

class ExternalInterfaceGlobalData final : public ExternalInterfaceData {
public:
    explicit ExternalInterfaceGlobalData(CorePlayer* player)
        : m_player(player)
    {
    }
    ~ExternalInterfaceGlobalData() override = default;

    // The bridge of player, made on first use; null without a player.
    static ExternalInterfaceGlobalData* of(CorePlayer* player);

    // The host page's answer to a script text or a call-out request; none
    // for an empty text, a refused caller, or a page that answers nothing.
    std::optional<std::string> evaluate(
        SecurityContext* context, const std::string& text, const ScriptAccessPolicy& policy);
    std::optional<std::string> callOut(
        SecurityContext* context, const std::string& request, const ScriptAccessPolicy& policy);
    // Offers the page support script once (a refusing throwing policy
    // leaves it to be offered again).
    void installPageSupport(SecurityContext* context, const ScriptAccessPolicy& policy);
    // Registers callback; a live one of the same name is replaced only when
    // the new one's context may access the old one's (else the new one is
    // dropped: SecurityError 2059 from toplevel, or false without one).
    bool addCallback(std::unique_ptr<ExternalInterfaceCallback> callback, Toplevel* toplevel);
    void removeCallbacksOf(ScriptThread* thread) override;

    const ExternalInterfaceCallback* findCallback(const std::string& name) const;
    size_t liveCount() const { return m_live.size(); }
    size_t retiredCount() const { return m_retired.size(); }
    bool pageSupportInstalled() const { return m_supportInstalled; }

private:
    CorePlayer* m_player;
    bool m_supportInstalled = false;
    // Newest first.
    std::vector<std::unique_ptr<ExternalInterfaceCallback>> m_live;
    std::vector<std::unique_ptr<ExternalInterfaceCallback>> m_retired;
};

// The bridge's registrations at start-up: the player's maker of the
// bridge and the legacy objects' external-interface natives.
void installExternalInterface();

} // namespace tvmplus
