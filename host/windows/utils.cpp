/*
 * Opens a console for the host's diagnostics and turns the process's UTF-16 command line into
 * UTF-8 entry-point arguments. GetCommandLineArguments converts each argument through
 * Utf8FromUtf16.
 */
#include "utils.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <iostream>

#include "qvl_engine.h"

void CreateAndAttachConsole()
{
    // AllocConsole fails when the process already has a console, and then nothing is redirected.
    if (::AllocConsole()) {
        FILE *unused = nullptr;
        if (freopen_s(&unused, "CONOUT$", "w", stdout))
            _dup2(_fileno(stdout), 1);
        if (freopen_s(&unused, "CONOUT$", "w", stderr))
            _dup2(_fileno(stdout), 2);
        // Re-synchronises the C++ streams with the reopened C streams, then lets the engine's
        // streams follow.
        std::ios::sync_with_stdio();
        QvlEngineResyncOutputStreams();
    }
}

std::vector<std::string> GetCommandLineArguments()
{
    int argc = 0;
    // The array comes back as one block that LocalFree releases; null means the line could not be
    // split.
    wchar_t **argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv == nullptr)
        return {};

    std::vector<std::string> arguments;
    // The first element is the program itself.
    for (int i = 1; i < argc; i++)
        arguments.push_back(Utf8FromUtf16(argv[i]));
    ::LocalFree(argv);
    return arguments;
}

std::string Utf8FromUtf16(const wchar_t *utf16_string)
{
    if (utf16_string == nullptr)
        return std::string();
    // No argument of a Windows command line is longer than the command line's own limit.
    constexpr size_t kMaxUnits = 32767;
    const int input_length = static_cast<int>(wcsnlen(utf16_string, kMaxUnits));
    if (input_length == 0)
        return std::string();
    // With no buffer the call returns the byte count needed. For example, "é" is one UTF-16 unit
    // and needs 2 bytes. WC_ERR_INVALID_CHARS makes a lone surrogate fail with 0.
    const int target_length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16_string, input_length,
                                                    nullptr, 0, nullptr, nullptr);
    if (target_length <= 0)
        return std::string();
    std::string utf8_string(static_cast<size_t>(target_length), '\0');
    const int converted_length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16_string, input_length,
                                                       utf8_string.data(), target_length, nullptr, nullptr);
    // Any other count means the conversion failed, so the caller gets "" rather than a partly
    // filled string.
    if (converted_length != target_length)
        return std::string();
    return utf8_string;
}
