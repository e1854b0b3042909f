// platform/ios/player/CTLocalizedTexts.h
//
// The shell's own texts of the player's localized messages, by id; a text
// the shell was given (CTPlayer::setLocalizedText) takes precedence.
// Placeholders follow the player's format engine (%s).
#pragma once

// The text of id, or null when the shell has none.
const char* shellLocalizedText(int id);
