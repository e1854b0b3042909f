// legacy/objects/text/LegacyTextSnapshotNative.cpp: the legacy
// TextSnapshot (1067): a kind-26 object holding the snapshot record of one
// clip's static text, and its methods with their exact argument counts.
// Script ranges end exclusive; the record's end inclusive.
#include "legacy/objects/text/LegacyTextNatives.h"
#include "legacy/objects/text/LegacyTextShared.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "player/display/SObject.h"
#include "player/display/TextSnapshot.h"
#include "player/movie/ScriptThread.h"

#include <string>
#include <vector>

namespace textsnapshotnative {

using namespace legacytext;

namespace {

// Dispatches the script methods of a text snapshot object to the native record it carries. Each
// call first converts object arguments to primitives, which can run script, and only then looks up
// the object and its record. The constructor binds a new record to a plain object and gives it the
// release function; the other methods need that binding and otherwise do nothing. Exclusive script
// ends become inclusive record ends by subtracting one, so a script range 0 to 3 reaches the
// record as 0 to 2.
enum : uint64_t {
    kConstructor = 0,
    kCharCount = 1,
    kSetSelected = 2,
    kGetSelected = 3,
    kGetText = 4,
    kGetSelectedText = 5,
    kHitTest = 6,
    kFindText = 7,
    kSetSelectColor = 8,
    kGetTextRunInfo = 9,
};

// Indices past the argument count are skipped, so a caller may list optional arguments: hitTest
// with two arguments lists 0, 1 and 2 but converts only 0 and 1.
void toNumbers(LegacyNativeCall& call, std::initializer_list<int> indices)
{
    for (int i : indices)
        if (i < call.argumentCount)
            call.player->coerceObjectToNumberInPlace(call.arguments[i]);
}

// Conversion happens only at argument counts listed for the method, so a call such as setSelected
// with two arguments runs no conversion. Flag arguments are left alone, since the dispatcher reads
// them as booleans. The ids and counts here must stay in step with the switch in
// textSnapshotNative.
void preconvert(LegacyNativeCall& call)
{
    const int n = call.argumentCount;
    switch (call.methodId) {
    case kSetSelected:
        if (n == 3)
            toNumbers(call, { 0, 1 });
        break;
    case kGetText:
        if (n == 2 || n == 3)
            toNumbers(call, { 0, 1 });
        break;
    case kHitTest:
        if (n == 2 || n == 3)
            toNumbers(call, { 0, 1, 2 });
        break;
    case kFindText:
        if (n == 3) {
            toNumbers(call, { 0 });
            call.player->coerceObjectToStringInPlace(call.arguments[1]);
        }
        break;
    case kSetSelectColor:
        if (n == 1)
            toNumbers(call, { 0 });
        break;
    default:
        if (call.methodId >= 2 && call.methodId <= 9 && n == 2)
            toNumbers(call, { 0, 1 });
        break;
    }
}

// The root of the display the calling code's security context shows,
// above container; null when there is none.
SObject* displayRoot(CorePlayer* player, ScriptThread* caller, SObject* container)
{
    SObject* top = nullptr;
    player->getCodeRoot(&top, player->clipRootSecurityContext(caller));
    // The context's root is used only when it is a different object that really holds the
    // container; otherwise the climb through the parents below decides.
    if (top && top != container && top->contains(container))
        return top;
    top = container;
    while (top->parent())
        top = top->parent();
    // A container without a parent is its own top, which counts as having no root above it, and
    // construct then leaves the object unbound.
    return top == container ? nullptr : top;
}

void construct(LegacyNativeCall& call, LegacyScriptObject* self)
{
    CorePlayer* player = call.player;
    // An object already bound to native data is turned away here, so a second construction cannot
    // replace a record it holds.
    if (call.argumentCount != 1 || !call.constructor || !self->isUnboundPlainObject())
        return;
    const ScriptAtom handle = call.arguments[0].resolved();
    if (handle.typeCode() != kAtomTypeClip)
        return;
    ScriptThread* clip = handle.toScriptThread();
    SObject* container = clip ? clip->rootObject() : nullptr;
    ScriptThread* caller = call.clip;
    if (!container || !caller || !caller->movie() || !player->clipObject(caller))
        return;
    SObject* root = displayRoot(player, caller, container);
    if (!root)
        return;
    std::unique_ptr<TextSnapshotRecord> record = TextSnapshotRecord::create(player, container, false, root);
    if (!record)
        return;
    // Reached only once the record exists, so a failed construction leaves a plain object that the
    // later kind check rejects. The object owns the record from release() on, and the release
    // function set last is what deletes it.
    self->setKind(kKindTextSnapshot);
    self->setNativeData(record.release());
    self->setNativeReleaseFunction(releaseLegacyTextSnapshot);
}

void setText(LegacyNativeCall& call, const std::u16string& text)
{
    CorePlayer* player = call.player;
    call.result.setStringRep(
        StringRep16::fromUtf16N(player, text.data(), int32_t(text.size()), player->currentQMVVersion()));
}

// The snapshot's runs as an Array of plain objects, as the newer class
// lists them; null when the snapshot cannot give them.
void runInformation(LegacyNativeCall& call, TextSnapshotRecord& record, int32_t begin, int32_t end)
{
    CorePlayer* player = call.player;
    // Null is set first, so the early returns below report null rather than an empty array.
    call.result.setNull();
    // The record holds a span to its text; one that starts outside it
    // has no runs to report.
    if (begin < 0 || begin >= record.charCount())
        return;
    std::vector<StaticGlyphRunInfo> runs;
    // The script's end is exclusive and the record's inclusive: begin 2 and end 5 ask for
    // characters 2 to 4.
    if (!record.getTextRunInfo(begin, end - 1, &runs) || runs.empty())
        return;
    const int version = player->currentQMVVersion();
    LegacyScriptObject* list = player->newArray(uint32_t(runs.size()));
    for (const StaticGlyphRunInfo& run : runs) {
        LegacyScriptObject* item = player->newLegacyObject(0);
        // The font member is left out altogether when the run has no font, so script sees it as
        // missing.
        if (run.hasFont) {
            ScriptAtom font;
            font.setString(player, run.fontName.c_str(), version);
            item->setMemberByName("font", font, 0);
        }
        item->setNumberByName("color", run.color);
        item->setNumberByName("indexInRun", run.indexInRun);
        item->setNumberByName("height", run.height);
        static const char* const kMatrixNames[4] = { "matrix_a", "matrix_b", "matrix_c", "matrix_d" };
        for (int i = 0; i < 4; ++i)
            item->setNumberByName(kMatrixNames[i], run.matrix[i]);
        item->setNumberByName("matrix_tx", run.tx);
        item->setNumberByName("matrix_ty", run.ty);
        item->setBooleanByName("selected", run.selected);
        if (run.hasCorners) {
            // Positions 6 and 7 of this buffer are rewritten for each corner, giving corner0x,
            // corner0y, corner1x and so on up to corner3y.
            char name[] = "corner0x";
            for (int k = 0; k < 4; ++k) {
                name[6] = char('0' + k);
                name[7] = 'x';
                item->setNumberByName(name, run.corners[k][0]);
                name[7] = 'y';
                item->setNumberByName(name, run.corners[k][1]);
            }
        }
        list->push(ScriptAtom::object(item), 0);
    }
    call.result.setObject(list);
}

} // namespace

} // namespace textsnapshotnative

// Serves both as the object's release function and for a record that has no object. The object's
// pointer is cleared after the delete so that it does not keep the address of a freed record.
void releaseLegacyTextSnapshot(LegacyScriptObject* object, void* snapshot)
{
    auto* record = static_cast<TextSnapshotRecord*>(snapshot);
    // Without its object the record may outlive the player.
    if (record && !object)
        record->forgetPlayer();
    delete record;
    if (object)
        object->setNativeData(nullptr);
}

void textSnapshotNative(LegacyNativeCall& call)
{
    using namespace legacytext;
    using namespace textsnapshotnative;
    CorePlayer* player = call.player;
    {
        // Converting an object argument can call script methods, and those may remove the calling
        // clip. The hold notices this, and the call ends before anything more is done with the
        // clip.
        ThreadHandleRef hold(call.clip);
        preconvert(call);
        if (hold.died())
            return;
    }
    LegacyScriptObject* self = player->toLegacyObject(call.thisValue);
    if (!self)
        return;
    if (call.methodId == kConstructor) {
        construct(call, self);
        return;
    }
    // A method borrowed by an object of another kind stops here; the kind check is what makes the
    // cast of the native data below valid.
    if (self->kind() != kKindTextSnapshot || !self->nativeData())
        return;
    TextSnapshotRecord& record = *static_cast<TextSnapshotRecord*>(self->nativeData());
    const int n = call.argumentCount;
    auto integer = [&](int i) { return player->valueToInteger(call.arguments[i]); };
    auto flag = [&](int i) { return player->valueToBoolean(call.arguments[i]); };
    // Each method acts only on its accepted argument counts; with any other count the result stays
    // as it was on entry.
    switch (call.methodId) {
    case kCharCount:
        if (n == 0)
            call.result.setNumber(player, record.charCount());
        break;
    case kSetSelected:
        if (n == 3)
            record.setSelected(integer(0), integer(1) - 1, flag(2));
        break;
    case kGetSelected:
        if (n == 2)
            call.result.setBoolean(record.getSelected(integer(0), integer(1) - 1));
        break;
    case kGetText:
        if (n == 2 || n == 3)
            setText(call, record.getText(integer(0), integer(1) - 1, n == 3 && flag(2)));
        break;
    case kGetSelectedText:
        if (n <= 1)
            setText(call, record.getSelectedText(n == 1 && flag(0)));
        break;
    case kHitTest:
        // The third argument is optional and counts as 0 when left out.
        if (n == 2 || n == 3)
            call.result.setNumber(player,
                record.hitTestTextNearPos(player->toNumber(call.arguments[0], false),
                    player->toNumber(call.arguments[1], false),
                    n == 3 ? player->toNumber(call.arguments[2], false) : 0));
        break;
    case kFindText:
        if (n == 3) {
            StringRep16* text = player->valueToString16(call.arguments[1]);
            // The string is copied with its explicit length, and a null conversion result searches
            // for empty text.
            const std::u16string units
                = text ? std::u16string(text->getChars(), size_t(text->length())) : u"";
            call.result.setNumber(player, record.findText(integer(0), &units, flag(2)));
        }
        break;
    case kSetSelectColor:
        // Only the low 24 bits are kept, so 0xFF112233 becomes 0x112233 and -1 becomes 0xFFFFFF.
        if (n == 1)
            record.setSelectColor(uint32_t(integer(0)) & 0xFFFFFFu);
        break;
    case kGetTextRunInfo:
        if (n == 2)
            runInformation(call, record, integer(0), integer(1));
        break;
    default:
        break;
    }
}
