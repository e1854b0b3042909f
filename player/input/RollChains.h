// player/input/RollChains.h
//
// The roll bookkeeping's shared step: of the propagation paths of the new
// and the old object under a pointer or finger (nearest first), only the
// parts below their common ancestor roll. When one path is empty, the
// other also loses its root end (the stage never rolls on its own).
#pragma once

#include <vector>

class SObject;

inline void dropCommonRoot(std::vector<SObject*>& newChain, std::vector<SObject*>& oldChain)
{
    const bool newEmpty = newChain.empty();
    const bool oldEmpty = oldChain.empty();
    while (!newChain.empty() && !oldChain.empty() && newChain.back() == oldChain.back()) {
        newChain.pop_back();
        oldChain.pop_back();
    }
    if (newEmpty != oldEmpty) {
        std::vector<SObject*>& other = newEmpty ? oldChain : newChain;
        if (!other.empty())
            other.pop_back();
    }
}
