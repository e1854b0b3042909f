// game/save/tests/SaveRecordHelpers.h: reading and writing the record's
// fields and lists from a test body, and what slot 1 holds on disk.
#pragma once

#include "game/save/tests/SaveFixture.h"
#include "runtime/builtins/classes/ArrayClass.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace savetest {

class RecordTest : public SaveFixture {
protected:
    static Atom num(Toplevel* t, double v) { return game::number(t, v); }
    static Atom str(Toplevel* t, const char* v) { return game::textAtom(t, v); }
    static Atom ask(Toplevel* t, Atom user, const char* name, std::initializer_list<Atom> args = {})
    {
        return game::call(t, user, name, args);
    }
    static double askNumber(Toplevel* t, Atom user, const char* name, std::initializer_list<Atom> args = {})
    {
        return t->core()->atomToNumber(ask(t, user, name, args));
    }
    static bool holds(Toplevel* t, Atom user, const char* name, std::initializer_list<Atom> args = {})
    {
        return ask(t, user, name, args) == kTrueAtom;
    }
    static void setNumber(Toplevel* t, Atom user, const char* field, double v)
    {
        game::set(t, user, field, num(t, v));
    }
    static ArrayObject* listOf(Atom value) { return dynamic_cast<ArrayObject*>(game::objectOf(value)); }
    // A script Array of the values, nested lists as given.
    static Atom array(Toplevel* t, std::initializer_list<Atom> values)
    {
        ArrayObject* list = arrayClassOf(t)->newArray();
        for (const Atom v : values)
            list->push(v);
        return list->toAtom();
    }
    static Atom numberArray(Toplevel* t, std::initializer_list<double> values)
    {
        ArrayObject* list = arrayClassOf(t)->newArray();
        for (const double v : values)
            list->push(num(t, v));
        return list->toAtom();
    }
    // Every cell as text, lists joined by commas: [["a",1],2] reads "a,1,2".
    static std::string cells(Toplevel* t, Atom value) { return textOf(t, value); }
    static std::vector<std::string> texts(Toplevel* t, Atom value)
    {
        std::vector<std::string> out;
        ArrayObject* list = listOf(value);
        for (uint32_t i = 0; list && i < list->getLength(); ++i)
            out.push_back(textOf(t, list->getUintProperty(i)));
        return out;
    }
    static Atom slotData(Toplevel* t, Atom user) { return game::get(t, game::get(t, user, "so"), "data"); }
    // A new game in slot 1 with the premade male worker, as the slot screen
    // starts one.
    static void newSlot(Toplevel* t, Atom user)
    {
        ask(t, user, "createNewSlot", { num(t, 1), str(t, "Tester"), str(t, "zorev") });
    }
};

} // namespace savetest
