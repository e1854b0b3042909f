// platform/ios/app/CTApplicationEvents.cpp
#include "platform/ios/app/CTApplicationEvents.h"

#include "platform/api/ApplicationObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"

namespace ctapplicationevents {

tvmplus::ApplicationObject* applicationObjectOf(CorePlayer* player)
{
    CorePlayer::VMBinding* binding = player ? player->vmBinding() : nullptr;
    auto* core = binding ? dynamic_cast<tvmplus::PlayerTvmCore*>(binding->vmCore()) : nullptr;
    ScriptPlayer* root = player ? player->rootMovie() : nullptr;
    if (!core || !root)
        return nullptr;
    return tvmplus::ApplicationObject::of(core->movieToplevel(root));
}

void dispatchActivationInvoke(CorePlayer* player)
{
    if (tvmplus::ApplicationObject* application = applicationObjectOf(player))
        application->dispatchInvoke({}, std::nullopt);
}

void dispatchSuspend(CorePlayer* player)
{
    if (tvmplus::ApplicationObject* application = applicationObjectOf(player))
        application->dispatchSuspend();
}

bool dispatchExiting(CorePlayer* player, bool cancelable)
{
    tvmplus::ApplicationObject* application = applicationObjectOf(player);
    return application && application->dispatchExiting(cancelable);
}

} // namespace ctapplicationevents

bool ApplicationEventSink::showInitialWindow()
{
    tvmplus::ApplicationObject* application = ctapplicationevents::applicationObjectOf(m_player);
    return !application || application->showInitialWindow();
}

void ApplicationEventSink::status(const std::string& code, const std::string& level)
{
    if (tvmplus::ApplicationObject* application = ctapplicationevents::applicationObjectOf(m_player))
        application->dispatchStatus(code.c_str(), level.c_str());
}

bool ApplicationEventSink::invoke(const InvokeRequest& request)
{
    tvmplus::ApplicationObject* application = ctapplicationevents::applicationObjectOf(m_player);
    if (!application)
        return false;
    if (!request.notification)
        return application->dispatchInvoke(request.arguments, request.reason);
    // The payload is one plain object of its entries.
    tvmplus::Toplevel* toplevel = application->toplevel();
    tvmplus::TvmCore* core = application->core();
    tvmplus::Atom none[1] = { tvmplus::kNullObjectAtom };
    auto* payload
        = tvmplus::atomPointer<tvmplus::ScriptObject>(toplevel->builtinClass(0)->construct(0, none));
    for (const auto& [key, value] : *request.notification)
        toplevel->setPublicProperty(payload->toAtom(),
            core->internString(core->newStringUTF8OrEmpty(key.c_str())),
            core->newStringUTF8OrEmpty(value.c_str())->toAtom());
    tvmplus::ArrayObject* arguments = tvmplus::arrayClassOf(toplevel)->newArray(1);
    arguments->push(payload->toAtom());
    return application->dispatchInvokeWith(
        arguments, request.reason ? core->newStringUTF8OrEmpty(request.reason->c_str()) : nullptr);
}
