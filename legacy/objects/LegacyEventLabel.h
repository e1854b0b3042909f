// legacy/objects/LegacyEventLabel.h
//
// The frame label a button-like clip event seeks a clip to, for the
// clip-event kinds 10 to 16 (the bit numbers of the button transitions'
// clip-event masks); flag tells kind 16's two forms apart (a menu's drag
// out leaves the button up). Null for any other kind.
#pragma once

const char* buttonStateLabel(int kind, bool flag);

// Whether a legacy value names a clip event: kinds 0 to 16 and 18 (17 is
// no event of a clip; its caller treats such a value as none, -1).
bool isClipEventKind(int kind);
