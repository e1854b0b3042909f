// player/events/natives/EventDispatcherReports.cpp: the report of an error
// event that nobody heard, offered to the uncaught-error listeners first.
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "player/events/natives/EventClassNumbers.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {

namespace {

// The public property name of object, as a String or null.
String* stringProperty(PlayerToplevel* toplevel, ScriptObject* object, const char* name)
{
    // The name is interned first, and the value read may be of any type, so the result is checked
    // before it is used as a String.
    const Atom value
        = toplevel->getPublicProperty(object->toAtom(), toplevel->core()->internStringLatin1(name));
    // A number, null or missing property gives nullptr and is never converted, so callers need one
    // test for them all.
    return atomIsString(value) ? atomPointer<String>(value) : nullptr;
}

} // namespace

// Lists one priority for each group, not for each listener, highest first. The groups are kept in
// ascending order, so they are walked from the back: groups 0 and 5 give {5, 0}. Without a table
// the result is empty.
std::vector<int32_t> EventDispatcherObject::listenerPriorities(bool useCapture) const
{
    std::vector<int32_t> priorities;
    if (m_table)
        for (size_t g = m_table->groups(useCapture).size(); g-- > 0;)
            priorities.push_back(m_table->groups(useCapture)[g]->priority);
    return priorities;
}

// Builds the report from a net status event's info object, or answers null when its level is not
// "error", which keeps ordinary status events silent.
String* EventDispatcherObject::netStatusErrorReport(Atom info)
{
    // Both tests must pass before the atom is unpacked into a pointer below.
    if (!atomIsObject(info) || atomIsNull(info))
        return nullptr;
    PlayerTvmCore* player = playerCore();
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    auto* object = atomPointer<ScriptObject>(info);
    String* level = nullptr;
    String* code = nullptr;
    // The info object can be any script object, so a failing property read must not cost the
    // report. If level was read and code then fails, the report goes out without the code.
    runCatchingErrors(player, [&] {
        level = stringProperty(toplevel, object, "level");
        if (level && level->equalsLatin1("error"))
            code = stringProperty(toplevel, object, "code");
    });
    if (!level || !level->equalsLatin1("error"))
        return nullptr;
    String* text = player->concatStrings(
        player->formatErrorMessage(kUnhandledEventError, player->newStringLatin1("NetStatusEvent")),
        player->newStringLatin1(" level=error, code="));
    // Without a code the text simply ends at "code=".
    return code ? player->concatStrings(text, code) : text;
}

// The event's class decides how the text is made, and a null text means there is nothing to
// report. A text that was made goes to the player only when the uncaught-error listeners do not
// take the event.
void EventDispatcherObject::reportUnhandledEvent(EventObject* event, String* type)
{
    PlayerTvmCore* player = playerCore();
    auto* toplevel = static_cast<PlayerToplevel*>(this->toplevel());
    String* text = nullptr;
    if (type && isInstanceOfPlatformClass(event, kErrorEventClass)) {
        // An error event whose text is not a String leaves the report null, so it ends silently
        // below.
        if (String* message = stringProperty(toplevel, event, "text"))
            text = player->concatStrings(
                player->concatStrings(player->formatErrorMessage(kUnhandledEventError, type),
                    player->newStringLatin1(" text=")),
                message);
    } else if (isInstanceOfPlatformClass(event, kNetStatusEventClass)) {
        text = netStatusErrorReport(
            toplevel->getPublicProperty(event->toAtom(), toplevel->core()->internStringLatin1("info")));
    } else if (isInstanceOfPlatformClass(event, kStatusEventClass)) {
        String* level = stringProperty(toplevel, event, "level");
        if (level && level->equalsLatin1("error")) {
            text = player->concatStrings(
                player->formatErrorMessage(kUnhandledEventError, player->newStringLatin1("StatusEvent")),
                player->newStringLatin1(" level=error, code="));
            if (String* code = stringProperty(toplevel, event, "code"))
                text = player->concatStrings(text, code);
        }
    }
    // This return comes before the offer, so a status event of another level never reaches the
    // uncaught-error listeners.
    if (!text)
        return;
    text = withCreationStack(text);
    // The event itself is the error the uncaught-error listeners see.
    if (player->offerUncaughtError(toplevel, event->toAtom(), this, nullptr))
        return;
    player->reportUnhandledText(text);
}

} // namespace tvmplus
