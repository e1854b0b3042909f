// player/core/vm/PlayerZmfHooks.cpp
#include "player/core/vm/PlayerZmfHooks.h"

#include "gen/platform/PlatformBlock.h"
#include "net/mediaserver/ZmfPlayerHooks.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"

namespace tvmplus {

namespace {

namespace classes = platformlib::classes;

// The toplevel when it is a player's with its platform library.
PlayerToplevel* withPlatform(Toplevel* toplevel)
{
    // A failed cast covers other kinds of toplevel and null. The manifest is checked too because
    // callers go on to look up platform classes.
    auto* player = dynamic_cast<PlayerToplevel*>(toplevel);
    return player && player->platformManifest() ? player : nullptr;
}

// Tests XMLDocument first, then MovieClip; everything else, including any object under a toplevel
// without the platform library, is kOther. The object must not be null.
ZmfPlayerClass classOf(Toplevel* toplevel, ScriptObject* object)
{
    PlayerToplevel* player = withPlatform(toplevel);
    if (!player)
        return ZmfPlayerClass::kOther;
    if (player->platformClass(classes::XMLDocument)->isInstance(object->toAtom()))
        return ZmfPlayerClass::kXMLDocument;
    if (player->platformClass(classes::MovieClip)->isInstance(object->toAtom()))
        return ZmfPlayerClass::kMovieClip;
    return ZmfPlayerClass::kOther;
}

String* xmlDocumentText(Toplevel* toplevel, ScriptObject* document)
{
    return toplevel->core()->atomToString(document->toAtom());
}

Atom newXMLDocument(Toplevel* toplevel, String* text)
{
    PlayerToplevel* player = withPlatform(toplevel);
    if (!player)
        return kUndefinedAtom;
    // Slot 0 is the receiver, left null since the object does not exist yet. The count of 1 covers
    // only the text in slot 1.
    Atom argv[2] = { kNullObjectAtom, text->toAtom() };
    return player->platformClass(classes::XMLDocument)->construct(1, argv);
}

bool reportUncaught(Toplevel* toplevel, ScriptObject* origin, const ScriptException& error)
{
    // Needs only a player's toplevel, not its platform library. False tells the caller the error
    // was not reported here.
    auto* player = dynamic_cast<PlayerToplevel*>(toplevel);
    if (!player)
        return false;
    player->playerCore()->reportUncaughtErrorIn(error.exception(), origin, player);
    return true;
}

// Positional, so the order must match the fields of ZmfPlayerHooks. Static storage keeps the
// registered address valid.
constexpr ZmfPlayerHooks kHooks { classOf, xmlDocumentText, newXMLDocument, reportUncaught };

} // namespace

void registerPlayerZmfHooks()
{
    setZmfPlayerHooks(&kHooks);
}

} // namespace tvmplus
