// game/customers/tests/RegistryFixture.h: the game module's customer registry
// and save record at hand, with the save record's lists set as a test needs
// them (a new slot's are empty).
#pragma once

#include "game/core/tests/GameMovieTest.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace tvmplus::gametest {

class RegistryFixture : public GameMovieTest {
protected:
    using GameMovieTest::GameMovieTest;
    Atom registry() { return moduleField("customerData"); }
    Atom user() { return moduleField("userData"); }
    Atom num(double value) { return game::number(m_t, value); }
    Atom str(const char* value) { return game::textAtom(m_t, value); }
    std::string textOf(Atom value)
    {
        if (atomIsNull(value))
            return "null";
        const StringUtf8Copy text(m_t->core()->atomToString(value));
        return text.c_str();
    }
    double numberOf(Atom value) { return m_t->core()->atomToNumber(value); }
    Atom ask(const char* method, std::initializer_list<Atom> args = {})
    {
        return game::call(m_t, registry(), method, args);
    }
    double askNumber(const char* method, std::initializer_list<Atom> args = {})
    {
        return numberOf(ask(method, args));
    }
    std::string askText(const char* method, std::initializer_list<Atom> args = {})
    {
        return textOf(ask(method, args));
    }
    Atom at(Atom list, uint32_t index) { return game::objectOf(list)->getUintProperty(index); }
    uint32_t lengthOf(Atom list) { return uint32_t(numberOf(game::get(m_t, list, "length"))); }
    std::vector<std::string> texts(Atom list)
    {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < lengthOf(list); ++i)
            out.push_back(textOf(at(list, i)));
        return out;
    }
    std::vector<double> numbers(Atom list)
    {
        std::vector<double> out;
        for (uint32_t i = 0; i < lengthOf(list); ++i)
            out.push_back(numberOf(at(list, i)));
        return out;
    }
    // A per-customer list of the save record: 117 entries of `fill`, with
    // the given customers' entries set.
    void setRecord(const char* field, double fill, std::initializer_list<std::pair<int, double>> entries = {})
    {
        std::vector<double> values(117, fill);
        for (const auto& [index, value] : entries)
            values[size_t(index)] = value;
        game::set(m_t, user(), field, game::numbers(m_t, values)->toAtom());
    }
    // Every customer unlocked and served once.
    void everyoneMet()
    {
        setRecord("customersUnlocked", 1);
        setRecord("customerVisits", 1);
        setRecord("customerFirstVisit", 1);
        for (const char* field : { "customerStars", "customerSeals", "customerSecondOutfits" })
            setRecord(field, 0);
        setRecord("customerWearing", 1);
    }
    Atom food(const char* constant)
    {
        return game::get(m_t, game::definition(m_t, "verodIred.data.FoodData"), constant);
    }
    // The save record owns exactly these ingredients (FoodData constant
    // names); every other one is unknown to it, so not unlocked.
    void unlockOnly(std::initializer_list<const char*> constants)
    {
        std::vector<Atom> keys;
        for (const char* constant : constants)
            keys.push_back(food(constant));
        auto* indexes = arrayClassOf(m_t)->newArray();
        for (const Atom key : keys)
            indexes->push(key);
        game::set(m_t, user(), "toppingIndexes", indexes->toAtom());
        game::set(m_t, user(), "toppingsUnlocked",
            game::numbers(m_t, std::vector<double>(keys.size(), 1))->toAtom());
    }
    // Every ingredient the record knows of unlocked, as a long-played save
    // has them (a record made for a test starts with none unlocked).
    void unlockEveryTopping()
    {
        const uint32_t known = lengthOf(game::get(m_t, user(), "toppingIndexes"));
        game::set(
            m_t, user(), "toppingsUnlocked", game::numbers(m_t, std::vector<double>(known, 1))->toAtom());
    }
    void setRank(double rank) { game::set(m_t, user(), "myRank", num(rank)); }
    std::vector<std::string> orderList(Atom order, const char* list)
    {
        return texts(game::get(m_t, order, list));
    }
    // The food constants' values, in order.
    std::vector<std::string> values(std::initializer_list<const char*> constants)
    {
        std::vector<std::string> out;
        for (const char* constant : constants)
            out.push_back(textOf(food(constant)));
        return out;
    }
};

} // namespace tvmplus::gametest
