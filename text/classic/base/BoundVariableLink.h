// text/classic/base/BoundVariableLink.h
//
// BoundVariableLink: the part of a classic text field (RichEdit) that the
// player's variable-binding registry links. The registry sits below the
// text engine, so it holds fields through this base: the registry keeps the
// first field bound to each variable path and every field points to the
// next one bound to the same path.
#pragma once

class BoundVariableLink {
public:
    BoundVariableLink* nextBound = nullptr;

protected:
    BoundVariableLink() = default;
    ~BoundVariableLink() = default;
};
