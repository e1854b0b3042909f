// game/customers/tests/FlowFixture.h: a working day's objects made as the
// game module makes them (display, cycle, counter, tickets and the day's
// customer manager), a save record whose customers are all met, and the
// frame counter and day set as a test needs them.
#pragma once

#include "game/customers/tests/RegistryFixture.h"

#include <string>

namespace tvmplus::gametest {

class FlowFixture : public RegistryFixture {
protected:
    using RegistryFixture::RegistryFixture;
    Atom module() { return game::get(m_t, m_main->toAtom(), "gameModule"); }
    Atom get(Atom object, const std::string& name) { return game::get(m_t, object, name); }
    void put(Atom object, const std::string& name, Atom value) { game::set(m_t, object, name, value); }
    Atom call(Atom object, const char* name, std::initializer_list<Atom> args = {})
    {
        return game::call(m_t, object, name, args);
    }
    double numberOf(Atom value) { return RegistryFixture::numberOf(value); }
    double numberOf(Atom object, const std::string& name) { return numberOf(get(object, name)); }
    bool truth(Atom object, const std::string& name) { return get(object, name) == kTrueAtom; }
    Atom list(std::initializer_list<double> values)
    {
        return game::numbers(m_t, std::vector<double>(values))->toAtom();
    }
    Atom objects(std::initializer_list<Atom> items)
    {
        const Atom array = game::construct(m_t, "Array");
        for (const Atom item : items)
            call(array, "push", { item });
        return array;
    }
    Atom manager() { return get(module(), "customerManager"); }
    Atom station() { return get(module(), "orderScreen"); }

    // The day's objects; the counter shown (its customers walk visibly).
    void openDay(double day)
    {
        const Atom m = module();
        put(user(), "currentDay", num(day));
        put(m, "training", kFalseAtom);
        put(m, "hud", game::construct(m_t, "verodIred.screens.GameHUD", { m }));
        put(get(m, "hud"), "currentStation", str("order"));
        put(m, "controls", game::construct(m_t, "verodIred.events.GameControls", { m }));
        put(m, "customerManager", game::construct(m_t, "verodIred.managers.CustomerManager", { m }));
        put(m, "ticketManager", game::construct(m_t, "verodIred.managers.TicketManager", { m }));
        put(m, "orderScreen", game::construct(m_t, "verodIred.screens.OrderScreen", { m }));
    }
    void setTimer(double frames) { put(get(module(), "controls"), "gameplayTimer", num(frames)); }
    // The manager's day: these customers, none dining.
    void setLineup(std::initializer_list<double> types)
    {
        put(manager(), "customerLineup", list(types));
        put(manager(), "diningLineup", objects({}));
        put(manager(), "diningBuddies", objects({}));
        for (size_t i = 0; i < types.size(); ++i) {
            call(get(manager(), "diningLineup"), "push", { kFalseAtom });
            call(get(manager(), "diningBuddies"), "push", { num(-1) });
        }
    }
    Atom line(const char* name) { return get(manager(), name); }
    Atom inLine(const char* name, uint32_t index) { return at(line(name), index); }
    // Someone standing in a line (a plain object takes a place there).
    Atom someone()
    {
        const Atom o = game::construct(m_t, "Object");
        put(o, "customerType", num(-5));
        return o;
    }
    void walk(Atom customer, int frames)
    {
        for (int i = 0; i < frames; ++i)
            call(customer, "walkCustomer", { kNullAtom });
    }
    int logged(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : tracedLines())
            count += line.find(text) != std::string::npos;
        return count;
    }
};

} // namespace tvmplus::gametest
