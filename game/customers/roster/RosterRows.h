// game/customers/roster/RosterRows.h: the rows of the customer roster as the
// build makes them from customers.tsv and orders.tsv (make_roster.py writes
// the tables and every roster class's bodies), and the two routines that
// build any class from its row: one initCustomerData, one setupOrder.
//
// Ingredients and months are the typed accessors of FoodData's and
// GameData's class constants, so a name the declarations lack fails to
// compile, and a row reads each value from the class as script would.
#pragma once

#include "gen/game/FoodData.h"
#include "gen/game/GameData.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace tvmplus {

class ArrayObject;
class MethodEnv;
class ScriptObject;
class String;
class Toplevel;

namespace roster {

using Food = gamelib::FoodDataClassSlotsAccess<>;
using Months = gamelib::GameDataClassSlotsAccess<>;
// A FoodData ingredient constant; null stands for the empty string.
using FoodConstant = String* (Food::*)() const;
// A GameData month constant; null stands for month 0 (the regular order).
using MonthConstant = double (Months::*)() const;

constexpr uint32_t kSectionsPerOrder = 3;
constexpr uint32_t kMaxToppings = 8;

// The four arguments of one addSection call.
struct Section {
    FoodConstant dough;
    FoodConstant mixable;
    FoodConstant icecream;
    FoodConstant drop;
};

// One order as setupOrder builds it: new CustomerOrder(month), three
// addSection calls, one addToppings call, addLongDrop when there is one.
struct OrderRow {
    MonthConstant month;
    std::array<Section, kSectionsPerOrder> sections;
    std::array<FoodConstant, kMaxToppings> toppings;
    uint32_t toppingCount;
    FoodConstant longDrop;
};

// One field a roster class assigns in initCustomerData, by its public name.
enum class Assigned : uint8_t { kText, kTexts, kBoolean, kNumber, kMonth };
struct Assignment {
    std::string_view field;
    Assigned kind;
    double number; // kBoolean (0 or 1), kNumber
    MonthConstant month; // kMonth
    std::array<std::string_view, 3> texts; // kText: the first; kTexts: a new Array of all three
};

struct RosterEntry {
    int32_t index; // the customer index of the registry
    std::string_view className; // in verodIred.data.customers
    std::span<const Assignment> fields;
    std::span<const OrderRow> orders; // empty: the class keeps the base's setupOrder
};

// One entry of the registry's colour table (customers/registry/colours.tsv).
struct Colour {
    std::string_view label;
    double value; // 0xRRGGBB
};

// Every roster class, in registry order (ascending index).
std::span<const RosterEntry> rosterEntries();
// The base's own setupOrder: the regular and the October placeholder.
std::span<const OrderRow> placeholderOrders();
// The registry's colour labels and values, in table order.
std::span<const Colour> colourTable();

// A text of a row as the script's literal is: the interned constant, made
// once; and a new Array of such texts (the literal array is new each time).
String* literal(Toplevel* toplevel, std::string_view value);
ArrayObject* literals(Toplevel* toplevel, std::span<const std::string_view> values);

// initCustomerData of every roster class: assigns the row's fields, then
// calls setupOrder through the method table.
void initCustomerData(ScriptObject* self, const RosterEntry& entry, MethodEnv* env);
// setupOrder: builds each order of the rows and hands it to addCustomerOrder.
void setupOrder(ScriptObject* self, std::span<const OrderRow> orders, MethodEnv* env);

} // namespace roster
} // namespace tvmplus
