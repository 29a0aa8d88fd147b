// Keeps the session token out of the documents folder: on Windows encrypted with DPAPI for the current
// user, elsewhere in an owner-only (0600) file; both in the per-user application-support folder.
#pragma once

#include <QString>
#include <optional>

namespace qvl {

class SecretStore {
public:
    explicit SecretStore(const QString &path) : _path(path) {}

    std::optional<QString> read() const;
    bool write(const QString &secret) const;
    bool remove() const;
    QString path() const { return _path; }

    // The protected bytes as stored (DPAPI blob on Windows; the text itself elsewhere).
    static QByteArray protect(const QByteArray &plain);
    static std::optional<QByteArray> unprotect(const QByteArray &stored);

private:
    QString _path;
};

} // namespace qvl
