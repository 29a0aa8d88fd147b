// The line report that the test engine and the stub plug-ins append to (the file named by QVL_TEST_REPORT),
// read back by the probe after or while the host runs.
#pragma once

#include <windows.h>

#include <string>

namespace qvl_test {

inline void AppendReportLine(const std::string &line)
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"QVL_TEST_REPORT", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

inline std::string EnvironmentValue(const wchar_t *name)
{
    char value[256];
    wchar_t wide[128];
    const DWORD length = GetEnvironmentVariableW(name, wide, 128);
    if (length == 0 || length >= 128)
        return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), value, sizeof(value), nullptr, nullptr);
    return std::string(value, n > 0 ? static_cast<size_t>(n) : 0);
}

} // namespace qvl_test
