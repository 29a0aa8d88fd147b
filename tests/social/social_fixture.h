// What the people-side tests share: a signed-in user (id 100) whose services talk to the backend fake on
// 127.0.0.1, the people routes with their data, the toasts shown, and the shell's tab state.
#pragma once

#include "app/shell_tabs.h"
#include "backend_fake.h"
#include "core/navigator.h"
#include "shared/services/netty_web_socket_service.h"
#include "shared/services/registry.h"
#include "shared/services/request_service.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"
#include "social_routes.h"
#include "test_env.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <memory>

namespace qvl::test {

// Sets up a signed-in test session against a started backend fake and tears it down again. start()
// brings up the fake and its people routes, saves a token (and user id 100 unless signedIn is
// false) through an initialised StorageService, registers the services and shell tabs, points
// requests at the fake, and records every toast message shown.
constexpr qint64 kSelfId = 100;

struct SocialFixture {
    std::unique_ptr<TestEnv> env = std::make_unique<TestEnv>();
    std::unique_ptr<BackendFake> fake = std::make_unique<BackendFake>();
    std::unique_ptr<SocialRoutes> social;
    QStringList toasts;
    QMetaObject::Connection toastWatch;

    bool start(bool signedIn = true)
    {
        // A failed fake start returns false before any service is registered.
        if (!fake->start())
            return false;
        social = std::make_unique<SocialRoutes>(*fake);
        auto *storage = new StorageService(env->documentsDir(), env->supportDir());
        QCoro::waitFor(storage->init());
        Registry::put<StorageService>(storage);
        QCoro::waitFor(storage->saveToken("tok-1"));
        if (signedIn)
            QCoro::waitFor(storage->saveUserId(kSelfId));
        Registry::put<NettyWebSocketService>(new NettyWebSocketService(fake->wsUrl()), true);
        RequestService::instance().init(fake->baseUrl());
        Navigator::instance().start("/");
        Registry::put<ShellTabs>(new ShellTabs(2), true);
        ToastHost::instance().setMounted(true);
        // The lambda captures this while ToastHost is a singleton, so the destructor must
        // disconnect it.
        toastWatch = QObject::connect(&ToastHost::instance(), &ToastHost::toastChanged, [this] {
            if (ToastHost::instance().hasToast())
                toasts << ToastHost::instance().message();
        });
        return true;
    }

    ~SocialFixture()
    {
        QObject::disconnect(toastWatch);
        // The watch is dropped first, then the routes built on the fake, then the fake, then the
        // environment.
        social.reset();
        fake.reset();
        env.reset();
    }

    int requestsTo(const QString &path) const { return int(fake->requestsTo(path).size()); }
    // The paths asked for, in order, among the given ones.
    QStringList pathsAmong(const QStringList &paths) const
    {
        QStringList out;
        // Order and repeats are kept: requests a, b, a filtered by {a} give [a, a].
        for (const RecordedRequest &r : fake->requests)
            if (paths.contains(r.path))
                out << r.path;
        return out;
    }
};

} // namespace qvl::test
