// Console set-up and command-line reading for the host.
#pragma once

#include <string>
#include <vector>

// Opens a console of the process's own, points stdout and stderr at it and lets the engine follow.
void CreateAndAttachConsole();

// The process's command-line arguments without the program itself, each converted to UTF-8. A command line
// that cannot be split gives no arguments; an argument that cannot be converted gives "".
std::vector<std::string> GetCommandLineArguments();

// Strict UTF-16 to UTF-8 conversion of at most the first 32767 code units: an invalid sequence (a lone
// surrogate) gives "", and so does a null pointer.
std::string Utf8FromUtf16(const wchar_t *utf16_string);
