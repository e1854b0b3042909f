// player/xml/document/fuzz/ParseXMLFuzz.cpp
//
// libFuzzer target of XMLDocument.parseXML and toString. Bit 0 of the first
// byte is ignoreWhite; the rest, read as UTF-8, is parsed into a document of
// the booted platform library, which is then printed.
//
// Answers: a tree that prints, or prints into the stack overflow 1023; or
// a parse failure (Error 1000 or 1090 to 1097) that leaves the document an
// empty nameless element. Any other error, a crash, a sanitizer report or
// a hang is a fault.
//
// Fuzz build (scripts/fuzz.sh): target ParseXMLFuzz.
// Seeds: player/xml/document/fuzz/ParseXML/seeds.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "gen/platform/XMLDocument.h"
#include "gen/platform/XMLNode.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/fuzz/PlayerFuzzCore.h"
#include "player/platformlib/PlatformLibraries.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/gc/EnterFrame.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCHeap.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/ExecutionManager.h"

namespace {

using namespace tvmplus;

constexpr int32_t kXMLDocumentClass = 376;

// A player's core with the program's libraries and a toplevel, made once.
struct Host : tvmplus::fuzz::PlayerFuzzToplevel {
    Host()
        : PlayerFuzzToplevel(installPlatformLibraries)
    {
    }
};

bool isParseFailure(int32_t id)
{
    return id == 1000 || (id >= 1090 && id <= 1097);
}

// A failed parse leaves an empty element named "" without children.
bool isReset(XMLNodeObject* document)
{
    platformlib::XMLNodeSlotsAccess<> fields(document);
    String* name = fields.nodeName();
    return fields.nodeType() == 1 && name && name->isEmpty() && !fields.firstChild() && !fields.lastChild();
}

Host* g_host = nullptr;

} // namespace

// The host is made before the first input, so that what it keeps for the
// whole run is not taken for memory an input leaked.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static Host made;
    g_host = &made;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Host& host = *g_host;
    PlayerToplevel* toplevel = host.kept.toplevel;
    TvmCore* core = host.core.get();
    const bool ignoreWhite = size > 0 && (data[0] & 1);
    const uint8_t* text = size > 0 ? data + 1 : data;
    String* source = core->newStringUTF8(text, size > 0 ? int32_t(size - 1) : 0);

    Atom argv[] = { kNullObjectAtom };
    auto* document = static_cast<XMLNodeObject*>(
        atomPointer<ScriptObject>(toplevel->platformClass(kXMLDocumentClass)->construct(0, argv)));
    platformlib::XMLDocumentSlotsAccess<>(document).setIgnoreWhite(ignoreWhite);

    ExceptionFrame frame;
    frame.beginTry(core, ExceptionFrame::kInternalCatch);
    bool parsed = false;
    try {
        callByDispatchId(toplevel, document, platformlib::XMLDocumentDispatch::parseXML, source->toAtom());
        parsed = true;
        callByDispatchId(toplevel, document, platformlib::XMLNodeDispatch::toString);
        frame.endTry();
    } catch (const ScriptException& e) {
        frame.beginCatch();
        const int32_t id = tvmplus::fuzz::thrownErrorId(e);
        if (parsed ? id != 1023 : !(isParseFailure(id) && isReset(document)))
            __builtin_trap();
    }
    return 0;
}
