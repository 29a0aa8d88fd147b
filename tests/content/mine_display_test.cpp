// Protects the mine tab's rules: the phone mask, the card's name, gender, birthday and signature texts,
// the nickname and signature limits in code points, the editors' input stopped at those limits, and the
// reading of a birthday input.
#include "features/mine/mine_display.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>

using namespace qvl;

namespace {
// One character outside the basic plane: one code point but two UTF-16 code units, so rows built
// from it tell code-point counting apart from QString::size().
const QString kEmoji = QString::fromUtf8("😀");
}

// Each slot with a _data twin runs once per newRow, and QFETCH reads the row's columns by the name
// and type given in addColumn.
class MineDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void phones_data();
    void phones();
    void names_data();
    void names();
    void sexes_data();
    void sexes();
    void birthdays_data();
    void birthdays();
    void slogans();
    void nicknameChecks_data();
    void nicknameChecks();
    void sloganChecks_data();
    void sloganChecks();
    void birthdayInputs_data();
    void birthdayInputs();
    void editsStopAtTheLimit_data();
    void editsStopAtTheLimit();
};

#ifndef Q_MOC_RUN

void MineDisplayTest::phones_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("shown");
    // Seven or more characters keep the first three and the last four with exactly four asterisks
    // between, whatever the count hidden: "1234567" hides nothing yet still gets "****", and
    // "+8613812345678" keeps "+86" and "5678".
    QTest::newRow("11 digits") << "13812345678" << "138****5678";
    QTest::newRow("trimmed first") << " 13812345678 " << "138****5678";
    // Six characters is the longest input shown unchanged.
    QTest::newRow("6 digits unchanged") << "123456" << "123456";
    QTest::newRow("7 digits") << "1234567" << "123****4567";
    QTest::newRow("with a country code") << "+8613812345678" << "+86****5678";
    QTest::newRow("empty") << "" << "";
    // Characters beyond the basic plane are counted and cut whole.
    QTest::newRow("emoji whole") << kEmoji.repeated(8) << kEmoji.repeated(3) + "****" + kEmoji.repeated(4);
}

void MineDisplayTest::phones()
{
    QFETCH(QString, phone);
    QFETCH(QString, shown);
    // maskPhone is static, so no MineDisplay object is needed.
    QCOMPARE(MineDisplay::maskPhone(phone), shown);
}

void MineDisplayTest::names_data()
{
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<qint64>("userId");
    QTest::addColumn<QString>("name");
    // The trimmed nickname wins; a blank one falls back to "用户" plus the id, but only for a
    // positive id: 0 and -1 both give the not-logged-in text.
    QTest::newRow("nickname trimmed") << " 小明 " << qint64(5) << "小明";
    QTest::newRow("blank, id") << "  " << qint64(42) << "用户42";
    QTest::newRow("blank, no id") << "" << qint64(0) << "未登录";
    QTest::newRow("blank, negative id") << "" << qint64(-1) << "未登录";
}

void MineDisplayTest::names()
{
    QFETCH(QString, nickname);
    QFETCH(qint64, userId);
    QFETCH(QString, name);
    QCOMPARE(MineDisplay::displayName(nickname, userId), name);
}

void MineDisplayTest::sexes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    // The code is trimmed before matching, so " 1 " still maps; an empty code and an unknown one
    // like "3" share the same unset text.
    QTest::newRow("male") << " 1 " << "男";
    QTest::newRow("female") << "2" << "女";
    QTest::newRow("hidden") << "0" << "不公开";
    QTest::newRow("empty") << "" << "未设置";
    QTest::newRow("other") << "3" << "未设置";
}

void MineDisplayTest::sexes()
{
    QFETCH(QString, code);
    QFETCH(QString, text);
    QCOMPARE(MineDisplay::sexText(code), text);
}

void MineDisplayTest::birthdays_data()
{
    QTest::addColumn<QString>("birthday");
    QTest::addColumn<QString>("text");
    // A dashed date, or a date-time, is shown as its month and day after trimming; forms without
    // that shape ("0806", slashes) come back unchanged.
    QTest::newRow("date") << "1995-08-06" << "08-06";
    QTest::newRow("date-time") << " 1995-08-06T00:00:00 " << "08-06";
    QTest::newRow("saved form") << "2000-02-29" << "02-29";
    QTest::newRow("short unchanged") << "0806" << "0806";
    QTest::newRow("slashes unchanged") << "1995/08/06" << "1995/08/06";
    QTest::newRow("blank") << "  " << "未设置";
    // The cut is by code points: "01-1" plus the emoji is five characters, and the emoji is kept
    // whole rather than split after its first code unit.
    QTest::newRow("emoji not split") << "2000-01-1" + kEmoji << "01-1" + kEmoji;
}

void MineDisplayTest::birthdays()
{
    QFETCH(QString, birthday);
    QFETCH(QString, text);
    QCOMPARE(MineDisplay::birthdayText(birthday), text);
}

void MineDisplayTest::slogans()
{
    // Both the unset fallback and the trimming of a set slogan are checked.
    QCOMPARE(MineDisplay::sloganText("  "), "未设置");
    QCOMPARE(MineDisplay::sloganText(" 今天也要开心 "), "今天也要开心");
}

void MineDisplayTest::nicknameChecks_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");
    // An empty message means the input is accepted. Length is counted after trimming and in code
    // points: eight emoji (16 code units) pass, nine fail, and "  abcdefgh  " passes because only
    // its eight letters count.
    QTest::newRow("blank") << "   " << "请输入昵称";
    QTest::newRow("8 emoji") << kEmoji.repeated(8) << "";
    QTest::newRow("9 emoji") << kEmoji.repeated(9) << "昵称最多 8 个字符";
    QTest::newRow("8 letters inside blanks") << "  abcdefgh  " << "";
    QTest::newRow("9 letters") << "abcdefghi" << "昵称最多 8 个字符";
    QTest::newRow("Chinese") << "一二三四五六七八" << "";
}

void MineDisplayTest::nicknameChecks()
{
    QFETCH(QString, input);
    QFETCH(QString, message);
    QCOMPARE(MineDisplay::validateNickname(input), message);
}

void MineDisplayTest::sloganChecks_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");
    // Unlike the nickname, an empty signature is accepted; the limit is 32 code points after
    // trimming.
    QTest::newRow("empty is valid") << "" << "";
    QTest::newRow("32 emoji") << kEmoji.repeated(32) << "";
    QTest::newRow("33 emoji") << kEmoji.repeated(33) << "个性签名最多 32 个字";
    QTest::newRow("32 letters with blanks around") << " " + QString(32, 'a') + " " << "";
    QTest::newRow("33 letters") << QString(33, 'a') << "个性签名最多 32 个字";
}

void MineDisplayTest::sloganChecks()
{
    QFETCH(QString, input);
    QFETCH(QString, message);
    QCOMPARE(MineDisplay::validateSlogan(input), message);
}

void MineDisplayTest::editsStopAtTheLimit_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("kept");
    // Only the inserted part is cut to the room left. Pasting "12345" into "abcdef" leaves room
    // for 2, giving "abc12def"; pasting over the selection "cdefgh" keeps 6 of "123456789";
    // shrinking an over-long text is kept as it is.
    QTest::newRow("within the limit") << "abc" << "abcd" << "abcd";
    QTest::newRow("the eighth letter") << "abcdefg" << "abcdefgh" << "abcdefgh";
    QTest::newRow("a ninth letter") << "abcdefgh" << "abcdefghi" << "abcdefgh";
    QTest::newRow("a ninth emoji") << kEmoji.repeated(8) << kEmoji.repeated(9) << kEmoji.repeated(8);
    QTest::newRow("an emoji after 7 letters") << "abcdefg" << "abcdefg" + kEmoji << "abcdefg" + kEmoji;
    QTest::newRow("pasted into the middle") << "abcdef" << "abc12345def" << "abc12def";
    QTest::newRow("pasted emoji into the middle") << "ab" << "a" + kEmoji.repeated(9) + "b" << "a" + kEmoji.repeated(6) + "b";
    QTest::newRow("blanks around do not count") << " abcdefg " << " abcdefgh " << " abcdefgh ";
    QTest::newRow("pasted over a selection") << "abcdefgh" << "ab123456789" << "ab123456";
    QTest::newRow("deleting from a longer text") << "abcdefghijk" << "abcdefghij" << "abcdefghij";
    QTest::newRow("a long paste into an empty field") << "" << "abcdefghijk" << "abcdefgh";
}

void MineDisplayTest::editsStopAtTheLimit()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, kept);
    // Only the nickname limit is exercised; the "eighth letter" row shows it is 8.
    QCOMPARE(MineDisplay::capEdit(before, after, MineDisplay::kMaxNickname), kept);
}

void MineDisplayTest::birthdayInputs_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("saved"); // "none" when refused
    // Month and day may be split by '-', '/' or '.' with blanks around the parts, and are saved
    // under the year 2000. That year is a leap year, so 2-29 is accepted while 2-30 is not.
    QTest::newRow("8-6") << "8-6" << "2000-08-06";
    QTest::newRow("08/06") << "08/06" << "2000-08-06";
    QTest::newRow("8.6") << "8.6" << "2000-08-06";
    QTest::newRow("blanks inside") << " 12 - 31 " << "2000-12-31";
    QTest::newRow("29 February") << "2-29" << "2000-02-29";
    QTest::newRow("30 February") << "2-30" << "none";
    QTest::newRow("31 February") << "02-31" << "none";
    QTest::newRow("31 April") << "4-31" << "none";
    QTest::newRow("31 May") << "5-31" << "2000-05-31";
    // A third part is refused even when it forms a valid date, so only month and day are read.
    QTest::newRow("with a year") << "2020-08-06" << "none";
    QTest::newRow("2001-02-29") << "2001-02-29" << "none";
    QTest::newRow("month 13") << "13-01" << "none";
    QTest::newRow("month 0") << "0-5" << "none";
    QTest::newRow("day 32") << "1-32" << "none";
    QTest::newRow("day 0") << "1-0" << "none";
    QTest::newRow("letters") << "aa-bb" << "none";
    QTest::newRow("one part") << "0806" << "none";
    QTest::newRow("empty part") << "8-" << "none";
    // A month too large for any integer must be refused, not wrapped into a valid month.
    QTest::newRow("huge month") << "99999999999999999999-1" << "none";
    QTest::newRow("blank") << "   " << "none";
}

void MineDisplayTest::birthdayInputs()
{
    QFETCH(QString, input);
    QFETCH(QString, saved);
    // A refused input is an empty optional; "none" can never be a saved date, so value_or keeps
    // the two cases apart.
    QCOMPARE(MineDisplay::parseBirthdayInput(input).value_or(QStringLiteral("none")), saved);
}

#endif

QVL_TEST_MAIN(MineDisplayTest)
#include "mine_display_test.moc"
