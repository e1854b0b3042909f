// text/classic/natives/fuzz/StyleSheetCssFuzz.cpp
//
// libFuzzer target of StyleSheet.parseCSS and of a field styled by the
// sheet. The input up to its first NUL byte is the CSS text (UTF-8); what
// follows is appended to a fixed piece of HTML that uses the usual tags,
// classes and links, and set as the htmlText of a field with the sheet
// attached. The field's text is then read back and the sheet cleared.
//
// Answers: the text is parsed (or refused, leaving the sheet as it was);
// transform may refuse a text-align value with ArgumentError 2008. Any
// other error, a crash, a sanitizer report or a hang is a fault.
//
// Fuzz build (scripts/fuzz.sh): target StyleSheetCssFuzz.
// Seeds: text/classic/natives/fuzz/StyleSheetCss/seeds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "gen/platform/PlatformBlock.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/fuzz/PlayerFuzzCore.h"
#include "player/platformlib/PlatformLibraries.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "text/classic/RichEdit.h"
#include "text/classic/natives/TextFieldObject.h"

namespace {

using namespace tvmplus;

constexpr const char* kHtml
    = "<p class=\"Title\">Head</p><p>body <a href=\"event:x\">link</a> <span class=\"em\">"
      "em</span><b>b</b></p><li class=\"item\">one</li><font face=\"F\">f</font><h1>h</h1>";

struct Host : tvmplus::fuzz::PlayerFuzzToplevel {
    Host()
        : PlayerFuzzToplevel(installPlatformLibraries)
    {
    }
};

Atom construct(PlayerToplevel* toplevel, uint32_t classNumber)
{
    Atom argv[] = { kNullObjectAtom };
    return toplevel->platformClass(int32_t(classNumber))->construct(0, argv);
}

Atom call(PlayerToplevel* toplevel, Atom object, const char* name, Atom argument, int32_t argc)
{
    TvmCore* core = toplevel->core();
    const Atom method = toplevel->getPublicProperty(object, core->internStringLatin1(name));
    Atom argv[] = { object, argument };
    return atomPointer<ScriptObject>(method)->call(argc, argv);
}

Host* g_host = nullptr;

} // namespace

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
    const auto* nul = static_cast<const uint8_t*>(memchr(data, 0, size));
    const size_t cssLength = nul ? size_t(nul - data) : size;
    String* css = core->newStringUTF8(data, int32_t(cssLength));
    std::string html(kHtml);
    if (nul)
        html.append(reinterpret_cast<const char*>(nul + 1), size - cssLength - 1);
    String* htmlText
        = core->newStringUTF8(reinterpret_cast<const uint8_t*>(html.data()), int32_t(html.size()));

    ExceptionFrame frame;
    frame.beginTry(core, ExceptionFrame::kInternalCatch);
    try {
        const Atom sheet = construct(toplevel, platformlib::classes::StyleSheet);
        const Atom field = construct(toplevel, platformlib::classes::TextField);
        toplevel->setPublicProperty(field, core->internStringLatin1("styleSheet"), sheet);
        ExceptionFrame parsing;
        parsing.beginTry(core, ExceptionFrame::kInternalCatch);
        try {
            call(toplevel, sheet, "parseCSS", css->toAtom(), 1);
            parsing.endTry();
        } catch (const ScriptException& e) {
            parsing.beginCatch();
            // Only a refused text-align value may stop the parse.
            if (tvmplus::fuzz::thrownErrorId(e) != 2008)
                __builtin_trap();
        }
        toplevel->setPublicProperty(field, core->internStringLatin1("htmlText"), htmlText->toAtom());
        RichEdit& edit = atomPointer<TextFieldObject>(field)->field();
        edit.reapplyStyleSheet();
        for (int32_t x = 0; x < 2000; x += 250)
            edit.updateLinkHover(x, 100);
        toplevel->getPublicProperty(field, core->internStringLatin1("text"));
        call(toplevel, sheet, "clear", kUndefinedAtom, 0);
        toplevel->setPublicProperty(field, core->internStringLatin1("styleSheet"), kNullObjectAtom);
        frame.endTry();
    } catch (const ScriptException&) {
        frame.beginCatch();
        __builtin_trap();
    }
    // The field's engine, its listeners and the formats' texts live in
    // system memory that their objects free when collected: collect now
    // (nothing of this input is needed any more), so that the leak checker
    // sees nothing left.
    host.gc->collect(false, true);
    return 0;
}
