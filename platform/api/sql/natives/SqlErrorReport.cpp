// platform/api/sql/natives/SqlErrorReport.cpp
#include "platform/api/sql/natives/SqlErrorReport.h"

#include "gen/platform/SQLError.h"
#include "gen/platform/SQLErrorEvent.h"
#include "gen/platform/SQLErrorOperation.h"
#include "platform/api/sql/natives/SqlResponder.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "player/events/natives/EventClassNumbers.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayClass.h"

namespace tvmplus::sqlnatives {

namespace {

// The player's interned "error", the event type.
constexpr int32_t kErrorText = 24;

String* utf8(TvmCore* core, const std::string& text)
{
    return core->newStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
}

} // namespace

int32_t errorIdForResultCode(int32_t code)
{
    if (code >= 1 && code <= 8)
        return 3114 + code;
    switch (code) {
    case 10:
        return 3128;
    case 11:
        return 3123;
    case 13:
        return 3124;
    case 14:
        return 3125;
    case 15:
        return 3126;
    case 16:
        return 3127;
    case 102:
        return 3143;
    default:
        break;
    }
    if (code >= 17 && code <= 26)
        return 3112 + code;
    return -1;
}

Atom errorOperationFor(Toplevel* toplevel, const std::string& name)
{
    ClassClosure* type = platformlib::SQLErrorOperation_class(toplevel);
    return toplevel->getPublicProperty(type->toAtom(), toplevel->core()->internStringLatin1(name.c_str()));
}

ArrayObject* detailArgumentArray(Toplevel* toplevel, const std::vector<std::string>& texts)
{
    ArrayObject* array = arrayClassOf(toplevel)->newArray(uint32_t(texts.size()));
    for (const std::string& text : texts)
        array->push(utf8(toplevel->core(), text)->toAtom());
    return array;
}

Atom makeSqlError(EventDispatcherObject* owner, const SqlFailure& failure)
{
    PlayerTvmCore* player = static_cast<PlayerTvmCore*>(owner->core());
    auto* toplevel = static_cast<PlayerToplevel*>(owner->toplevel());
    Atom error = kNullObjectAtom;
    runReportingErrors(player, toplevel, owner, [&] {
        const int32_t id = errorIdForResultCode(failure.code);
        ArrayObject* arguments = detailArgumentArray(toplevel, failure.detailArguments);
        const Atom operation = errorOperationFor(toplevel, failure.operation);
        // "Error #<id>", with the table's text when the player shows texts.
        String* message = player->getErrorMessage(id);
        Atom argv[7] = { kNullObjectAtom, operation,
            failure.details ? utf8(player, *failure.details)->toAtom() : kNullStringAtom, message->toAtom(),
            intToAtom(id), intToAtom(failure.detailId), arguments->toAtom() };
        error = platformlib::SQLError_new(toplevel, 6, argv);
    });
    return error;
}

void reportSQLError(
    EventDispatcherObject* owner, const SqlFailure& failure, bool synchronous, ScriptObject* responder)
{
    PlayerTvmCore* player = static_cast<PlayerTvmCore*>(owner->core());
    auto* toplevel = static_cast<PlayerToplevel*>(owner->toplevel());
    const Atom error = makeSqlError(owner, failure);
    if (atomIsNull(error))
        return;
    // 1. The responder alone hears it, also in synchronous mode.
    if (responder) {
        sqlnatives::callResponder(responder, false, error);
        return;
    }
    // 2. A synchronous connection throws the error itself.
    if (synchronous)
        player->throwAtom(error);
    // 3. The event, to the owner's listeners or as an unhandled error.
    String* type = player->constantString(kErrorText);
    EventObject* event = nullptr;
    runReportingErrors(player, toplevel, owner, [&] {
        Atom argv[5] = { kNullObjectAtom, type->toAtom(), kFalseAtom, kFalseAtom, error };
        event = static_cast<EventObject*>(
            atomPointer<ScriptObject>(platformlib::SQLErrorEvent_new(toplevel, 4, argv)));
    });
    if (!event)
        return;
    if (owner->hasEventListener(type)) {
        runReportingErrors(player, toplevel, owner, [&] { owner->dispatchEventFunction(event); });
        return;
    }
    if (player->offerUncaughtError(toplevel, event->toAtom(), owner, nullptr))
        return;
    auto* sqlError = atomPointer<ScriptObject>(error);
    String* line = nullptr;
    runCatchingErrors(player, [&] {
        auto text = [&](const char* name) {
            return player->atomToString(
                toplevel->getPublicProperty(sqlError->toAtom(), player->internStringLatin1(name)));
        };
        line = player->formatErrorMessage(kUnhandledEventError, player->newStringLatin1("SQLErrorEvent"));
        line = player->concatStrings(line, player->newStringLatin1(" errorID="));
        line = player->concatStrings(line, text("errorID"));
        line = player->concatStrings(line, player->newStringLatin1(", operation="));
        line = player->concatStrings(line, text("operation"));
        line = player->concatStrings(line, player->newStringLatin1(" , message="));
        line = player->concatStrings(line, text("message"));
        line = player->concatStrings(line, player->newStringLatin1(" , details="));
        line = player->concatStrings(
            line, failure.details ? utf8(player, *failure.details) : player->newStringLatin1(""));
    });
    if (line)
        player->reportUnhandledText(line);
}

} // namespace tvmplus::sqlnatives
