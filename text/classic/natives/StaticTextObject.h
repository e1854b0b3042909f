// text/classic/natives/StaticTextObject.h
//
// StaticTextObject: an instance of vexa.text.StaticText, the script face of
// a static-text node of a timeline. Only the player makes one, while it
// constructs the node's object; script construction is refused.
#pragma once

#include "gen/platform/StaticText.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class StaticTextObject final : public DisplayObjectObject {
public:
    using DisplayObjectObject::DisplayObjectObject;

    // The node's characters; content of version 10 and later has "\n"
    // between its text lines. Null when they cannot be read.
    String* getText();
};

class StaticTextClass final : public ClassClosure {
public:
    using InstanceType = StaticTextObject;
    explicit StaticTextClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

} // namespace tvmplus
