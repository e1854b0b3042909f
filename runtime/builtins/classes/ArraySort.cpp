// runtime/builtins/classes/ArraySort.cpp
#include "runtime/builtins/classes/ArraySort.h"

#include "gen/errors/ErrorIds.h"
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "gen/builtin/Function.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/vm/core/AtomList.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TextView.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

// The atoms of a sort run in a collected object, so that a collection
// while a comparator or getter runs keeps them and their counts.
class SortKeyList final : public VHgc::GCFinalizedObject {
public:
    // Both AllocFinalized and AllocTraced matter here: the destructor has to run to give back the
    // list's counts, and gcTrace has to run so that the atoms are found during a collection.
    static SortKeyList* create(VHgc::GC* gc, uint32_t length)
    {
        return new (gc, VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized | VHgc::AllocTraced)
            SortKeyList(gc, length);
    }
    ~SortKeyList() override
    {
        // The entries refer to other collected objects, so the list is destroyed only when this
        // destructor may touch them; otherwise it is abandoned. After ~ArraySort has destroyed the
        // list early, this can be a second destroy of the same list.
        if (destructorMayTouchOthers(this))
            list.destroy();
        else
            list.abandon();
    }
    bool gcTrace(VHgc::GC* gc, size_t) override
    {
        list.gcTrace(gc);
        return false;
    }

    AtomList list;

private:
    SortKeyList(VHgc::GC* gc, uint32_t length)
        : list(gc, length)
    {
        // Sets the full length at once because load fills the entries from the last index down.
        // The text list also relies on entries starting as 0, which textOf and sortTextsDirectly
        // read as "no text stored".
        list.setLength(length);
    }
};

namespace {

// NaN fails both tests and gives 0, so a script comparator that returns NaN reports its two keys
// as equal.
int32_t sign(double d)
{
    return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

// UTF-16 code unit order; a proper prefix is smaller.
int32_t compareTexts(String* a, String* b)
{
    if (a == b)
        return 0;
    // An empty text is ordered by length before any region is compared: "" against "abc" gives 0 -
    // 3 = -3, so the empty one comes first.
    if (a->isEmpty() || b->isEmpty())
        return a->length() - b->length();
    return textCompareRegion(a->view(), b->view(), 0, 0);
}

String* numberName(TvmCore* core)
{
    return core->internStringLatin1("Number");
}
String* functionName(TvmCore* core)
{
    return core->internStringLatin1("Function");
}

} // namespace

// --- Decoding the arguments ---------------------------------------------------------

Atom ArraySort::sort(Toplevel* toplevel, Atom o, ArrayObject* args)
{
    // A receiver that is not an object is not an error: the result is undefined and the arguments
    // are not even read.
    if (!atomIsObject(o))
        return kUndefinedAtom;
    TvmCore* core = toplevel->core();
    ScriptObject* object = atomPointer<ScriptObject>(o);
    const uint32_t argc = args ? args->getLength() : 0;
    int32_t options = 0;
    Comparator comparator = Comparator::String;
    Atom function = 0;
    if (argc > 0) {
        const Atom first = args->getUintProperty(0);
        // An object as first argument must be the comparator function, and the options then come
        // from the second argument. A number as first argument is the options themselves. Anything
        // else is a TypeError that names Function as the expected type.
        if (atomIsObject(first)) {
            ClassClosure* functionClass = builtinlib::Function_class<ClassClosure>(toplevel);
            function = ClassClosure::coerceToType(toplevel, first, functionClass->instanceTraits());
            comparator = Comparator::Script;
            if (argc > 1) {
                const Atom second = args->getUintProperty(1);
                if (!atomIsNumber(second))
                    toplevel->throwTypeError2(errors::kError1034, core->formatAtom(second), numberName(core));
                options = core->atomToInt32(second);
            }
        } else if (atomIsNumber(first)) {
            options = core->atomToInt32(first);
            // The numeric option wins when both it and the case-insensitive one are set. With a
            // script comparator neither bit picks the comparison; the options then matter for
            // direction, the unique check and the form of the result.
            if (options & kNumeric)
                comparator = Comparator::Numeric;
            else if (options & kCaseInsensitive)
                comparator = Comparator::CaseInsensitive;
        } else {
            toplevel->throwTypeError2(errors::kError1034, core->formatAtom(first), functionName(core));
        }
    }
    ArraySort run(toplevel, object, options, comparator);
    run.setScriptComparator(function);
    return run.run();
}

// Turns names and options into a list of fields, each with its own options, plus one set of
// options for the whole run. The run options decide the unique check, the indexed result and, in
// fieldCompare, which side elements that are not objects go to.
Atom ArraySort::sortOn(Toplevel* toplevel, Atom o, Atom names, Atom options)
{
    if (!atomIsObject(o))
        return kUndefinedAtom;
    TvmCore* core = toplevel->core();
    std::vector<FieldName> fields;
    int32_t runOptions = 0;
    ArrayObject* nameList = atomIsObject(names) ? atomPointer<ScriptObject>(names)->asArray() : nullptr;
    if (atomIsString(names)) {
        runOptions = core->atomToInt32(options);
        fields.push_back({ core->internString(String::fromAtom(names)), runOptions });
    } else if (nameList) {
        const uint32_t k = nameList->getLength();
        if (k > kMaxLength)
            VHgc::abortTooLargeAllocation();
        fields.reserve(k);
        // Names are converted and interned once here, since field and hasField use them again for
        // each lookup. Converting a name may run script code, which is done before the sort has
        // read any element.
        for (uint32_t j = 0; j < k; ++j)
            fields.push_back({ core->internAtomString(nameList->getUintProperty(j)), 0 });
        ArrayObject* optionList
            = atomIsObject(options) ? atomPointer<ScriptObject>(options)->asArray() : nullptr;
        if (optionList) {
            // An options array counts only when it has one entry per name. With two names and
            // three options, each field keeps 0 and so does the run. When the lengths match, the
            // first field's options also serve as the run's.
            if (optionList->getLength() == k) {
                for (uint32_t j = 0; j < k; ++j)
                    fields[j].options = core->atomToInt32(optionList->getUintProperty(j));
                runOptions = k > 0 ? fields[0].options : 0;
            }
        } else {
            // A single options value applies to each field and to the run alike.
            runOptions = core->atomToInt32(options);
            for (FieldName& f : fields)
                f.options = runOptions;
        }
    }
    Comparator comparator = Comparator::Fields;
    // One field sorts with the plain comparators, its values acting as the keys. load then reads
    // the field once per element, while the Fields comparator reads the fields again at each
    // comparison. No names at all leaves the Fields comparator with nothing to compare, so objects
    // count as equal.
    if (fields.size() == 1) {
        const int32_t fieldOptions = fields[0].options;
        comparator = (fieldOptions & kNumeric)  ? Comparator::Numeric
            : (fieldOptions & kCaseInsensitive) ? Comparator::CaseInsensitive
                                                : Comparator::String;
    }
    ArraySort run(toplevel, atomPointer<ScriptObject>(o), runOptions, comparator);
    if (fields.size() == 1)
        run.m_descending = (fields[0].options & kDescending) != 0;
    // This comes last because the move takes the contents of fields, which the lines above still
    // read.
    run.setFields(std::move(fields));
    return run.run();
}

// --- The run -------------------------------------------------------------------------------

ArraySort::ArraySort(Toplevel* toplevel, ScriptObject* object, int32_t options, Comparator comparator)
    : m_toplevel(toplevel)
    , m_core(toplevel->core())
    , m_object(object)
    , m_options(options)
    , m_comparator(comparator)
    , m_descending((options & kDescending) != 0 && comparator != Comparator::Fields)
    , m_compatibility(toplevel->core()->currentCompatibilityFlags())
{
}

// A list may be null here: load makes m_elements for one field only and m_texts for the two text
// comparators only, and run returns before load when the length is 0 or too large.
ArraySort::~ArraySort()
{
    // Counts go back now rather than when the collector finds the lists.
    for (SortKeyList* list : { m_keys, m_elements, m_texts }) {
        if (list)
            list->list.destroy();
    }
}

// The argument is an index from before the sort, that is, a value held in m_index, not a position
// within m_index. The comparators take such indexes too, while compare takes positions.
Atom ArraySort::key(uint32_t a) const
{
    return m_keys->list.get(a);
}

// Reading a public property can run a getter, so the lists that hold the keys must already be
// reachable by the collector when this is called.
Atom ArraySort::field(Atom object, String* name)
{
    return m_toplevel->getPublicProperty(object, name);
}

// Tells a field that holds undefined from one that is missing: the name may be bound in the
// object's traits or be present as a property on the object. The atom must be an object, which
// fieldCompare checks before it calls this.
bool ArraySort::hasField(Atom object, String* name)
{
    ScriptObject* o = atomPointer<ScriptObject>(object);
    const Multiname m(m_toplevel->publicNamespace(), name);
    return m_toplevel->getBinding(o->traits(), &m) != kBindingNone || o->hasAtomProperty(name->toAtom());
}

// Reads the object into the lists and splits m_index into three runs: keys to sort in [0,
// m_sorted), present elements left out of the sort in [m_sorted, m_present), and holes from
// m_present on. For [3, undefined, hole, 1] the index becomes 0, 3, 1, 2 with m_sorted 2 and
// m_present 3. All elements are read before run writes any back.
void ArraySort::load(uint32_t length)
{
    VHgc::GC* gc = m_core->gc();
    m_index.resize(length);
    m_keys = SortKeyList::create(gc, length);
    if (oneField())
        m_elements = SortKeyList::create(gc, length);
    // With one field the keys are field values and may convert to NaN without an error; the check
    // is for sorting the elements themselves.
    const bool numericCheck = m_comparator == Comparator::Numeric && !oneField();
    uint32_t e = length;
    uint32_t h = length;
    for (uint32_t i = length; i-- > 0;) {
        m_index[i] = i;
        const Atom v = m_object->getUintProperty(i);
        bool unsorted;
        if (oneField()) {
            m_elements->list.set(i, v);
            unsorted = !atomIsObject(v);
            // An element that is not an object has no field to read. It gets a null key as a
            // filler and joins the unsorted run, so it ends up behind the sorted objects whatever
            // the direction.
            m_keys->list.set(i, unsorted ? kNullObjectAtom : field(v, m_fields[0].name));
        } else {
            m_keys->list.set(i, v);
            // A number that is itself NaN passes. Another value that converts to NaN, such as
            // undefined or the string "x", throws here, while the object is still unchanged.
            if (numericCheck && !atomIsNumber(v) && std::isnan(m_core->atomToNumber(v)))
                m_toplevel->throwTypeError2(errors::kError1034, m_core->formatAtom(v), numberName(m_core));
            unsorted = v == kUndefinedAtom;
        }
        if (!unsorted)
            continue;
        --e;
        // The last key of the sorted run moves down to i, and i takes the place that the run gives
        // up. The order of the index is therefore not the order of the elements even before
        // sorting.
        std::swap(m_index[i], m_index[e]);
        // The value undefined can come from a real element or from a hole, so presence is asked
        // separately. For a hole, the second exchange moves it on to the front of the hole run and
        // brings a present entry back to e.
        if (!m_object->hasUintProperty(i)) {
            --h;
            const uint32_t saved = m_index[e];
            m_index[e] = m_index[h];
            m_index[h] = saved;
        }
    }
    m_sorted = e;
    m_present = h;

    // Keys that are not objects convert without running script code: their
    // texts and numbers are made once instead of at every comparison.
    if (m_comparator == Comparator::String || m_comparator == Comparator::CaseInsensitive) {
        m_texts = SortKeyList::create(gc, length);
        for (uint32_t a = 0; a < length; ++a) {
            const Atom k = key(a);
            if (atomIsObject(k))
                continue;
            String* text = m_core->atomToString(k);
            if (m_comparator == Comparator::CaseInsensitive)
                text = text->toLowerCase();
            // Object keys keep the entry 0, because their conversion may run script code and has
            // to happen at each comparison.
            m_texts->list.set(a, text->toAtom());
        }
    }
}

// Slots of object keys are left at 0 and must not be read as their numbers; numberOf converts such
// keys afresh.
void ArraySort::makeNumbers()
{
    const uint32_t length = m_keys->list.length();
    m_numbers.resize(length);
    for (uint32_t a = 0; a < length; ++a) {
        const Atom k = key(a);
        if (!atomIsObject(k))
            m_numbers[a] = m_core->atomToNumber(k);
    }
}

// Reads everything, sorts the indexes, and only then writes back, so a comparator sees the object
// in its old order throughout. A length of 0 or above kMaxLength returns the object untouched.
Atom ArraySort::run()
{
    const uint32_t length = m_object->getLengthProperty();
    if (length == 0 || length > kMaxLength)
        return m_object->toAtom();
    load(length);

    // Fewer than two keys need no sorting, and the test also keeps count - 1 in the sort functions
    // from wrapping below 0.
    if (m_sorted > 1) {
        // One instantiation per comparator, so the hot comparisons inline.
        const uint32_t n = m_sorted;
        switch (m_comparator) {
        case Comparator::String:
        case Comparator::CaseInsensitive:
            // The direct forms sort keys copied beside their indexes. When one answers false it
            // has not yet changed m_index, so the general form starts from the order load made.
            if (!sortTextsDirectly(n))
                sortWith(n, [this](uint32_t a, uint32_t b) { return stringCompare(a, b); });
            break;
        case Comparator::Numeric:
            if (!sortNumbersDirectly(n)) {
                makeNumbers();
                sortWith(n, [this](uint32_t a, uint32_t b) { return numericCompare(a, b); });
            }
            break;
        case Comparator::Script:
            sortWith(n, [this](uint32_t a, uint32_t b) { return scriptCompare(a, b); });
            break;
        case Comparator::Fields:
            sortWith(n, [this](uint32_t a, uint32_t b) { return fieldCompare(key(a), key(b)); });
            break;
        }
    }

    // Neighbours are compared over the whole length, the unsorted runs included: in a text sort,
    // two undefined elements both read as "undefined" and count as equal. The answer is then 0 and
    // the object stays as it was.
    if (m_options & kUniqueSort) {
        for (uint32_t p = 0; p + 1 < length; ++p) {
            if (compare(p, p + 1) == 0)
                return kZeroIntAtom;
        }
    }
    // The object is left alone and the old indexes are the result, holes and undefined elements at
    // the end. Sorting [30, 10, 20] numerically gives [1, 2, 0].
    if (m_options & kReturnIndexedArray) {
        ArrayObject* result = arrayClassOf(m_toplevel)->newArray(length);
        for (uint32_t p = 0; p < length; ++p)
            result->push(uintToAtom(m_index[p]));
        return result->toAtom();
    }
    // With one field the keys are field values, so the elements to write back come from their own
    // list.
    SortKeyList* source = m_elements ? m_elements : m_keys;
    const uint32_t ordered = uint32_t(m_ordered.size());
    // m_ordered, when filled, covers the sorted run; present elements behind it still come through
    // the index. The holes are gathered at the end by deleting: [hole, 5, 1] becomes 1, 5 and a
    // hole at index 2.
    for (uint32_t p = 0; p < m_present; ++p)
        m_object->setUintProperty(p, p < ordered ? m_ordered[p] : source->list.get(m_index[p]));
    for (uint32_t p = m_present; p < length; ++p)
        m_object->deleteUintProperty(p);
    return m_object->toAtom();
}

// Descending order swaps the arguments instead of negating the result, which also holds for
// INT32_MIN, a value that has no negative in 32 bits and that the older numeric form can return.
// count must be at least 1.
template <class Compare> void ArraySort::sortWith(uint32_t count, Compare compareIndexes)
{
    uint32_t* index = m_index.data();
    if (m_descending)
        quickSort(index, 0, count - 1, [&](uint32_t a, uint32_t b) { return compareIndexes(b, a); });
    else
        quickSort(index, 0, count - 1, compareIndexes);
}

namespace {

// A key beside the pre-sort index it belongs to: sorting these pairs
// reads the keys in order instead of through the index.
template <class Key> struct KeyedIndex {
    Key key;
    uint32_t index;
};

// The numeric comparison of two numbers: NaN after every number; a
// difference that is NaN between two numbers (two infinities of one
// sign) orders the first after the second, as the general form does.
int32_t compareNumbers(double x, double y)
{
    const double d = x - y;
    if (!std::isnan(d))
        return sign(d);
    const bool xNaN = std::isnan(x);
    const bool yNaN = std::isnan(y);
    if (xNaN && yNaN)
        return 0;
    return yNaN ? -1 : 1;
}

// Differences of int keys below this keep their sign in the older form
// (eight times the difference, wrapped to 32 bits).
constexpr int64_t kOlderFormSpan = int64_t(1) << 28;

} // namespace

template <class Item, class Compare> void ArraySort::sortKeyed(std::vector<Item>& items, Compare compare)
{
    const uint32_t count = uint32_t(items.size());
    if (m_descending)
        quickSort(
            items.data(), 0, count - 1, [&](const Item& x, const Item& y) { return compare(y.key, x.key); });
    else
        quickSort(
            items.data(), 0, count - 1, [&](const Item& x, const Item& y) { return compare(x.key, y.key); });
    // The sorted pairs go back into m_index so that the unique check, the indexed result and the
    // write-back find the same order as after the general form.
    for (uint32_t p = 0; p < count; ++p)
        m_index[p] = items[p].index;
}

bool ArraySort::sortNumbersDirectly(uint32_t count)
{
    // The general form compares two int keys by their difference and
    // everything else by the numbers made at load. Ints exact as doubles,
    // within a span where the older form keeps the sign, compare alike.
    int64_t low = INT64_MAX;
    int64_t high = INT64_MIN;
    bool allInt = true;
    for (uint32_t p = 0; p < count; ++p) {
        const Atom k = key(m_index[p]);
        // Converting an object may run script code at each comparison, so one such key sends the
        // whole sort to the general form.
        if (atomIsObject(k))
            return false;
        if (!atomIsInt(k)) {
            allInt = false;
            continue;
        }
        const int64_t v = atomIntValue(k);
        if (v < kIntAtomMin || v >= kIntAtomMax)
            return false;
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
    // Without int keys low stays above high, and the span test is skipped: the wrapped form
    // applies only between two ints.
    if (!(m_compatibility & kNumericSignFlag) && low <= high && high - low >= kOlderFormSpan)
        return false;
    if (allInt && low >= INT32_MIN && high <= INT32_MAX)
        return sortInts(count);
    makeNumbers();
    std::vector<KeyedIndex<double>> items(count);
    for (uint32_t p = 0; p < count; ++p)
        items[p] = { m_numbers[m_index[p]], m_index[p] };
    sortKeyed(items, [](double x, double y) { return compareNumbers(x, y); });
    return true;
}

// Needs each of the first count keys to be an int atom that fits in 32 bits, which
// sortNumbersDirectly has checked.
bool ArraySort::sortInts(uint32_t count)
{
    // When the elements are the keys and no result shows the former
    // indexes, equal ints cannot be told apart: any sort gives the same
    // array.
    if (!m_elements && !(m_options & (kReturnIndexedArray | kUniqueSort))) {
        std::vector<int32_t> values(count);
        for (uint32_t p = 0; p < count; ++p)
            values[p] = int32_t(atomIntValue(key(m_index[p])));
        if (m_descending)
            std::sort(values.begin(), values.end(), std::greater<int32_t>());
        else
            std::sort(values.begin(), values.end());
        // m_index keeps the order from load in this branch. That is allowed because neither the
        // unique check nor the indexed result will read it, and run takes the first count places
        // from m_ordered.
        m_ordered.resize(count);
        for (uint32_t p = 0; p < count; ++p)
            m_ordered[p] = intToAtom(values[p]);
        return true;
    }
    std::vector<KeyedIndex<int32_t>> items(count);
    for (uint32_t p = 0; p < count; ++p)
        items[p] = { int32_t(atomIntValue(key(m_index[p]))), m_index[p] };
    sortKeyed(items, [](int32_t x, int32_t y) { return x < y ? -1 : (x > y ? 1 : 0); });
    // The keys are the elements: they go back in order from the pairs
    // rather than through the index.
    if (!m_elements) {
        m_ordered.resize(count);
        for (uint32_t p = 0; p < count; ++p)
            m_ordered[p] = intToAtom(items[p].key);
    }
    return true;
}

namespace {

// A text key with its first four code units packed high to low: keys
// whose packs differ compare by them alone, as their texts would (a
// missing unit packs as 0, below every unit but 0 itself, so a proper
// prefix still sorts first).
struct PackedText {
    uint64_t prefix;
    TextView view;
};

// "ab" packs as 0x0061006200000000 and "abc" as 0x0061006200630000, so one integer comparison puts
// "ab" first.
PackedText packText(String* text)
{
    const TextView v = text->view();
    uint64_t prefix = 0;
    for (int32_t i = 0; i < 4; ++i)
        prefix = prefix << 16 | (i < v.length ? v.at(i) : 0);
    return { prefix, v };
}

int32_t comparePacked(const PackedText& x, const PackedText& y)
{
    // Equal packs do not mean equal texts: they may differ after the fourth unit, or one may end
    // where the other has a unit 0. The lengths and the full text then decide.
    if (x.prefix != y.prefix)
        return x.prefix < y.prefix ? -1 : 1;
    if (x.view.length == 0 || y.view.length == 0)
        return x.view.length - y.view.length;
    return textCompareRegion(x.view, y.view, 0, 0);
}

} // namespace

bool ArraySort::sortTextsDirectly(uint32_t count)
{
    // Texts of plain keys were made at load and stay in the collected
    // list through the run, so their units stay where the views point;
    // an object's text may run script code.
    std::vector<KeyedIndex<PackedText>> items(count);
    for (uint32_t p = 0; p < count; ++p) {
        const uint32_t a = m_index[p];
        const Atom text = m_texts->list.get(a);
        // Entry 0 marks an object key. Giving up here leaves m_index unchanged, since the pairs so
        // far are only a local copy.
        if (text == 0)
            return false;
        items[p] = { packText(String::fromAtom(text)), a };
    }
    sortKeyed(items, [](const PackedText& x, const PackedText& y) { return comparePacked(x, y); });
    return true;
}

// Sorts the places lo to hi, both included, without keeping the order of equal items: four equal
// items come out as 2, 1, 0, 3. Script code may run inside a comparison, so the comparisons made
// and their order can be observed.
template <class Item, class Compare>
void ArraySort::quickSort(Item* index, uint32_t lo, uint32_t hi, Compare compareItems)
{
    if (lo >= hi)
        return;
    const auto compare = [&](uint32_t p, uint32_t q) { return compareItems(index[p], index[q]); };
    struct Range {
        uint32_t lo, hi;
    };
    // The larger part is always deferred: at most about log2(2^28) ranges.
    Range pending[64];
    uint32_t depth = 0;
    auto push = [&](Range r) {
        if (depth == 64) [[unlikely]]
            __builtin_trap();
        pending[depth++] = r;
    };
    for (;;) {
        const uint32_t size = hi - lo + 1;
        if (size == 2) {
            if (compare(lo, lo + 1) > 0)
                std::swap(index[lo], index[lo + 1]);
        } else if (size == 3) {
            if (compare(lo, lo + 1) > 0) {
                std::swap(index[lo], index[lo + 1]);
                if (compare(lo + 1, lo + 2) > 0) {
                    std::swap(index[lo + 1], index[lo + 2]);
                    if (compare(lo, lo + 1) > 0)
                        std::swap(index[lo], index[lo + 1]);
                }
            } else if (compare(lo + 1, lo + 2) > 0) {
                std::swap(index[lo + 1], index[lo + 2]);
                if (compare(lo, lo + 1) > 0)
                    std::swap(index[lo], index[lo + 1]);
            }
        } else if (size > 3) {
            // The middle item becomes the pivot and waits at lo, which the scans never exchange.
            // For 4, 1, 3, 9, 3 the pivot is the first 3, and the pass ends with 1, 3, 4, 9, 3:
            // the pivot rests at place 1 and places 2 to 4 are still to sort.
            std::swap(index[lo + size / 2], index[lo]);
            uint32_t i = lo;
            uint32_t j = hi + 1;
            for (;;) {
                // Both scans pass over items equal to the pivot. The bounds on i and j keep them
                // within lo to hi + 1 even if a script comparator contradicts itself.
                do {
                    ++i;
                } while (i <= hi && compare(i, lo) <= 0);
                do {
                    --j;
                } while (j > lo && compare(j, lo) >= 0);
                if (j < i)
                    break;
                std::swap(index[i], index[j]);
            }
            // Item j belongs to the left side, so it can take the pivot's place at lo. Items
            // strictly between j and i compared equal to the pivot and need no further sorting.
            std::swap(index[lo], index[j]);
            // Left part lo..j-1, right part i..hi.
            const bool leftSmaller = j - lo < hi - i + 1;
            const bool leftNonTrivial = lo + 1 < j;
            const bool rightNonTrivial = i < hi;
            // Going on with the smaller part at once and deferring the larger is what bounds the
            // pending list. When i is hi + 1, the right size hi - i + 1 wraps back to 0, as
            // intended.
            if (leftSmaller) {
                if (rightNonTrivial)
                    push({ i, hi });
                if (leftNonTrivial) {
                    hi = j - 1;
                    continue;
                }
            } else {
                if (leftNonTrivial)
                    push({ lo, j - 1 });
                if (rightNonTrivial) {
                    lo = i;
                    continue;
                }
            }
        }
        // Reached when the current range is finished and neither part was taken up directly; the
        // range deferred last is next.
        if (depth == 0)
            return;
        --depth;
        lo = pending[depth].lo;
        hi = pending[depth].hi;
    }
}

// --- Comparators ---------------------------------------------------------------------------

int32_t ArraySort::compare(uint32_t p, uint32_t q)
{
    return m_descending ? compareKeys(m_index[q], m_index[p]) : compareKeys(m_index[p], m_index[q]);
}

int32_t ArraySort::compareKeys(uint32_t a, uint32_t b)
{
    switch (m_comparator) {
    case Comparator::String:
    case Comparator::CaseInsensitive:
        return stringCompare(a, b);
    case Comparator::Numeric:
        return numericCompare(a, b);
    case Comparator::Script:
        return scriptCompare(a, b);
    case Comparator::Fields:
        break;
    }
    return fieldCompare(key(a), key(b));
}

// A stored text is already in lower case when the comparator needs that. An object's text is made
// again at each call and not kept, so its conversion may run script code many times in one sort.
String* ArraySort::textOf(uint32_t a)
{
    const Atom stored = m_texts->list.get(a);
    if (stored != 0)
        return String::fromAtom(stored);
    String* text = m_core->atomToString(key(a));
    return m_comparator == Comparator::CaseInsensitive ? text->toLowerCase() : text;
}

int32_t ArraySort::stringCompare(uint32_t a, uint32_t b)
{
    return compareTexts(textOf(a), textOf(b));
}

double ArraySort::numberOf(uint32_t a)
{
    // The numbers of plain keys are made once for the sort; conversions
    // of plain values run no script code, so making one later is alike.
    const Atom k = key(a);
    return atomIsObject(k) || a >= m_numbers.size() ? m_core->atomToNumber(k) : m_numbers[a];
}

int32_t ArraySort::numericCompare(uint32_t a, uint32_t b)
{
    const Atom x = key(a);
    const Atom y = key(b);
    if (atomIsInt(x) && atomIsInt(y)) {
        const int64_t d = atomIntValue(x) - atomIntValue(y);
        if (m_compatibility & kNumericSignFlag)
            return d > 0 ? 1 : (d < 0 ? -1 : 0);
        // The older form: eight times the difference, wrapped to 32 bits.
        return int32_t(uint32_t(uint64_t(d) * 8));
    }
    const double dx = numberOf(a);
    const double dy = numberOf(b);
    const double d = dx - dy;
    if (!std::isnan(d))
        return sign(d);
    // A NaN key goes after each number and two NaN keys are equal. Under descending order the
    // arguments arrive swapped, so NaN keys come first.
    const bool xNaN = std::isnan(dx);
    const bool yNaN = std::isnan(dy);
    if (xNaN && yNaN)
        return 0;
    return yNaN ? -1 : 1;
}

int32_t ArraySort::scriptCompare(uint32_t a, uint32_t b)
{
    // The first entry is the receiver and is not counted in the 2: the function gets the two keys
    // as its arguments.
    Atom argv[3] = { m_object->toAtom(), key(a), key(b) };
    const Atom r = atomPointer<ScriptObject>(m_scriptComparator)->call(2, argv);
    // With the flag a result of 0.5 counts as 1; without it, truncation makes it 0 and the keys
    // count as equal.
    if (m_compatibility & kScriptSignFlag)
        return sign(m_core->atomToNumber(r));
    if (atomIsInt(r))
        return sign(double(atomIntValue(r)));
    // ToInteger: truncation toward zero, NaN 0; only the sign matters.
    return sign(std::trunc(m_core->atomToNumber(r)));
}

// Compares two elements by the fields in order, and the first field that differs decides. The
// direction is applied per field here, which is why the constructor leaves m_descending false for
// this comparator.
int32_t ArraySort::fieldCompare(Atom a, Atom b)
{
    const bool aObject = atomIsObject(a);
    const bool bObject = atomIsObject(b);
    // Elements that are not objects have no fields: they are equal to each other and go after
    // objects, or before them when the run's own options are descending.
    if (!aObject || !bObject) {
        const int32_t r = aObject == bObject ? 0 : (aObject ? -1 : 1);
        return (m_options & kDescending) ? -r : r;
    }
    for (const FieldName& f : m_fields) {
        const bool asc = (f.options & kDescending) == 0;
        const Atom x = field(a, f.name);
        const Atom y = field(b, f.name);
        const bool xUndefined = x == kUndefinedAtom;
        const bool yUndefined = y == kUndefinedAtom;
        // A defined value goes before undefined. If both are undefined, a field that exists goes
        // before a missing one, and if that does not differ either, the next field decides.
        // Descending reverses each of these.
        if (xUndefined != yUndefined) {
            const int32_t r = yUndefined ? -1 : 1;
            return asc ? r : -r;
        }
        if (xUndefined) {
            const bool ha = hasField(a, f.name);
            const bool hb = hasField(b, f.name);
            if (!ha && hb)
                return asc ? 1 : -1;
            if (ha && !hb)
                return asc ? -1 : 1;
            continue;
        }
        if (f.options & kNumeric) {
            const double nx = m_core->atomToNumber(x);
            const double ny = m_core->atomToNumber(y);
            const double d = nx - ny;
            // A number goes before NaN in ascending order, and two NaN values leave the decision
            // to the next field.
            if (std::isnan(d)) {
                if (!std::isnan(ny))
                    return asc ? 1 : -1;
                if (std::isnan(nx))
                    continue;
                return asc ? -1 : 1;
            }
            if (d < 0)
                return asc ? -1 : 1;
            if (d > 0)
                return asc ? 1 : -1;
            continue;
        }
        String* sx = m_core->atomToString(x);
        String* sy = m_core->atomToString(y);
        if (f.options & kCaseInsensitive) {
            sx = sx->toLowerCase();
            sy = sy->toLowerCase();
        }
        const int32_t r = compareTexts(sx, sy);
        if (r != 0)
            return asc ? r : -r;
    }
    return 0;
}

} // namespace tvmplus
