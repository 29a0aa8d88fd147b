// Protects the publish dialog's checks (empty draft, text length in UTF-16 code units, image count), the
// reading of the publish answer's success and message, and the topic-search answer.
#include "features/feed/publish_rules.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>

using namespace qvl;

// Table-driven tests: each _data slot fills rows, and the slot of the same name without _data
// checks every row against the publish rules.
class PublishRulesTest : public QObject {
    Q_OBJECT

private slots:
    void validation_data();
    void validation();
    void answers_data();
    void answers();
    void topics_data();
    void topics();
};

#ifndef Q_MOC_RUN

void PublishRulesTest::validation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("images");
    QTest::addColumn<QString>("problem");
    // This emoji lies outside the basic plane, so it takes two UTF-16 code units. 1500 of them
    // count as 3000, and 1000 of them land exactly on the 2000 limit.
    const QString emoji = QString::fromUtf8("😀");
    QTest::newRow("nothing") << "" << 0 << "写点什么，或者选一张图片";
    QTest::newRow("only blanks") << " \n\t " << 0 << "写点什么，或者选一张图片";
    QTest::newRow("blanks with an image") << "   " << 1 << "";
    QTest::newRow("text alone") << "你好" << 0 << "";
    QTest::newRow("2000 letters") << QString(2000, 'a') << 0 << "";
    // The blanks around the text are not counted, so 2000 letters with padding still pass.
    QTest::newRow("2000 letters inside blanks") << "  " + QString(2000, 'a') + "\n" << 0 << "";
    QTest::newRow("2001 letters") << QString(2001, 'a') << 0 << "正文最多 2000 字（当前 2001）";
    QTest::newRow("1500 emoji are 3000 units") << emoji.repeated(1500) << 0 << "正文最多 2000 字（当前 3000）";
    QTest::newRow("1000 emoji fit") << emoji.repeated(1000) << 3 << "";
    QTest::newRow("nine images") << "x" << 9 << "";
    QTest::newRow("ten images") << "x" << 10 << "最多选择 9 张图片";
    // When the text is too long and there are too many images, only the length message is
    // expected, so the text check comes first.
    QTest::newRow("long text checked before images") << QString(2001, 'a') << 10 << "正文最多 2000 字（当前 2001）";
}

void PublishRulesTest::validation()
{
    QFETCH(QString, text);
    QFETCH(int, images);
    QFETCH(QString, problem);
    QCOMPARE(PublishRules::validate(text, images), problem);
    // With the third argument false, publishing is allowed exactly when validate reports no
    // problem.
    QCOMPARE(PublishRules::canPublish(text, images, false), problem.isEmpty());
    // With the third argument true, no row may publish, even one whose text and images are valid.
    QVERIFY(!PublishRules::canPublish(text, images, true));
}

void PublishRulesTest::answers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("message");
    QTest::newRow("ok") << R"({"code":200,"msg":"操作成功"})" << true << "操作成功";
    // The message is trimmed before it is returned.
    QTest::newRow("refused with msg") << R"({"code":500,"msg":"  内容违规  "})" << false << "内容违规";
    // A blank, missing or null msg falls back to the generic failure text.
    QTest::newRow("refused, empty msg") << R"({"code":500,"msg":"  "})" << false << "发布失败";
    QTest::newRow("refused, no msg") << R"({"code":500})" << false << "发布失败";
    QTest::newRow("null msg") << R"({"code":500,"msg":null})" << false << "发布失败";
    // A number in msg comes back as its text rather than the fallback.
    QTest::newRow("number msg") << R"({"code":500,"msg":42})" << false << "42";
    // Success needs code to be the integer 200. The text "200" and the real 200.0 both count as
    // failure.
    QTest::newRow("code as text") << R"({"code":"200"})" << false << "发布失败";
    QTest::newRow("code as real") << R"({"code":200.0})" << false << "发布失败";
    QTest::newRow("upload failure") << R"({"code":500,"msg":"发布失败: OSS fileUrl 缺失"})" << false
                                    << "发布失败: OSS fileUrl 缺失";
    QTest::newRow("not an object") << R"([200])" << false << "发布失败";
}

void PublishRulesTest::answers()
{
    QFETCH(QString, answer);
    QFETCH(bool, success);
    QFETCH(QString, message);
    // The answer goes to the parser as a std::string built from the QString.
    const Json json = Json::parse(answer.toStdString());
    QCOMPARE(PublishRules::isSuccess(json), success);
    QCOMPARE(PublishRules::messageOf(json), message);
}

void PublishRulesTest::topics_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("names");
    // Topics with a blank or missing name are dropped, and the named ones keep their order.
    QTest::newRow("named topics in order")
        << R"({"code":200,"data":[{"id":1,"name":"旅行"},{"id":2,"name":"  "},{"id":3},{"id":4,"name":"美食"}]})"
        << QStringList{"旅行", "美食"};
    QTest::newRow("non-objects skipped") << R"({"code":200,"data":[1,"x",null,[],{"id":5,"name":"猫"}]})"
                                         << QStringList{"猫"};
    // A topic whose id is not a number drops only that topic, not the whole list.
    QTest::newRow("one topic of the wrong shape")
        << R"({"code":200,"data":[{"id":"x","name":"坏"},{"id":6,"name":"狗"}]})" << QStringList{"狗"};
    // A code other than 200 yields no topics, even when data holds valid ones.
    QTest::newRow("refused") << R"({"code":500,"data":[{"id":1,"name":"旅行"}]})" << QStringList{};
    QTest::newRow("data not a list") << R"({"code":200,"data":{"id":1,"name":"旅行"}})" << QStringList{};
    QTest::newRow("no data") << R"({"code":200})" << QStringList{};
    QTest::newRow("not an object") << R"("ok")" << QStringList{};
}

void PublishRulesTest::topics()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, names);
    QStringList got;
    for (const Topic &t : PublishRules::parseTopics(Json::parse(answer.toStdString())))
        got << t.name.value_or(QString());
    QCOMPARE(got, names);
}

#endif

QVL_TEST_MAIN(PublishRulesTest)
#include "publish_rules_test.moc"
