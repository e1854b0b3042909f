// platform/ios/gameinput/ScriptPeer.h
//
// ScriptPeer: what a device or control keeps of its script object. The
// script side makes it (a root and a counted reference that keep the object
// alive, and the object's plain pointer back here); deleting it lets the
// object go and cuts that pointer, so a script object that outlives its
// device or control answers as one that never had it.
#pragma once

class ScriptPeer {
public:
    virtual ~ScriptPeer() = default;
};
