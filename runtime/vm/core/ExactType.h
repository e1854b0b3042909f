// runtime/vm/core/ExactType.h
//
// hasExactType<T>(object): whether the dynamic type of a polymorphic
// object is exactly T (no subclass), as typeid(*object) == typeid(T) asks.
//
// The C++ library compares type_info objects by their names when their
// addresses differ, so every "no" of the plain compare is a string compare
// (1 to 2 % of a JSON write or an object-encoding write, which ask it for
// every object). Every runtime class is linked statically into each
// program, and each polymorphic class has one type_info object there (its
// key function's unit emits it), so the addresses alone tell types apart.
#pragma once

#include <typeinfo>

namespace tvmplus {

template <class T, class Object> inline bool hasExactType(const Object& object)
{
    return &typeid(object) == &typeid(T);
}

} // namespace tvmplus
