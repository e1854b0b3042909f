// player/input/CursorComponent.h
//
// CursorComponent: the platform's cursor manager that a Mouse class object
// holds, made by the player's platform object factory (or its toplevel's)
// when the class object is made. This device draws no cursor, so it
// supports none, registers nothing and selects a named cursor only as the
// player's cursor index.
#pragma once

class CorePlayer;

namespace tvmplus {

class ScriptObject;
class String;

class CursorComponent {
public:
    CursorComponent() = default;
    virtual ~CursorComponent() = default;
    CursorComponent(const CursorComponent&) = delete;
    CursorComponent& operator=(const CursorComponent&) = delete;

    virtual bool supportsCursor(CorePlayer* player);
    virtual void registerCursor(String* name, ScriptObject* cursor);
    virtual void unregisterCursor(String* name);
    virtual void setCursor(CorePlayer* player, String* name);
    virtual bool supportsNativeCursor() { return false; }
};

} // namespace tvmplus
