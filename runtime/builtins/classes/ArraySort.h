// runtime/builtins/classes/ArraySort.h
//
// ArraySort: one run of Array's sort or sortOn over any object with a
// length and indexed access (arrays of every storage mode, vectors, plain
// objects). The run loads the elements once into a collected key list,
// sorts 32-bit positions with a quicksort of its own, and then writes the
// elements back in the new order, returns the order as an Array of former
// indexes, or reports a duplicate with the number 0.
//
// The quicksort never leaves [lo, hi] and ends whatever the comparator
// answers (a script comparator may be inconsistent or random): every scan
// is bounded by the range, and the larger part is always deferred, so the
// stack of pending ranges stays within log2(n) entries.
//
// Keys that are all plain numbers or texts sort directly: each key, made
// once, sits beside its index in one array, so comparisons read memory in
// order and convert nothing. The same quicksort makes the same order of
// ties; only where ties cannot be told apart (32-bit ints sorted in place)
// does any sort serve.
//
// Load order: elements are read from the last to the first; undefined
// values (for sortOn with one field: values that are not objects) are cut
// to a region after the sorted ones, and holes after those.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class ArrayObject;
class ClassClosure;
class ScriptObject;
class SortKeyList;
class String;
class Toplevel;
class TvmCore;

class ArraySort {
public:
    // The option bits (Array's constants).
    static constexpr int32_t kCaseInsensitive = 1;
    static constexpr int32_t kDescending = 2;
    static constexpr int32_t kUniqueSort = 4;
    static constexpr int32_t kReturnIndexedArray = 8;
    static constexpr int32_t kNumeric = 16;
    // Lengths above this are left alone.
    static constexpr uint32_t kMaxLength = 268435455;
    // Compatibility bits of the comparators' forms.
    static constexpr uint32_t kNumericSignFlag = 0x40;
    static constexpr uint32_t kScriptSignFlag = 0x100;

    // Array._sort(o, args): the result of sort (undefined when o is no
    // object).
    static Atom sort(Toplevel* toplevel, Atom o, ArrayObject* args);
    // Array._sortOn(o, names, options).
    static Atom sortOn(Toplevel* toplevel, Atom o, Atom names, Atom options);

    struct FieldName {
        String* name;
        int32_t options;
    };
    enum class Comparator : uint8_t { String, CaseInsensitive, Numeric, Script, Fields };

    ArraySort(Toplevel* toplevel, ScriptObject* object, int32_t options, Comparator comparator);
    ~ArraySort();
    ArraySort(const ArraySort&) = delete;
    ArraySort& operator=(const ArraySort&) = delete;

    void setScriptComparator(Atom function) { m_scriptComparator = function; }
    // sortOn's fields; one field takes the one-field path.
    void setFields(std::vector<FieldName> fields) { m_fields = std::move(fields); }
    Atom run();

    // The comparison of two positions of the index, descending applied.
    int32_t compare(uint32_t p, uint32_t q);

private:
    // Sorts items[lo..hi]; compare(x, y) answers for two items. The same
    // answers give the same permutation whatever the item type.
    template <class Item, class Compare>
    static void quickSort(Item* items, uint32_t lo, uint32_t hi, Compare compare);
    template <class Compare> void sortWith(uint32_t count, Compare compare);
    // Sorts key and index pairs, then takes their order as the index's.
    template <class Item, class Compare> void sortKeyed(std::vector<Item>& items, Compare compare);
    // The fast forms of a numeric or text run whose keys are all plain
    // values: the keys sort beside their indexes, compared without
    // conversions; false (nothing done) when a key needs the general form.
    bool sortNumbersDirectly(uint32_t count);
    bool sortTextsDirectly(uint32_t count);
    // sortNumbersDirectly's form for keys that are all 32-bit ints.
    bool sortInts(uint32_t count);

    void load(uint32_t length);
    // The numbers of the keys that are not objects (m_numbers).
    void makeNumbers();
    // The comparators on pre-sort indexes.
    int32_t compareKeys(uint32_t a, uint32_t b);
    int32_t stringCompare(uint32_t a, uint32_t b);
    int32_t numericCompare(uint32_t a, uint32_t b);
    int32_t scriptCompare(uint32_t a, uint32_t b);
    int32_t fieldCompare(Atom a, Atom b);
    // The text a key compares by (lower-cased for case-insensitive runs).
    String* textOf(uint32_t a);
    double numberOf(uint32_t a);
    Atom key(uint32_t a) const;
    Atom field(Atom object, String* name);
    bool hasField(Atom object, String* name);
    bool oneField() const { return m_comparator != Comparator::Fields && m_fields.size() == 1; }

    Toplevel* m_toplevel;
    TvmCore* m_core;
    ScriptObject* m_object;
    int32_t m_options;
    Comparator m_comparator;
    bool m_descending;
    uint32_t m_compatibility; // the calling code's compatibility flags
    Atom m_scriptComparator = 0;
    std::vector<FieldName> m_fields;
    std::vector<uint32_t> m_index;
    // Collected, so that values stay reachable while script code runs.
    SortKeyList* m_keys = nullptr;
    SortKeyList* m_elements = nullptr; // one-field sortOn: the elements
    SortKeyList* m_texts = nullptr; // texts of keys that are not objects
    std::vector<double> m_numbers; // numbers of keys that are not objects
    std::vector<Atom> m_ordered; // when made, the first sorted elements in order
    uint32_t m_sorted = 0; // positions [0, m_sorted) are sorted
    uint32_t m_present = 0; // positions [m_sorted, m_present) unsorted, then holes
};

} // namespace tvmplus
