// text/classic/VariableBindingHost.h
//
// VariableBindingHost: what a text field bound to a variable needs of the
// player and the older script generation: resolving the variable name
// relative to the field's timeline, the player's table of bound fields
// (CorePlayer::bindVariable), reading and writing the variable's value as
// text (inside an action frame of the field's movie), and the display
// list's remembered focus. The player's side registers one host for the
// process; without one no field binds.
#pragma once

#include <string>

class RichEdit;

class VariableBindingHost {
public:
    virtual ~VariableBindingHost() = default;

    // The full path of name relative to the field's timeline target; false
    // when the field has no target or its movie runs the newer script
    // generation (which binds nothing).
    virtual bool resolvePath(RichEdit& field, const std::string& name, std::string* path) = 0;
    virtual void registerField(RichEdit& field, const std::string& path) = 0;
    virtual void unregisterField(RichEdit& field, const std::string& path) = 0;
    // The variable's value as text; false when it does not exist.
    virtual bool readText(RichEdit& field, const std::string& path, std::string* text) = 0;
    // Creates or sets the variable.
    virtual void writeText(RichEdit& field, const std::string& path, const std::string& text) = 0;
    // Gives the field back the selection and scroll the display list kept
    // for a focused field of the same path at the node's depth.
    virtual void restoreFocus(RichEdit& field) = 0;

    static VariableBindingHost* host();
    static void setHost(VariableBindingHost* host);
};
