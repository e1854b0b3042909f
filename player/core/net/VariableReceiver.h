// player/core/net/VariableReceiver.h
//
// What receives decoded variables besides the legacy target object: the
// VM binding's script object (each pair a dynamic property holding a new
// string). Names and values come as UTF-8.
#pragma once

class VariableReceiver {
public:
    virtual ~VariableReceiver() = default;
    virtual void setVariable(const char* name, const char* value) = 0;
};
