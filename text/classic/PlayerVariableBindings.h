// text/classic/PlayerVariableBindings.h
//
// The player's VariableBindingHost: installed with the field drawing at
// start-up, so every field of the older script generation binds through
// the player's table.
#pragma once

void installPlayerVariableBindings();
