// What the mall's controller tests share: a signed-in user whose services talk to the backend fake on
// 127.0.0.1, the shop's routes with two categories, 48 products and two addresses, the manual clock, and
// the controller with a model checker on each of its lists.
#pragma once

#include "backend_fake.h"
#include "core/navigator.h"
#include "fake_shop.h"
#include "features/mall/mall_controller.h"
#include "model_tester.h"
#include "shared/services/netty_web_socket_service.h"
#include "shared/services/registry.h"
#include "shared/services/request_service.h"
#include "shared/services/storage_service.h"
#include "shared/utils/clock.h"
#include "test_env.h"

#include <QTest>
#include <QUrlQuery>
#include <memory>
#include <vector>

#include <QCoro/QCoroTask>

namespace qvl::test {

struct MallFixture {
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    std::unique_ptr<FakeShop> shop;
    std::unique_ptr<ManualClock> clock;
    MallController *mall = nullptr;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;

    static QString q(const RecordedRequest &r, const QString &key)
    {
        return QUrlQuery(r.query).queryItemValue(key, QUrl::FullyDecoded);
    }
    int sent(const QString &path) const { return int(fake->requestsTo(path).size()); }
    // Starts the controller and waits for its three loads.
    void open()
    {
        mall = Registry::put(new MallController);
        for (QAbstractItemModel *m : {static_cast<QAbstractItemModel *>(mall->categoryModel()),
                                      static_cast<QAbstractItemModel *>(mall->productModel()),
                                      static_cast<QAbstractItemModel *>(mall->specModel()),
                                      static_cast<QAbstractItemModel *>(mall->addressModel())})
            testers.push_back(attachModelTester(m));
        mall->onInit();
        QVERIFY(waitFor([&] { return !mall->loading() && !mall->categoriesLoading() && !mall->addressesLoading(); }));
    }
    // Opens the first product with its variants, ready to order.
    void openFirstProduct()
    {
        QCoro::waitFor(mall->pick(mall->products().first()));
        QVERIFY(mall->selectedSpec());
    }
    QString createTimeText(qint64 offsetMs) const
    {
        return QDateTime::fromMSecsSinceEpoch(clock->nowUs() / 1000 + offsetMs).toString("yyyy-MM-dd HH:mm:ss");
    }

    // Before each test.
    void start()
    {
        env = std::make_unique<TestEnv>();
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        shop = std::make_unique<FakeShop>(*fake);
        auto *storage = new StorageService(env->documentsDir(), env->supportDir());
        QCoro::waitFor(storage->init());
        Registry::put<StorageService>(storage);
        QCoro::waitFor(storage->saveToken("tok-1"));
        Registry::put<NettyWebSocketService>(new NettyWebSocketService(fake->wsUrl()), true);
        RequestService::instance().init(fake->baseUrl());
        Navigator::instance().start("/");
        clock = std::make_unique<ManualClock>();
        Clock::install(clock.get());
        shop->categories = FakeJson::array({FakeJson{{"id", 1}, {"categoryName", "数码"}},
                                            FakeJson{{"id", 2}, {"categoryName", "运动户外装备专区"}}});
        shop->addProducts(1, 45, 1);
        shop->addProducts(2, 3, 100);
        shop->addresses = FakeJson::array({FakeShop::address("张三", "13800001111", false),
                                           FakeShop::address("李四", "13900002222", true)});
        shop->addresses[1]["id"] = 2;
    }
    // After each test.
    void stop()
    {
        testers.clear();
        mall = nullptr;
        TestEnv::resetAppState();
        clock.reset();
        shop.reset();
        fake.reset();
        env.reset();
    }
};

} // namespace qvl::test
