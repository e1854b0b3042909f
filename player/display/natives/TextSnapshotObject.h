// player/display/natives/TextSnapshotObject.h
//
// TextSnapshotObject: an instance of vexa.text.TextSnapshot, the script face
// of one TextSnapshotRecord (one character index space over the static
// texts below a container). Only the player makes one, for a container's
// textSnapshot; every member forwards to the record, which finds the
// container again on each call, so a container that went away answers as
// an empty snapshot.
//
// Script's ranges end before endIndex; the record's end at their last
// index, so members pass endIndex - 1 (getTextRunInfo passes endIndex, as
// the record reports glyphs up to and including its last index).
#pragma once

#include "gen/platform/TextSnapshot.h"
#include "player/display/TextSnapshot.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <memory>

namespace tvmplus {

class ArrayObject;

class TextSnapshotObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;

    // A new TextSnapshot of toplevel's class over record.
    static TextSnapshotObject* create(Toplevel* toplevel, std::unique_ptr<TextSnapshotRecord> record);

    // --- Natives ---------------------------------------------------------------------
    int32_t getCharCount();
    int32_t findText(int32_t beginIndex, String* textToFind, bool caseSensitive);
    bool getSelected(int32_t beginIndex, int32_t endIndex);
    String* getSelectedText(bool includeLineEndings);
    String* getText(int32_t beginIndex, int32_t endIndex, bool includeLineEndings);
    ArrayObject* getTextRunInfo(int32_t beginIndex, int32_t endIndex);
    double hitTestTextNearPos(double x, double y, double maxDistance);
    void setSelectColor(uint32_t hexColor);
    void setSelected(int32_t beginIndex, int32_t endIndex, bool select);

private:
    String* stringOf(const std::u16string& text);

    std::unique_ptr<TextSnapshotRecord> m_record;
};

class TextSnapshotClass final : public ClassClosure {
public:
    using InstanceType = TextSnapshotObject;
    explicit TextSnapshotClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

} // namespace tvmplus
