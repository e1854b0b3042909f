// legacy/objects/LegacyEventLabel.h
//
// The frame label a button-like clip event seeks a clip to, for the
// clip-event kinds 10 to 16 (the bit numbers of the button transitions'
// clip-event masks); menuForm tells kind 16's two forms apart. Null for
// any other kind.
#pragma once

const char* legacyEventLabel(int kind, bool menuForm);
