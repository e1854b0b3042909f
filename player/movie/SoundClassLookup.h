// player/movie/SoundClassLookup.h
//
// How StartSound2 finds the sound bound to a class name: the VM binding,
// above the movie code, registers the lookup through the movie's
// application domain; without one StartSound2 plays nothing.
#pragma once

struct CharacterDefinition;
class ScriptThread;

// The character bound to the class className names in thread's movie (or
// to a base class), null when none; never throws.
using SoundClassLookup = CharacterDefinition* (*)(ScriptThread& thread, const char* className);
void setSoundClassLookup(SoundClassLookup lookup);
SoundClassLookup soundClassLookup();
