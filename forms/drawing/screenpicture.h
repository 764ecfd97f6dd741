// What the screen shows in a rectangle, saved as a PNG file: the way to picture windows of
// another process, or windows whose child windows do not print (the demo's and the browser
// stand-in's screenshots).
#pragma once

#include <windows.h>

#include <string>

namespace forms {

// The rectangle in screen coordinates; raises as saving a picture does.
void SaveScreenAreaAsPng(const RECT& area, const std::string& fileName);

} // namespace forms
