// platform/api/webview/LegacyExternalInterface.cpp: the external interface
// of older content (the legacy objects' ExternalInterface natives), on the
// same bridge, with the silent access check: a refused request answers
// null, never an error.
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "platform/api/webview/ExternalInterfaceGlobalData.h"
#include "platform/api/webview/ScriptLiterals.h"
#include "platform/api/webview/XmlEntities.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "player/movie/ScriptThread.h"

#include <optional>
#include <string>
#include <string_view>

namespace tvmplus {

namespace {

// Serves the legacy objects' external-interface calls by method number. The dispatcher first turns
// the leading argument into a string where the method takes text, then fetches the player's bridge
// and either passes the request to it or answers directly from the text helpers and the player.
// Results go back through the call record, with null standing for a request that got no answer.
// installExternalInterface registers both the dispatcher and the maker of the bridge it uses.
enum Method : uint64_t {
    kInitJS = 0,
    kAddCallback = 2,
    kEvalJS = 3,
    kCallOut = 4,
    kEscapeXML = 5,
    kUnescapeXML = 6,
    kQuoteForScript = 7,
    kActiveX = 8,
    kAvailable = 100,
};

// A missing or non-text argument gives an empty string, which the bridge's requests and
// addCallback below treat as nothing to do.
std::string argumentText(const LegacyNativeCall& call)
{
    const ScriptAtom value = call.argumentCount >= 1 ? call.arguments[0].resolved() : ScriptAtom::undefined();
    if (!value.isText())
        return {};
    return std::string(value.stringValue()->utf8());
}

void answerText(LegacyNativeCall& call, const std::string& text)
{
    call.result.setString(call.player, text.c_str(), call.player->currentQMVVersion());
}

void answerRequest(LegacyNativeCall& call, const std::optional<std::string>& answer)
{
    if (answer)
        answerText(call, *answer);
    else
        call.result.setNull();
}

// Script access is checked here because the bridge's own addCallback compares only the contexts of
// two registrations. The result is true only if the bridge took the callback; a call with one
// argument leaves the handler undefined and answers false.
void addCallback(LegacyNativeCall& call, ExternalInterfaceGlobalData* bridge)
{
    CorePlayer* player = call.player;
    SecurityContext* context = player->currentSecurityContext();
    bool added = false;
    const ScriptAtom handler
        = call.argumentCount >= 2 ? call.arguments[1].resolved() : ScriptAtom::undefined();
    if (bridge && player->allowScriptAccess(context) && handler.isObject() && handler.objectValue()) {
        const std::string name = argumentText(call);
        if (!name.empty())
            added = bridge->addCallback(
                std::make_unique<LegacyCallback>(player, name, context, handler.objectValue(), call.clip),
                nullptr);
    }
    call.result.setBoolean(added);
}

void legacyExternalInterfaceNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    if (!player)
        return;
    // The range covers ids 2 to 7, the methods that read a text; ids 0, 8 and 100 take none.
    // Converting in place lets argumentText find a string afterwards.
    if (call.methodId >= kAddCallback && call.methodId <= kQuoteForScript && call.argumentCount >= 1) {
        player->coerceObjectToStringInPlace(call.arguments[0]);
        // The conversion may have unloaded the calling clip.
        if (call.clip && call.clip->registryIndex() == 0)
            return;
    }
    ExternalInterfaceGlobalData* bridge = ExternalInterfaceGlobalData::of(player);
    // With no throwingFrom set, a refusal comes back as no answer.
    const ScriptAccessPolicy silent;
    switch (call.methodId) {
    case kInitJS:
        if (bridge)
            bridge->installPageSupport(player->currentSecurityContext(), silent);
        break;
    case kAddCallback:
        addCallback(call, bridge);
        break;
    case kEvalJS:
    // Both requests share this path and differ only in the bridge method. Without an argument
    // answer stays empty, so the result is null; an empty answer from the page is still given as
    // an empty string.
    case kCallOut: {
        std::optional<std::string> answer;
        if (bridge && call.argumentCount >= 1) {
            const std::string text = argumentText(call);
            answer = call.methodId == kEvalJS
                ? bridge->evaluate(player->currentSecurityContext(), text, silent)
                : bridge->callOut(player->currentSecurityContext(), text, silent);
        }
        answerRequest(call, answer);
        break;
    }
    case kEscapeXML:
        answerText(call, xmlentities::escape<char>(argumentText(call)));
        break;
    case kUnescapeXML:
        answerText(call, xmlentities::unescape<char>(argumentText(call)));
        break;
    case kQuoteForScript:
        answerText(call, scriptliterals::escape<char>(argumentText(call), false));
        break;
    case kActiveX:
        call.result.setBoolean(player->isActiveXHost());
        break;
    case kAvailable:
        call.result.setBoolean(false);
        break;
    // Ids without a case, such as 1 or 9, answer null.
    default:
        call.result.setNull();
        break;
    }
}

std::unique_ptr<ExternalInterfaceData> makeBridge(CorePlayer* player)
{
    return std::make_unique<ExternalInterfaceGlobalData>(player);
}

} // namespace

// This has to run before a player's bridge is first asked for, since
// ExternalInterfaceGlobalData::of relies on the maker set here.
void installExternalInterface()
{
    CorePlayer::setExternalInterfaceMaker(&makeBridge);
    registerNativeDispatcher(kNativeClassExternalInterface, &legacyExternalInterfaceNative);
}

} // namespace tvmplus
