// The per-user folders the client writes to.
#pragma once

#include <QString>

namespace qvl {

class AppPaths {
public:
    // The per-user application-support folder, named after the company and product names of the build
    // (on Windows those of the executable's version resource): created when missing. Empty when it cannot
    // be found or made.
    static QString supportDir();
    // The user's documents folder (created when missing); empty when none.
    static QString documentsDir();
    // The company/product pair the support folder is named after.
    static void setNames(const QString &company, const QString &product);
    static QString companyName();
    static QString productName();
};

} // namespace qvl
