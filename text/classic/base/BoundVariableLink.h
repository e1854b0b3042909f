// text/classic/base/BoundVariableLink.h
//
// BoundVariableLink: the part of a classic text field (RichEdit) that the
// player's variable-binding registry links. The registry sits below the
// text engine, so it holds fields through this base: the registry keeps the
// first field bound to each variable path and every field points to the
// next one bound to the same path. The player reaches the field through the
// virtual functions; the defaults do nothing.
#pragma once

#include <string>

class SObject;

class BoundVariableLink {
public:
    BoundVariableLink* nextBound = nullptr;

    // Script assigned the bound variable: the next update reads it.
    virtual void markVariableChanged() { }
    // Script deleted the bound variable: the field shows an empty text.
    virtual void variableDeleted() { }
    // Brings the field up to date with its variable.
    virtual void updateFromBoundVariable() { }
    // The field's text, as its variable receives it.
    virtual std::string boundText() { return std::string(); }
    // The registry is emptied: the field forgets its path without looking
    // it up again.
    virtual void forgetBinding() { }
    // The display node that shows the field (null when none).
    virtual SObject* boundNode() const { return nullptr; }

protected:
    BoundVariableLink() = default;
    virtual ~BoundVariableLink() = default;
};
