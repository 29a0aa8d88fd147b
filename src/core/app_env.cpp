/*
 * Resolves the build environment and its build-time URLs. compileTime parses the QVL_ENV_SETTING
 * macro once and caches it, unless a test override is set, and baseUrl and wsBaseUrl pick the dev
 * or prod macro from that result. PcEnv::restore removes a stored environment choice left by older
 * versions.
 */
#include "app_env.h"

#include "shared/values/app_config.h"
#include "shared/services/storage_service.h"
#include "shared/utils/log.h"

#include <optional>

namespace qvl {

namespace {
// A function-local static holds the test override, and compileTime checks it on every call before
// the cached value.
std::optional<EnvType> &overridden()
{
    static std::optional<EnvType> e;
    return e;
}
} // namespace

EnvType AppEnv::envFromSetting(const QString &setting)
{
    // Letter case is ignored: "DEV" and "Dev" give dev, while "" or "staging" give prod.
    return setting.toLower() == QLatin1String("dev") ? EnvType::dev : EnvType::prod;
}

EnvType AppEnv::compileTime()
{
    if (overridden())
        return *overridden();
    static const EnvType env = envFromSetting(QString::fromUtf8(QVL_ENV_SETTING));
    return env;
}

QString AppEnv::baseUrl()
{
    return isDev() ? QString::fromUtf8(QVL_DEV_BASE_URL_SETTING) : QString::fromUtf8(QVL_PROD_BASE_URL_SETTING);
}

QString AppEnv::wsBaseUrl()
{
    return isDev() ? QString::fromUtf8(QVL_DEV_WS_URL_SETTING) : QString::fromUtf8(QVL_PROD_WS_URL_SETTING);
}

QString AppEnv::envLabel() { return labelFor(compileTime()); }

QString AppEnv::userAgreementUrl() { return QString::fromUtf8(QVL_USER_AGREEMENT_URL_SETTING); }

QString AppEnv::privacyPolicyUrl() { return QString::fromUtf8(QVL_PRIVACY_POLICY_URL_SETTING); }

void AppEnv::overrideForTests(EnvType env) { overridden() = env; }

void AppEnv::clearOverride() { overridden().reset(); }

QCoro::Task<void> PcEnv::restore()
{
    try {
        StorageService &storage = StorageService::to();
        const auto stored = storage.getString(QString::fromUtf8("pc_env_mode"));
        if (stored) {
            co_await storage.remove(QString::fromUtf8("pc_env_mode"));
            Log::line(QString::fromUtf8("[PcEnv] 已清除历史环境选择（正式版固定为正式环境）"));
        }
    } catch (const std::exception &e) {
        Log::line(QString::fromUtf8("⚠️ [PcEnv] 清理环境设置失败（沿用编译期默认）: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace qvl
