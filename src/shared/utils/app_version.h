// The application's version and build number: from the host executable's version resource on Windows
// ("ProductVersion", split at "+"), from the build elsewhere (the same "0.1.0+1").
#pragma once

#include <QString>

namespace qvl {

struct AppVersionInfo {
    QString version; // "0.1.0"
    QString build;   // "1"
    QString text() const { return build.isEmpty() ? version : version + QLatin1Char('+') + build; }
};

class AppVersion {
public:
    // Throws std::runtime_error when the version cannot be read.
    static AppVersionInfo read();
    // "0.1.0+1" -> {"0.1.0", "1"}; without "+" the build is empty.
    static AppVersionInfo split(const QString &productVersion);
    // Tests: pretend the resource says this (an empty text makes read() fail); clear with resetForTests().
    static void overrideForTests(const QString &productVersion);
    static void resetForTests();
    // On Windows: a string of the executable's version resource (CompanyName, ProductName, ...).
    static QString resourceString(const QString &executable, const QString &name);
};

} // namespace qvl
