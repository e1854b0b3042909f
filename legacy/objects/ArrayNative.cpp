// legacy/objects/ArrayNative.cpp: the legacy Array class (252): the
// constructor, push to sortOn. The sort orders an int32 permutation over a
// snapshot of the elements and writes back only the positions that moved.
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/SharedObject.h"
#include "legacy/objects/TessicStack.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/core/legacy/StringRep16.h"
#include "player/movie/ScriptThread.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/GCRoot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace legacyarray {

enum Method : uint64_t {
    kConstructor = 0,
    kPush = 1,
    kPop = 2,
    kConcat = 3,
    kShift = 4,
    kUnshift = 5,
    kSlice = 6,
    kJoin = 7,
    kSplice = 8,
    kToString = 9,
    kSort = 10,
    kReverse = 11,
    kSortOn = 12,
};

enum SortFlag : int32_t {
    kCaseInsensitive = 1,
    kDescending = 2,
    kUnique = 4,
    kReturnIndexes = 8,
    kNumeric = 16,
};

// Sizes past these end the program as any too-large allocation does.
constexpr uint64_t kMaxSnapshot = uint64_t(1) << 29;
constexpr uint64_t kMaxFields = uint64_t(1) << 28;

bool isArray(ScriptAtom value)
{
    return value.isObject() && value.objectValue() && value.objectValue()->kind() == kKindArray;
}

ScriptAtom elementOr(LegacyScriptObject* array, int32_t index)
{
    ScriptAtom value = ScriptAtom::undefined();
    array->getElementAt(index, &value);
    return value;
}

struct Field {
    ScriptAtom name;
    int32_t flags;
};

struct SortContext {
    SortContext(CorePlayer* p, ScriptThread* c)
        : player(p)
        , clip(c)
    {
    }
    CorePlayer* player;
    ScriptThread* clip;
    LegacyScriptObject* compare = nullptr;
    int32_t flags = 0;
    bool sortOn = false;
    std::vector<Field> fields;
    std::vector<ScriptAtom> snapshot;
    std::vector<int32_t> permutation;
};

double defaultCompare(CorePlayer* player, ScriptAtom a, ScriptAtom b, int32_t flags)
{
    double result;
    if ((flags & kNumeric) && a.isNumeric() && b.isNumeric()) {
        const double x = player->toNumber(a, false);
        const double y = player->toNumber(b, false);
        result = y < x ? 1 : x < y ? -1 : 0;
    } else {
        StringRep16* left = player->valueToString16(a);
        StringRep16* right = player->valueToString16(b);
        if (flags & kCaseInsensitive) {
            left = left ? left->toUpperCaseCopy() : nullptr;
            right = right ? right->toUpperCaseCopy() : nullptr;
        }
        if (!left && !right)
            return 0;
        const char16_t* p = left ? left->getChars() : u"";
        const char16_t* q = right ? right->getChars() : u"";
        const int32_t lp = left ? left->length() : 0;
        const int32_t lq = right ? right->length() : 0;
        int32_t i = 0;
        while (i < lp && i < lq && p[i] == q[i])
            ++i;
        if (i < lp && i < lq)
            result = double(int32_t(p[i]) - int32_t(q[i]));
        else
            result = double(lp - lq);
    }
    return (flags & kDescending) ? -result : result;
}

double fieldCompare(SortContext& sort, ScriptAtom a, ScriptAtom b)
{
    if (!sort.sortOn)
        return defaultCompare(sort.player, a, b, sort.flags);
    if (!a.isObject() || !b.isObject() || !a.objectValue() || !b.objectValue())
        return defaultCompare(sort.player, a, b, sort.fields.empty() ? sort.flags : sort.fields[0].flags);
    for (const Field& field : sort.fields) {
        LegacyMemberRecord* x = a.objectValue()->findMember(field.name);
        LegacyMemberRecord* y = b.objectValue()->findMember(field.name);
        if (!x && !y)
            continue;
        const double result = defaultCompare(sort.player, x ? ScriptAtom(x->value).resolved() : ScriptAtom(),
            y ? ScriptAtom(y->value).resolved() : ScriptAtom(), field.flags);
        if (result != 0)
            return result;
    }
    return 0;
}

double arraySortCompare(SortContext& sort, int32_t first, int32_t second)
{
    const ScriptAtom a = sort.snapshot[size_t(first)];
    const ScriptAtom b = sort.snapshot[size_t(second)];
    if (!sort.compare)
        return fieldCompare(sort, a, b);
    TessicStack& stack = sort.player->stack(CorePlayer::kArgumentStack);
    stack.push(b);
    stack.push(a);
    sort.player->callFunctionAndRun(
        nullptr, sort.clip, ScriptAtom::undefined(), 2, false, sort.compare, 0, 0);
    return sort.player->toNumber(stack.pop(), false);
}

bool sortsAfter(SortContext& sort, int32_t pivot, int32_t other)
{
    return arraySortCompare(sort, pivot, other) > 0; // NaN is not positive
}

void quicksort(SortContext& sort, int32_t first, int32_t last)
{
    std::vector<int32_t>& p = sort.permutation;
    while (last - first >= 1) {
        if (last - first == 1) {
            if (sortsAfter(sort, p[size_t(first)], p[size_t(last)]))
                std::swap(p[size_t(first)], p[size_t(last)]);
            return;
        }
        const int32_t pivot = p[size_t(first)];
        int32_t i = first + 1;
        int32_t j = last;
        for (;;) {
            while (i < j && sortsAfter(sort, pivot, p[size_t(i)]))
                ++i;
            while (j > first && !sortsAfter(sort, pivot, p[size_t(j)]))
                --j;
            if (i < j)
                std::swap(p[size_t(i)], p[size_t(j)]);
            else
                break;
        }
        if (j != first)
            std::swap(p[size_t(first)], p[size_t(j)]);
        // The smaller side recursively, the larger one in the loop.
        if (j - first < last - j) {
            quicksort(sort, first, j - 1);
            first = j + 1;
        } else {
            quicksort(sort, j + 1, last);
            last = j - 1;
        }
    }
}

void runSort(LegacyNativeCall& call, LegacyScriptObject* array, SortContext& sort, bool descending)
{
    CorePlayer* player = call.player;
    const int32_t length = std::max(array->getLength(), 0);
    if (uint64_t(length) > kMaxSnapshot)
        VHgc::abortTooLargeAllocation();
    // The clip is marked while its code sorts (its earlier mark comes back).
    const bool wasMarked = call.clip && call.clip->hasFlag(ScriptThread::kRemoveAtOnce);
    if (call.clip)
        call.clip->setFlag(ScriptThread::kRemoveAtOnce, true);
    sort.snapshot.assign(size_t(length), ScriptAtom::undefined());
    // The snapshot holds the only reference to values a compare function
    // may remove from the array meanwhile.
    VHgc::GCRoot root(player->gc(), sort.snapshot.data(), sort.snapshot.size() * sizeof(ScriptAtom));
    for (int32_t i = 0; i < length; ++i)
        if (LegacyMemberRecord* record = array->findMember(player->indexName(i)))
            sort.snapshot[size_t(i)] = ScriptAtom(record->value).resolved();
    sort.permutation.resize(size_t(length));
    for (int32_t i = 0; i < length; ++i)
        sort.permutation[size_t(i)] = i;
    quicksort(sort, 0, length - 1);
    if (call.clip)
        call.clip->setFlag(ScriptThread::kRemoveAtOnce, wasMarked);
    if (descending)
        std::reverse(sort.permutation.begin(), sort.permutation.end());
    if (sort.flags & kUnique) {
        LegacyScriptObject* compare = std::exchange(sort.compare, nullptr);
        for (int32_t i = 0; i + 1 < length; ++i)
            if (arraySortCompare(sort, sort.permutation[size_t(i)], sort.permutation[size_t(i + 1)]) == 0) {
                call.result = ScriptAtom::integer(0);
                return;
            }
        sort.compare = compare;
    }
    if (sort.flags & kReturnIndexes) {
        LegacyScriptObject* indexes = player->newArray(uint32_t(length));
        for (int32_t index : sort.permutation)
            indexes->push(ScriptAtom::integer(index), 0);
        call.result = ScriptAtom::object(indexes);
        return;
    }
    for (int32_t i = 0; i < length; ++i)
        if (sort.permutation[size_t(i)] != i)
            array->setElementAt(i, sort.snapshot[size_t(sort.permutation[size_t(i)])]);
    call.result = ScriptAtom::object(array);
}

void recordChange(LegacyScriptObject* array, CorePlayer* player, int32_t index)
{
    if (array->recordsChanges())
        SharedObjectTracking::recordMemberChange(array, player->indexName(index));
}

void construct(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    LegacyScriptObject* target;
    if (call.constructor) {
        if (!call.thisValue.isObject() || !call.thisValue.objectValue()
            || !call.thisValue.objectValue()->isUnboundPlainObject())
            return;
        target = call.thisValue.objectValue();
    } else {
        call.result.setNewArray(player);
        if (!call.result.isObject())
            return;
        target = call.result.objectValue();
    }
    target->setKind(kKindArray);
    // An array keeps its length as elements come: an object made into one
    // gets its hidden length first.
    if (!target->findMember(player->names().length))
        target->setLength(0, true);
    if (call.argumentCount == 1 && call.arguments[0].isNumeric()) {
        const double length = player->toNumber(call.arguments[0], false);
        target->setLength(std::isfinite(length) ? int32_t(int64_t(std::trunc(length))) : 0, true);
    } else if (call.argumentCount == 0) {
        target->setLength(0, true);
    } else {
        for (int32_t i = 0; i < call.argumentCount; ++i)
            target->push(call.arguments[i], 0);
    }
}

void concat(LegacyNativeCall& call, LegacyScriptObject* self)
{
    CorePlayer* player = call.player;
    const int32_t length = self->getLength();
    LegacyScriptObject* result = player->newArray(uint32_t(std::max(length, 0) + call.argumentCount));
    if (!result)
        return;
    auto pushAll = [&](LegacyScriptObject* from) {
        const int32_t count = from->getLength();
        for (int32_t i = 0; i < count; ++i)
            result->push(elementOr(from, i), 0);
    };
    pushAll(self);
    for (int32_t i = 0; i < call.argumentCount; ++i) {
        const ScriptAtom argument = call.arguments[i];
        if (isArray(argument))
            pushAll(argument.objectValue());
        else if (argument.isObject() && !argument.objectValue())
            continue;
        else
            result->push(argument, 0);
    }
    call.result = ScriptAtom::object(result);
}

void slice(LegacyNativeCall& call, LegacyScriptObject* self)
{
    CorePlayer* player = call.player;
    const int32_t length = self->getLength();
    int32_t start = 0;
    if (call.argumentCount >= 1 && !call.arguments[0].isUndefined())
        start = player->valueToInteger(call.arguments[0]);
    int32_t end = length;
    if (call.argumentCount >= 2 && !call.arguments[1].isUndefined())
        end = player->valueToInteger(call.arguments[1]);
    const int64_t endAt = end < 0 ? std::max<int64_t>(int64_t(end) + length, 0) : std::min(end, length);
    const int64_t startAt
        = start < 0 ? std::max<int64_t>(int64_t(start) + length, 0) : std::min(start, length);
    const int32_t count = int32_t(std::max(endAt, startAt) - startAt);
    LegacyScriptObject* result = player->newArray(uint32_t(count));
    if (!result)
        return;
    result->setLength(count, true);
    for (int32_t j = 0; j < count; ++j)
        result->setMember(player->indexName(j), elementOr(self, int32_t(startAt) + j), 0);
    call.result = ScriptAtom::object(result);
}

void join(LegacyNativeCall& call, LegacyScriptObject* self)
{
    CorePlayer* player = call.player;
    VexaString separator;
    if (call.methodId == kJoin && call.argumentCount >= 1)
        player->valueToVexaString(call.arguments[0], separator);
    else
        separator = ",";
    VexaString text;
    for (int32_t i = 0; i < self->getLength(); ++i) {
        if (i > 0)
            text.append(separator.c_str());
        VexaString element;
        player->valueToVexaString(elementOr(self, i), element);
        text.append(element.c_str());
    }
    call.result.setStringFromVexaString(player, text, player->currentQMVVersion());
}

void splice(LegacyNativeCall& call, LegacyScriptObject* self)
{
    CorePlayer* player = call.player;
    if (call.argumentCount == 0 || call.arguments[0].isUndefined())
        return;
    const int32_t length = self->getLength();
    const int32_t s = player->valueToInteger(call.arguments[0]);
    const int32_t start = s < 0 ? int32_t(std::max<int64_t>(int64_t(length) + s, 0)) : std::min(s, length);
    int32_t count = length - start;
    if (call.argumentCount >= 2) {
        if (call.arguments[1].isUndefined())
            return;
        const int32_t given = player->valueToInteger(call.arguments[1]);
        if (given < 0)
            return;
        count = int64_t(start) + given > length ? length - start : given;
    }
    const int32_t inserted = call.argumentCount > 2 ? call.argumentCount - 2 : 0;
    LegacyScriptObject* rebuilt = player->newArray(uint32_t(length + inserted - count));
    LegacyScriptObject* removed = player->newArray(uint32_t(count));
    if (!rebuilt || !removed)
        return;
    for (int32_t i = 0; i < start; ++i)
        rebuilt->push(elementOr(self, i), 0);
    for (int32_t i = start; i < start + count; ++i)
        removed->push(elementOr(self, i), 0);
    for (int32_t i = 2; i < call.argumentCount; ++i)
        rebuilt->push(call.arguments[i], 0);
    for (int32_t i = start + count; i < length; ++i)
        rebuilt->push(elementOr(self, i), 0);
    self->setLength(0, true);
    const int32_t total = rebuilt->getLength();
    for (int32_t i = 0; i < total; ++i)
        self->push(elementOr(rebuilt, i), 0);
    call.result = ScriptAtom::object(removed);
}

void sort(LegacyNativeCall& call, LegacyScriptObject* self)
{
    SortContext context(call.player, call.clip);
    if (call.argumentCount >= 1) {
        const ScriptAtom first = call.arguments[0];
        if (first.isObject()) {
            if (!first.objectValue())
                return;
            context.compare = first.objectValue();
        } else if (first.isNumeric()) {
            context.flags = int32_t(int64_t(std::trunc(call.player->toNumber(first, false))));
        } else {
            return;
        }
        if (call.argumentCount >= 2 && call.arguments[1].isNumeric())
            context.flags = int32_t(int64_t(std::trunc(call.player->toNumber(call.arguments[1], false))));
    }
    const bool descending = context.flags & kDescending;
    context.flags &= ~kDescending;
    runSort(call, self, context, descending);
}

void sortOn(LegacyNativeCall& call, LegacyScriptObject* self)
{
    CorePlayer* player = call.player;
    if (call.argumentCount == 0)
        return;
    SortContext context(player, call.clip);
    context.sortOn = true;
    bool descending = false;
    const ScriptAtom first = call.arguments[0];
    if (first.isObject()) {
        if (isArray(first)) {
            LegacyScriptObject* names = first.objectValue();
            const int32_t count = std::max(names->getLength(), 0);
            if (uint64_t(count) > kMaxFields)
                VHgc::abortTooLargeAllocation();
            for (int32_t i = 0; i < count; ++i)
                context.fields.push_back({ player->valueToName(elementOr(names, i)), 0 });
        }
        if (call.argumentCount >= 2) {
            const ScriptAtom second = call.arguments[1];
            if (isArray(second)) {
                LegacyScriptObject* flags = second.objectValue();
                if (flags->getLength() == int32_t(context.fields.size())) {
                    for (size_t i = 0; i < context.fields.size(); ++i)
                        context.fields[i].flags = player->valueToInteger(elementOr(flags, int32_t(i)));
                    if (!context.fields.empty())
                        context.flags = context.fields[0].flags & ~kDescending;
                }
            } else if (!second.isObject()) {
                const int32_t flags = player->valueToInteger(second);
                for (Field& field : context.fields)
                    field.flags = flags & ~kDescending;
                context.flags = flags & ~kDescending;
                descending = flags & kDescending;
            }
        }
    } else {
        int32_t flags = 0;
        if (call.argumentCount >= 2 && call.arguments[1].isNumeric())
            flags = player->valueToInteger(call.arguments[1]);
        context.fields.push_back({ player->valueToName(first), flags & ~kDescending });
        context.flags = flags & ~kDescending;
        descending = flags & kDescending;
    }
    runSort(call, self, context, descending);
}

} // namespace legacyarray

void arrayNative(LegacyNativeCall& call)
{
    using namespace legacyarray;
    if (call.methodId == kConstructor) {
        construct(call);
        return;
    }
    if (call.methodId > kSortOn || !call.thisValue.isObject() || !call.thisValue.objectValue())
        return;
    CorePlayer* player = call.player;
    LegacyScriptObject* self = call.thisValue.objectValue();
    switch (call.methodId) {
    case kPush:
    case kPop:
    case kShift:
    case kUnshift:
    case kSplice:
    case kSort:
    case kReverse:
    case kSortOn:
        if (self->recordsChanges())
            SharedObjectTracking::beginArrayChange(self);
        break;
    default:
        break;
    }
    switch (call.methodId) {
    case kPush:
        for (int32_t i = 0; i < call.argumentCount; ++i) {
            self->push(call.arguments[i], 0);
            recordChange(self, player, self->getLength() - 1);
        }
        call.result.setInt(self->getLength(), player);
        return;
    case kPop:
        self->pop(&call.result);
        return;
    case kConcat:
        concat(call, self);
        return;
    case kShift: {
        ScriptAtom value = ScriptAtom::undefined();
        self->getElementAt(0, &value);
        self->shiftElements(-1);
        call.result = value;
        return;
    }
    case kUnshift:
        if (call.argumentCount > 0) {
            self->shiftElements(call.argumentCount);
            for (int32_t i = 0; i < call.argumentCount; ++i) {
                self->setElementAt(i, call.arguments[i]);
                recordChange(self, player, i);
            }
        }
        call.result.setInt(self->getLength(), player);
        return;
    case kSlice:
        slice(call, self);
        return;
    case kJoin:
    case kToString:
        join(call, self);
        return;
    case kSplice:
        splice(call, self);
        return;
    case kSort:
        sort(call, self);
        return;
    case kReverse:
        for (int32_t l = 0, i = self->getLength() - 1; l < i; ++l, --i) {
            const ScriptAtom low = elementOr(self, l);
            const ScriptAtom high = elementOr(self, i);
            self->setElementAt(l, high);
            self->setElementAt(i, low);
        }
        call.result = ScriptAtom::object(self);
        return;
    case kSortOn:
        sortOn(call, self);
        return;
    default:
        return;
    }
}
