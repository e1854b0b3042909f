// platform/ios/text/NativeViewDrawing.h
//
// How the host's native text views look, drawn with device fonts into a
// CGContext: the background, the border, and the text (bullets in a
// secure view) in the view's font and colour, one line vertically centred
// (a text view's lines from its top, moved as it scrolls), aligned left,
// centre or right.
#pragma once

class NativeTextView;
struct NativeViewCanvas;

// The NativeTextView renderer installPlatformTextRenderer registers.
bool renderNativeTextView(const NativeTextView& view, const NativeViewCanvas& canvas);
// The height of a line of the view's font, the line height it registers.
double nativeTextViewLineHeight(const NativeTextView& view);
