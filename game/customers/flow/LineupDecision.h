// game/customers/flow/LineupDecision.h: the working state of one day's
// lineup decision, shared by its two halves (the customers who come, in
// Lineup.cpp; the special orderers, coupon, dining seats and the bringer of
// a new special, in LineupSpecials.cpp). It lives while the decision runs.
#pragma once

#include "game/customers/flow/FlowParts.h"

#include <string>
#include <vector>

namespace tvmplus {
class BodyScope;
}

namespace tvmplus::flow {

struct LineupDecision {
    Toplevel* t;
    Manager manager;
    Atom module;
    Atom user;
    Atom customers; // the registry
    Atom catalogue;
    BodyScope* scope = nullptr; // the decision's, for calls to bodies not yet written

    std::vector<double> lineup;
    std::vector<std::string> tags; // why each customer is there
    std::vector<double> reserved; // places the special placement keeps off
    std::vector<double> possible; // the regular pool
    std::vector<double> holidayOrders;
    double dayCustomers = 0;
    double regularPlaces = 0;
    double newCustomer = 0;
    double closerCustomer = 0;
    double targetHolidays = 0;
    double holidayCount = 0;
    std::vector<double> specialCustomers;
    std::vector<bool> dining;
    std::vector<double> buddies;

    explicit LineupDecision(ScriptObject* self);

    // Steps of the second half, in their order.
    void placeSpecialOrderers();
    void topUpHolidayTopping();
    void placeCouponCustomer();
    void seatDiners();
    void chooseBringer();
    void traceSummary();

    // The lineup place's customer replaced by c; tag unchanged.
    void put(size_t at, double customer);
    void setTag(size_t at, const char* tag);
    // A fixed place beyond a short lineup is the last place before the
    // closer.
    size_t fixedPlace(size_t place) const;
    Atom list(const std::vector<double>& values) const;
    double userNumber(std::string_view name) const;
    // The customers' names, ", "-separated, in brackets.
    Atom names(const std::vector<double>& indexes) const;
};

bool contains(const std::vector<double>& values, double value);
// The first index of value, -1.
int positionIn(const std::vector<double>& values, double value);
void removeValue(std::vector<double>& values, double value);

} // namespace tvmplus::flow
