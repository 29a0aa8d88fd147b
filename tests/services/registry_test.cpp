// Protects the registry's route ownership: a replaced route's controllers leave the look-up at once, so a
// view built in the same turn for the next route (the shell after sign-in, the shell built anew) makes its
// own and is never handed one that is about to be deleted; they themselves go in a later turn.
#include "core/navigator.h"
#include "shared/services/registry.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

namespace {
class RouteProbe : public QObject {
    Q_OBJECT
};
class LongLivedProbe : public QObject {
    Q_OBJECT
};
} // namespace

class RegistryTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        Navigator::instance().start("/");
    }
    void cleanup()
    {
        TestEnv::resetAppState();
        env.reset();
    }

    // Replace-all navigation, once or twice in one turn (sign-out and a sign-in at once): a look-up in that
    // turn makes a controller of the new route; the old ones stay alive for the old view until a later
    // turn, then go; the new one and a permanent entry stay.
    void aReplacedRouteLeavesTheLookUpAtOnce_data()
    {
        QTest::addColumn<QStringList>("routes");
        QTest::newRow("the shell built anew") << QStringList{"/"};
        QTest::newRow("sign-in page") << QStringList{"/login"};
        QTest::newRow("sign-out and sign-in in one turn") << QStringList{"/login", "/"};
    }
    void aReplacedRouteLeavesTheLookUpAtOnce()
    {
        QFETCH(QStringList, routes);
        QPointer<RouteProbe> old = Registry::findOrPut<RouteProbe>();
        QPointer<LongLivedProbe> kept = Registry::put(new LongLivedProbe, true);
        for (const QString &route : routes)
            Navigator::instance().replaceAll(route);
        QVERIFY(!Registry::find<RouteProbe>());
        QPointer<RouteProbe> fresh = Registry::findOrPut<RouteProbe>();
        QVERIFY(fresh != old);
        QVERIFY(old); // the old view may still read it in this turn
        QVERIFY(waitFor([&] { return !old; }));
        QVERIFY(fresh);
        QCOMPARE(Registry::find<RouteProbe>(), fresh.data());
        QCOMPARE(Registry::find<LongLivedProbe>(), kept.data());
        // The fresh one belongs to the route now current, and goes with it.
        Navigator::instance().replaceAll("/login");
        QVERIFY(waitFor([&] { return !fresh; }));
        QVERIFY(kept);
    }

    // A reset (between tests) deletes entries waiting for their later turn too.
    void aResetDeletesTheRetiredEntries()
    {
        QPointer<RouteProbe> old = Registry::findOrPut<RouteProbe>();
        Navigator::instance().replaceAll("/login");
        QVERIFY(old);
        Registry::reset();
        QVERIFY(!old);
    }
};

QVL_TEST_MAIN(RegistryTest)
#include "registry_test.moc"
