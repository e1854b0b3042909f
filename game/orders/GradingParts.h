// game/orders/GradingParts.h: what the order grading (GradingOrder.cpp) and
// the building grading (GradingBuild.cpp) share.
#pragma once

#include "runtime/vm/core/Atom.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tvmplus {

class BodyScope;
class ScriptObject;
class Toplevel;

namespace grading {

// A grade kept to 0..100, not-a-number counting as 0.
double clampGrade(double grade);
// Math.round: halves upward.
double roundHalfUp(double value);

// The assignments of made items to wanted ones tried for a plate of that
// many cookies (none beyond 3).
const std::vector<std::vector<uint32_t>>& assignments(uint32_t cookies);
// score(j, w): the j-th made item against wanted item w.
using PositionScore = std::function<double(uint32_t made, uint32_t wanted)>;
// The best assignment's score: its positions' sum over its length, rounded
// up; a position past the wanted or the made items scores 0; at least 0.
double bestAssignment(uint32_t cookies, uint32_t wanted, uint32_t made, const PositionScore& score);

// The order the current customer wanted (special -1: the ordinary one).
Atom wantedOrder(ScriptObject* self, double special);
bool sameText(Toplevel* t, Atom a, Atom b);
// userData.hasBonusFurniture(kind, item).
bool hasBonusFurniture(ScriptObject* self, const char* kind, Atom item);
// The boost of a furnished item: 2 when a draw falls under the lobby's
// share, else 1.
double furnitureBoost(ScriptObject* self, Atom item);

void determineAccuracy(BodyScope& s, ScriptObject* self);

} // namespace grading
} // namespace tvmplus
