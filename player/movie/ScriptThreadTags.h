// player/movie/ScriptThreadTags.h
//
// The tag handlers of a timeline, each working on the thread's current tag
// (the reader's position is the tag's first body byte, its end the tag's
// end). Handlers never throw and never read past the tag: a record that
// runs past it sets the reader's error flag, and the dispatcher aborts the
// player after the handler (ScriptThreadDispatch.cpp).
#pragma once

#include <cstdint>

class ScriptThread;
struct CharacterDefinition;

// How the dispatcher treats a tag code.
enum class TagGroup : uint8_t {
    // Run by every thread that meets it.
    Definition,
    // Run by threads that run control tags (every thread here: no movie is
    // a level movie).
    Control,
    // Taken without any action.
    Consumed,
    // Codes without a handler: ignored.
    None,
};

struct ThreadTagHandlers {
    using Handler = void (*)(ScriptThread& thread, uint16_t code);
    struct Entry {
        uint16_t code;
        TagGroup group;
        Handler handler; // null: the tag has no work here yet
    };
    // The entry of code; one with group None for a code without a handler.
    static Entry entryFor(uint16_t code);

    // --- Timeline (ScriptThreadDispatch.cpp) -------------------------------------------
    static void end(ScriptThread& thread, uint16_t code);
    static void showFrame(ScriptThread& thread, uint16_t code);
    static void setBackgroundColor(ScriptThread& thread, uint16_t code);
    static void doAction(ScriptThread& thread, uint16_t code);
    static void doInitAction(ScriptThread& thread, uint16_t code);
    static void frameLabel(ScriptThread& thread, uint16_t code);
    static void bytecode(ScriptThread& thread, uint16_t code);

    // --- Exports and tool tags (ScriptThreadExports.cpp) ---------------------------------
    static void exportAssets(ScriptThread& thread, uint16_t code);
    // ImportAssets (57) and ImportAssets2 (71).
    static void importAssets(ScriptThread& thread, uint16_t code);
    static void debugID(ScriptThread& thread, uint16_t code);
    static void enableDebugger(ScriptThread& thread, uint16_t code);
    static void scriptLimits(ScriptThread& thread, uint16_t code);
    static void enableTelemetry(ScriptThread& thread, uint16_t code);

    // --- Definitions (ScriptThreadDefinitions.cpp) ---------------------------------------
    static void defineShape(ScriptThread& thread, uint16_t code);
    static void defineMorphShape(ScriptThread& thread, uint16_t code);
    static void defineBits(ScriptThread& thread, uint16_t code);
    static void jpegTables(ScriptThread& thread, uint16_t code);
    static void defineButton(ScriptThread& thread, uint16_t code);
    static void defineButtonExtra(ScriptThread& thread, uint16_t code);
    static void defineSprite(ScriptThread& thread, uint16_t code);
    static void defineText(ScriptThread& thread, uint16_t code);
    static void defineEditText(ScriptThread& thread, uint16_t code);
    static void defineBinaryData(ScriptThread& thread, uint16_t code);
    static void defineScalingGrid(ScriptThread& thread, uint16_t code);
    static void freeCharacter(ScriptThread& thread, uint16_t code);
    static void sceneAndFrameLabelData(ScriptThread& thread, uint16_t code);

    // --- Placement (ScriptThreadPlacement.cpp) -------------------------------------------
    static void placeObject(ScriptThread& thread, uint16_t code);
    static void placeObject2(ScriptThread& thread, uint16_t code);
    static void removeObject(ScriptThread& thread, uint16_t code);
    static void setTabIndex(ScriptThread& thread, uint16_t code);
    static void placeBitmap(ScriptThread& thread, uint16_t code);

    // --- Fonts (ScriptThreadFonts.cpp) ------------------------------------------------
    static void defineFont(ScriptThread& thread, uint16_t code);
    static void defineFontInfo(ScriptThread& thread, uint16_t code);
    static void defineFont2(ScriptThread& thread, uint16_t code);
    static void defineFont4(ScriptThread& thread, uint16_t code);
    static void defineFontAlignZones(ScriptThread& thread, uint16_t code);
    static void csmTextSettings(ScriptThread& thread, uint16_t code);
    // Reads the name and style fields at the reader's position and enters
    // font in the movie's classic table; a shortage aborts the player.
    static void registerFontName(ScriptThread& thread, CharacterDefinition* font);

    // --- Sounds and video (ScriptThreadSound.cpp) --------------------------------------
    static void defineSound(ScriptThread& thread, uint16_t code);
    static void startSound(ScriptThread& thread, uint16_t code);
    static void startSound2(ScriptThread& thread, uint16_t code);
    static void soundStreamHead(ScriptThread& thread, uint16_t code);
    static void soundStreamBlock(ScriptThread& thread, uint16_t code);
    static void defineVideoStream(ScriptThread& thread, uint16_t code);
    static void videoFrame(ScriptThread& thread, uint16_t code);

    // What handlers share of the thread.
    static void abortPlayer(ScriptThread& thread);
    // The new record of the tag's character id (read here) with kind and
    // the tag's code, or null when the id is taken (ScriptThreadDefinitions.cpp).
    static CharacterDefinition* newCharacter(ScriptThread& thread, int32_t kind, uint16_t code);
    // The record's data: from the reader's position to the tag's end.
    static void takeDefinitionRest(ScriptThread& thread, CharacterDefinition* record);
};
