// player/display/natives/BitmapObject.h
//
// BitmapObject: the native half of vexa.display.Bitmap. Its node shows a
// bitmap display character (kind 12) made for the bitmap it is given; the
// character's bounds follow the bitmap's size. A Bitmap given no bitmap
// shows an empty core of its own (no pixels, size 0 x 0).
//
// Invariants:
//  1. Once set, m_node's character is m_character (the object owns it) for
//     a Bitmap made by script; a timeline-placed Bitmap shows its
//     placement's bitmap character until it is given another bitmap, and
//     then a copy of its own.
//  2. m_core is the bitmap the node shows; m_emptyCore backs it when no
//     bitmap was given.
//  3. The snapping mode is 0 never, 1 always, 2 auto; a new bitmap
//     reference (each change of bitmap) starts at auto without smoothing.
#pragma once

#include <memory>

#include "player/display/natives/DisplayObjectObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

struct BitmapReference;
struct CharacterDefinition;
class SBitmapCore;

namespace tvmplus {

class BitmapObject;

class BitmapClass final : public ClassClosure {
public:
    using InstanceType = BitmapObject;
    explicit BitmapClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

class BitmapObject : public DisplayObjectObject {
public:
    BitmapObject(VTable* vtable, ScriptObject* delegate);
    ~BitmapObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives (declaration order) ----------------------------------------------
    void ctor(Atom bitmapData, String* pixelSnapping, bool smoothing);
    // A timeline's bitmap makes its BitmapData (an instance of the bitmap's
    // linked class, if it has one) when first asked: until then it shows
    // its character's core, whose pixels stay undecoded (or are
    // decoded on a worker) until they are drawn or read.
    Atom getBitmapData();
    // Null, or a BitmapData that still has pixels; any other value raises
    // ArgumentError 2015.
    void setBitmapData(Atom value);
    String* getPixelSnapping();
    void setPixelSnapping(String* value);
    bool getSmoothing() const { return node() && m_smoothing; }
    void setSmoothing(bool value);

    // Shows core (null: an empty one) held by holder, the script object
    // that keeps it alive.
    void showBitmap(SBitmapCore* core, ScriptObject* holder);
    SBitmapCore* bitmapCore() const { return m_core; }
    // The pixels of the shown bitmap that changed since the last take
    // (within the bitmap; empty when none), leaving none recorded; false
    // when the node hears of no changes.
    bool takePixelChange(SRECT* out);
    int32_t pixelSnappingMode() const { return m_pixelSnapping; }
    // A timeline bound this object to a node of another kind than a bitmap
    // display character; the node was left alone.
    bool placedOnWrongCharacter() const { return m_wrongCharacter; }

    // The bounds a bitmap display character of a width x height bitmap
    // has: 0..size in twips, or size..0 for a size at or below zero.
    static SRECT boundsForBitmapSize(int32_t width, int32_t height);

private:
    void updateCharacterBounds();
    // Registers the node with the shown bitmap's table of users.
    void referenceShownBitmap();

    // A timeline bitmap's own: its character's core, kept while shown.
    void showTimelineBitmap();
    // A script-made object of a class linked to a library symbol: shows a
    // new BitmapData of its bitmap (nothing without a linked symbol).
    void showLinkedBitmap();

    ScriptObject* m_bitmapData = nullptr;
    // A timeline bitmap's linked class, which makes its BitmapData.
    ClassClosure* m_linkedClass = nullptr;
    SBitmapCore* m_core = nullptr;
    std::shared_ptr<SBitmapCore> m_timelineCore;
    std::unique_ptr<SBitmapCore> m_emptyCore;
    std::unique_ptr<CharacterDefinition> m_character;
    // Declared after the character it names, so it goes first.
    std::unique_ptr<BitmapReference> m_reference;
    uint8_t m_pixelSnapping = 2;
    bool m_smoothing = false;
    bool m_wrongCharacter = false;
};

} // namespace tvmplus
