// The build environment: fixed when the module is built, never changed at run time.
#pragma once

#include <QObject>
#include <QString>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

namespace qvl {

enum class EnvType { dev, prod };

class AppEnv {
public:
    // Parses a build setting: "dev" in any letter case is a development build; anything else production.
    static EnvType envFromSetting(const QString &setting);

    static EnvType compileTime();
    static bool isDev() { return compileTime() == EnvType::dev; }
    static QString baseUrl();
    static QString wsBaseUrl();
    static QString envLabel();
    static QString labelFor(EnvType env) { return env == EnvType::dev ? QStringLiteral("开发版") : QStringLiteral("正式版"); }

    static QString userAgreementUrl();
    static QString privacyPolicyUrl();

    // Tests may pretend to be another build.
    static void overrideForTests(EnvType env);
    static void clearOverride();
};

// The legacy environment key left by older versions.
class PcEnv {
public:
    static QCoro::Task<void> restore();
};

// What QML reads of the environment.
class AppEnvObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppEnv)
    QML_SINGLETON
    Q_PROPERTY(bool isDev READ isDev CONSTANT)
    Q_PROPERTY(QString envLabel READ envLabel CONSTANT)
    Q_PROPERTY(QString userAgreementUrl READ userAgreementUrl CONSTANT)
    Q_PROPERTY(QString privacyPolicyUrl READ privacyPolicyUrl CONSTANT)
public:
    using QObject::QObject;
    bool isDev() const { return AppEnv::isDev(); }
    QString envLabel() const { return AppEnv::envLabel(); }
    QString userAgreementUrl() const { return AppEnv::userAgreementUrl(); }
    QString privacyPolicyUrl() const { return AppEnv::privacyPolicyUrl(); }
};

} // namespace qvl
