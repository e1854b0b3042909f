// text/classic/natives/TextRendererClass.h
//
// TextRendererClass: the class object of vexa.text.TextRenderer, whose static
// members tune the advanced glyph renderer. The display mode is fixed: every
// screen of this platform is drawn as "crt".
#pragma once

#include "gen/platform/TextRenderer.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class String;

class TextRendererClass final : public ClassClosure {
public:
    explicit TextRendererClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }

    // --- Natives --------------------------------------------------------------
    String* getDisplayMode();
    // Interned and otherwise ignored.
    void setDisplayMode(String* value);
};

} // namespace tvmplus
