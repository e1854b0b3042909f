// legacy/objects/LegacyGeometry.cpp: the geometry makers and readers of the
// legacy native classes.
#include "legacy/objects/LegacyGeometry.h"

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/TessicStack.h"
#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "runtime/gc/SystemAlloc.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kMostCopiedElements = 1 << 20;

constexpr const char* kRectangleClass[] = { "vexa", "geom", "Rectangle", nullptr };
constexpr const char* kPointClass[] = { "vexa", "geom", "Point", nullptr };
constexpr const char* kMatrixClass[] = { "vexa", "geom", "Matrix", nullptr };
constexpr const char* kColorTransformClass[] = { "vexa", "geom", "ColorTransform", nullptr };
constexpr const char* kTransformClass[] = { "vexa", "geom", "Transform", nullptr };

constexpr const char* kRectMembers[] = { "x", "y", "width", "height", nullptr };
constexpr const char* kPointMembers[] = { "x", "y", nullptr };
constexpr const char* kMatrixMembers[] = { "a", "b", "c", "d", "tx", "ty", nullptr };

// The member of object by name as a number; false when it has none.
bool numberMember(CorePlayer* player, LegacyScriptObject* object, const char* name, double* out)
{
    ScriptAtom value = ScriptAtom::undefined();
    if (!player->getPropertyByName(object, name, &value))
        return false;
    *out = player->toNumber(value, false);
    return true;
}

// The class object at a dotted path of members below the global object
// (the end of every timeline's scope chain, where script defines these
// classes); null when a link is missing or no object.
LegacyScriptObject* findGeometryClass(CorePlayer* player, const char* const* path)
{
    LegacyScriptObject* at = player->getGlobalObject(true);
    for (; at && *path; ++path) {
        ScriptAtom value = ScriptAtom::undefined();
        if (!player->getPropertyByName(at, *path, &value))
            return nullptr;
        value = value.resolved();
        at = value.isObject() ? value.objectValue() : nullptr;
    }
    return at;
}

} // namespace

int32_t truncateToInt32Saturated(double value)
{
    if (std::isnan(value))
        return 0;
    return int32_t(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX)));
}

void pushLegacyNumber(CorePlayer* player, double number)
{
    player->stack(CorePlayer::kArgumentStack).push(player->newNumberAtom(number));
}

void constructLegacyGeometry(LegacyNativeCall& call, const char* const* path, const double* values, int count)
{
    CorePlayer* player = call.player;
    LegacyScriptObject* classObject = findGeometryClass(player, path);
    if (!classObject)
        return;
    // The first argument ends on top.
    TessicStack& stack = player->stack(CorePlayer::kArgumentStack);
    const uint32_t base = stack.depth();
    for (int i = count - 1; i >= 0; --i)
        pushLegacyNumber(player, values[i]);
    if (player->callFunction(nullptr, call.clip, ScriptAtom::undefined(), count, true, classObject, 0, 0))
        player->doActions(1);
    call.result = stack.depth() > base ? stack.pop() : ScriptAtom::undefined();
}

void newLegacyTransform(LegacyNativeCall& call, ScriptAtom clip)
{
    CorePlayer* player = call.player;
    LegacyScriptObject* classObject = findGeometryClass(player, kTransformClass);
    if (!classObject)
        return;
    TessicStack& stack = player->stack(CorePlayer::kArgumentStack);
    const uint32_t base = stack.depth();
    stack.push(clip);
    if (player->callFunction(nullptr, call.clip, ScriptAtom::undefined(), 1, true, classObject, 0, 0))
        player->doActions(1);
    call.result = stack.depth() > base ? stack.pop() : ScriptAtom::undefined();
}

void newLegacyRectangle(LegacyNativeCall& call, double x, double y, double width, double height)
{
    const double values[] = { x, y, width, height };
    constructLegacyGeometry(call, kRectangleClass, values, 4);
}

void newLegacyPoint(LegacyNativeCall& call, double x, double y)
{
    const double values[] = { x, y };
    constructLegacyGeometry(call, kPointClass, values, 2);
}

void newLegacyMatrix(LegacyNativeCall& call, const MATRIX& matrix)
{
    const double values[]
        = { matrix.getA(), matrix.getB(), matrix.getC(), matrix.getD(), matrix.tx / 20.0, matrix.ty / 20.0 };
    constructLegacyGeometry(call, kMatrixClass, values, 6);
}

void newLegacyColorTransform(LegacyNativeCall& call, const ColorTransform& transform)
{
    const double values[] = { transform.redMultiplier / 256.0, transform.greenMultiplier / 256.0,
        transform.blueMultiplier / 256.0, transform.alphaMultiplier / 256.0, double(transform.redOffset),
        double(transform.greenOffset), double(transform.blueOffset), double(transform.alphaOffset) };
    constructLegacyGeometry(call, kColorTransformClass, values, 8);
}

ScriptAtom newLegacyNumberArray(CorePlayer* player, const float* floats, int32_t count)
{
    LegacyScriptObject* array = player->newArray(uint32_t(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i)
        array->push(player->newNumberAtom(double(floats[i])), 0);
    return ScriptAtom::object(array);
}

bool valueToRect(CorePlayer* player, ScriptAtom value, SRECT* out)
{
    value = value.resolved();
    if (!value.isObject())
        return false;
    double v[4];
    for (int i = 0; i < 4; ++i)
        if (!numberMember(player, value.objectValue(), kRectMembers[i], &v[i]))
            return false;
    *out = SRECT { truncateToInt32Saturated(v[0]), truncateToInt32Saturated(v[0] + v[2]),
        truncateToInt32Saturated(v[1]), truncateToInt32Saturated(v[1] + v[3]) };
    return true;
}

bool readPoint(CorePlayer* player, ScriptAtom value, SPOINT* out)
{
    value = value.resolved();
    double x = 0, y = 0;
    if (!value.isObject() || !numberMember(player, value.objectValue(), "x", &x)
        || !numberMember(player, value.objectValue(), "y", &y))
        return false;
    *out = SPOINT { truncateToInt32Saturated(x), truncateToInt32Saturated(y) };
    return true;
}

bool readColorTransform(CorePlayer* player, ScriptAtom value, double (&out)[8])
{
    LegacyScriptObject* object = player->toLegacyObject(value);
    if (!object || object->kind() != kKindColorTransform || !object->nativeData())
        return false;
    std::copy_n(static_cast<const double*>(object->nativeData()), 8, out);
    return true;
}

bool readMatrix(CorePlayer* player, ScriptAtom value, MATRIX* out)
{
    value = value.resolved();
    if (!value.isObject())
        return false;
    double v[6];
    for (int i = 0; i < 6; ++i)
        if (!numberMember(player, value.objectValue(), kMatrixMembers[i], &v[i]))
            return false;
    MATRIX m;
    m.setIdentity(player);
    m.set(truncateToInt32Saturated(v[4] * 20), truncateToInt32Saturated(v[5] * 20), v[0], v[1], v[2], v[3]);
    *out = m;
    return true;
}

int readLegacyMatrixArgument(CorePlayer* player, ScriptAtom value, MATRIX* out)
{
    return readMatrix(player, value, out) ? 1 : 0;
}

void snapshotNumericMembers(CorePlayer* player, ScriptAtom& value, const char* const* names)
{
    const ScriptAtom v = value.resolved();
    if (!v.isObject())
        return;
    LegacyScriptObject* source = v.objectValue();
    // The source is held while its getters run.
    source->incrementRef();
    LegacyScriptObject* copy = player->newLegacyObject(0);
    for (; *names; ++names) {
        double number = 0;
        if (numberMember(player, source, *names, &number))
            copy->setNumberByName(*names, number);
    }
    value = ScriptAtom::object(copy);
    source->decrementRef();
}

void snapshotRectArgument(CorePlayer* player, ScriptAtom& value)
{
    snapshotNumericMembers(player, value, kRectMembers);
}

void snapshotPointArgument(CorePlayer* player, ScriptAtom& value)
{
    snapshotNumericMembers(player, value, kPointMembers);
}

void snapshotMatrixArgument(CorePlayer* player, ScriptAtom& value)
{
    snapshotNumericMembers(player, value, kMatrixMembers);
}

void markNodeTransformChanged(SObject* node)
{
    node->invalidate();
    if (node->getContentVersion() > 8)
        node->addFlags(SObject::kScriptTransform);
}

void setNodeGridRect(SObject* node, LegacyNativeCall& call)
{
    call.result.setBoolean(false);
    if (call.argumentCount != 1 || !call.arguments[0].resolved().isObject())
        return;
    SRECT grid;
    SRECT pixels;
    if (valueToRect(call.player, call.arguments[0], &pixels) && pixels.xmax >= pixels.xmin
        && pixels.ymax >= pixels.ymin && !pixels.isEmpty()) {
        const auto twips
            = [](int32_t v) { return int32_t(std::clamp<int64_t>(int64_t(v) * 20, INT32_MIN, INT32_MAX)); };
        grid = SRECT { twips(pixels.xmin), twips(pixels.xmax), twips(pixels.ymin), twips(pixels.ymax) };
    }
    node->setScale9Grid(grid);
    markNodeTransformChanged(node);
    call.result.setBoolean(true);
}

void releasePlainNativeData(LegacyScriptObject*, void* data)
{
    if (data)
        VHgc::systemFree(data);
}

void releaseTransformBinding(LegacyScriptObject*, void*)
{
}

int32_t copyNumberArrayArgument(CorePlayer* player, ScriptAtom& slot, int32_t count)
{
    const ScriptAtom v = slot.resolved();
    if (!v.isObject())
        return -1;
    LegacyScriptObject* source = v.objectValue();
    // Held, so that the conversions of its elements cannot take it away.
    source->incrementRef();
    // Only elements the source has: a shorter source gives a shorter copy.
    const int32_t length = std::max(source->getLength(), 0);
    count = count <= 0 ? length : std::min(count, length);
    // A length member can claim far more elements than any reader of these
    // copies takes; the copy stops at the bound rather than run for ever.
    count = std::min(count, kMostCopiedElements);
    LegacyScriptObject* copy = player->newArray(uint32_t(std::min(count, 1024)));
    for (int32_t i = 0; i < count; ++i) {
        ScriptAtom element = ScriptAtom::undefined();
        source->getElementAt(i, &element);
        if (element.resolved().isObject())
            element = player->newNumberAtom(player->toNumber(element, false));
        copy->push(element, 0);
    }
    slot = ScriptAtom::object(copy);
    source->decrementRef();
    return count;
}
