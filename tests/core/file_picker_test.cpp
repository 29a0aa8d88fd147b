// Protects the application's own file dialog beyond its screen: one kind of file has one name in the
// filter line whoever asks for it (a type or a list of extensions), and a pick starts in the folder the
// last file was picked from, the pictures folder (pictures) or the home folder before any pick.
#include "core/file_picker.h"
#include "test_env.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

class FilePickerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

    QString file(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("x");
        return path;
    }

private slots:
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup()
    {
        if (FilePicker::instance().shown())
            FilePicker::instance().reject();
        env.reset();
    }

    void oneKindHasOneName_data()
    {
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QString>("filter");
        const auto list = [](const QStringList &e) { return QVariantMap{{"extensions", e}}; };
        QTest::newRow("pictures by type") << QVariantMap{{"type", "image"}} << "图片（png、jpg、jpeg、gif、webp、bmp）";
        QTest::newRow("pictures spelled out, with heic")
            << list({"jpg", "jpeg", "png", "gif", "webp", "bmp", "heic"}) << "图片（jpg、jpeg、png、gif、webp、bmp、heic）";
        QTest::newRow("pictures with a dot and capitals") << list({".PNG", "Jpg"}) << "图片（png、jpg）";
        QTest::newRow("videos") << list({"mp4", "mov", "m4v", "avi", "mkv", "webm"}) << "视频（mp4、mov、m4v、avi、mkv、webm）";
        QTest::newRow("sound files") << list({"mp3", "m4a", "amr"}) << "音频（mp3、m4a、amr）";
        QTest::newRow("mixed") << list({"png", "pdf"}) << "文件（png、pdf）";
        QTest::newRow("anything") << QVariantMap{} << "所有文件";
    }
    void oneKindHasOneName()
    {
        QFETCH(QVariantMap, arguments);
        QFETCH(QString, filter);
        QCOMPARE(FilePickRequest::fromArguments(arguments, false).filterText(), filter);
    }

    // Before any pick: pictures in the pictures folder, other files in the home folder; after one, the
    // folder of the file picked, for every kind; a cancelled pick leaves it.
    void aPickStartsWhereTheLastOneEnded()
    {
        FilePicker &picker = FilePicker::instance();
        const QString pictures = env->home() + "/Pictures";
        QVERIFY(QDir().mkpath(pictures));
        const QString picked = file(env->home() + "/旅行/海边/a.png");
        const auto startsIn = [&](const QVariantMap &arguments) {
            auto pick = picker.pickOwn(FilePickRequest::fromArguments(arguments, false));
            const QString folder = QDir::fromNativeSeparators(picker.folder());
            picker.reject();
            QCoro::waitFor(std::move(pick));
            return folder;
        };
        const QVariantMap images{{"type", "image"}};
        const QVariantMap chatImages{{"extensions", QStringList{"jpg", "png", "heic"}}};
        const QVariantMap videos{{"extensions", QStringList{"mp4"}}};
        QCOMPARE(startsIn(images), pictures);
        QCOMPARE(startsIn(chatImages), pictures);
        QCOMPARE(startsIn(videos), QDir::homePath());

        auto pick = picker.pickOwn(FilePickRequest::fromArguments(images, false));
        picker.openPath(picked);
        QCOMPARE(QCoro::waitFor(std::move(pick)), QStringList{picked});
        const QString there = env->home() + "/旅行/海边";
        QCOMPARE(startsIn(images), there);
        QCOMPARE(startsIn(videos), there); // cancelled: the folder stays
        QCOMPARE(startsIn(chatImages), there);
    }
};

QVL_TEST_MAIN(FilePickerTest)
#include "file_picker_test.moc"
