// What the transport tests share: a temporary home with a store, the fake plug-ins, the backend fake,
// and the services under test pointed at it.
#pragma once

#include "backend_fake.h"
#include "core/navigator.h"
#include "core/session_bootstrap.h"
#include "shared/services/registry.h"
#include "fake_messenger.h"
#include "shared/services/auth_guard.h"
#include "shared/services/netty_web_socket_service.h"
#include "shared/services/platform_channel.h"
#include "shared/services/request_service.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"
#include "shared/utils/clock.h"
#include "shared/utils/log.h"
#include "test_env.h"

#include <memory>

namespace qvl::test {

// The members are built in declaration order (env, clock, messenger, fake, log) before the
// constructor body runs, so the body can use each of them.
struct TransportRig {
    // The clock is installed and the fake messenger set before any service starts. The store is
    // registered before the token is saved and before the request and socket services are built.
    // Passing nullopt stores no token, and an empty QString stores an empty one.
    explicit TransportRig(const std::optional<QString> &token = QString("tok-1"), bool manualClock = true)
    {
        if (manualClock)
            Clock::install(&clock);
        messenger.installDefaultPlugins();
        PlatformChannel::setMessenger(&messenger);
        // Records whether the backend fake started; tests assert it before relying on the fake.
        started = fake.start();
        Registry::putAsync<StorageService>(false, env.documentsDir(), env.supportDir());
        if (token)
            StorageService::to().saveToken(*token);
        Registry::put<AuthGuard>(new AuthGuard, true);
        RequestService::instance().init(fake.baseUrl());
        SessionBootstrap::watchUnauthorized();
        Navigator::instance().start("/");
        // ws keeps the pointer returned by the registry; the destructor never deletes it.
        ws = Registry::put<NettyWebSocketService>(new NettyWebSocketService(fake.wsUrl()), true);
    }
    ~TransportRig()
    {
        // Resets the shared app state, then detaches the messenger, which as a member outlives
        // this body.
        TestEnv::resetAppState();
        PlatformChannel::setMessenger(nullptr);
    }

    bool authenticate()
    {
        ws->connect();
        // Starts the connection, then polls; returns false if waitFor gives up before the state
        // reaches authenticated.
        return waitFor([&] { return ws->connectionState() == WsConnectionState::authenticated; });
    }
    // Waits until the log holds the fragment at least n times.
    bool logged(const QString &fragment, int n = 1)
    {
        return waitFor([&] { return log.count(fragment) >= n; });
    }

    TestEnv env;
    ManualClock clock;
    FakeMessenger messenger;
    BackendFake fake;
    LogCapture log;
    bool started = false;
    NettyWebSocketService *ws = nullptr;
};

} // namespace qvl::test
