// player/movie/natives/TVM1MovieObject.h
//
// TVM1MovieObject: the native half of vexa.display.TVM1Movie, the display
// object through which code of this script generation sees the root of a
// movie of the older one. The call bridge between the generations reports
// itself unavailable.
//
// Every live object is on the VM binding's list of legacy-movie objects
// (head in PlayerTvmCore). The links are plain pointers the collector does
// not trace, so the list keeps no member alive; an object unlinks itself
// when it dies.
#pragma once

#include "gen/platform/TVM1Movie.h"
#include "player/display/natives/DisplayObjectObject.h"

namespace tvmplus {

class ByteArrayObject;
class FunctionObject;
class PlayerToplevel;
class PlayerTvmCore;

class TVM1MovieObject final : public DisplayObjectObject {
public:
    TVM1MovieObject(VTable* vtable, ScriptObject* delegate);
    ~TVM1MovieObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // The script object of the root node of a legacy movie, made the first
    // time newer code asks for it. The node links it weakly, so a root no
    // script code holds lets its object go (and a later ask makes a new
    // one). An error of the construction is reported as uncaught and gives
    // null, leaving the node without an object.
    static TVM1MovieObject* createFor(PlayerToplevel* toplevel, SObject* node);

    // Takes the node off its parent (unless it has none or is already being
    // removed) and unbinds it from this object.
    void detach();
    bool isDetached() const { return m_detached; }
    // The VM binding's teardown: every listed object is detached, and on
    // the final teardown marked so (it then no longer reaches the core).
    static void detachAll(PlayerTvmCore* core, bool final);
    // Registers the sweep and teardown work with the VM binding (start-up).
    static void installHooks();
    TVM1MovieObject* nextLegacyMovie() const { return m_next; }

    // --- Natives (declaration order) ----------------------------------------------
    bool get_interopAvailable() const { return false; }
    ByteArrayObject* _callTX2(String* functionName, ByteArrayObject* data);
    void _setCallTX3(FunctionObject* closure);

    platformlib::TVM1MovieSlots m_slots {};

private:
    void unlink();

    ScriptObject* m_reserved = nullptr;
    TVM1MovieObject* m_next = nullptr; // not traced
    TVM1MovieObject* m_previous = nullptr; // not traced
    PlayerTvmCore* m_core = nullptr;
    bool m_detached = false;
    Atom m_callback = kNullObjectAtom;
};

} // namespace tvmplus
