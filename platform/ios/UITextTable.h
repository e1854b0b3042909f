// platform/ios/UITextTable.h
//
// The application's user-interface text table: the caption shown for a
// text key (the edit items of the default text menu). The table is a
// resource of this application, in one language.
#pragma once

// The caption of key; null for a key the table does not hold.
const char* uiText(const char* key);
