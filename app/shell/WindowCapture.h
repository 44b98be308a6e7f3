#pragma once

#include <string>

class QWidget;

// Writes a view as a PNG file and reports on standard output.
namespace kx57::WindowCapture {

// Lays the view out, renders it and writes the PNG to `path` (relative to the
// current folder when relative), replacing a file there. Returns the empty
// text on success, otherwise the line to report, "Screenshot failed: ...".
std::string write(QWidget* view, const std::string& path);

// write(), then "Screenshot saved: <path>" and a normal quit of the
// application; a failure prints its line and ends the process with status 1.
void captureAndQuit(QWidget* view, const std::string& path);

} // namespace kx57::WindowCapture
