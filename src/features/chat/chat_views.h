// What the chat tab's views ask of C++: the texts of the gift dialogs, and the
// actions of a message row (copy, the voice note, opening a video), which report through toasts.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

namespace qvl {

class GiftPanelDisplay {
public:
    // "余额 <n>" once the balance is known, "余额加载失败" when its load failed, else "".
    static QString balanceText(std::optional<qint64> balance, bool failed = false);
    // The count stays within 1 to 99.
    static bool canDecrease(qint64 count) { return count >= 2; }
    static bool canIncrease(qint64 count) { return count <= 98; }
    // "合计 <total> 金币|钻石" without a balance; "合计 <total>（余额 <b>）" with one, and " · 余额不足" when short.
    static QString totalText(qint64 price, qint64 currencyType, qint64 count, std::optional<qint64> balance);
    static bool isShort(qint64 price, qint64 count, std::optional<qint64> balance);
    // "送出「<name>」".
    static QString confirmTitle(const QString &name);
};

class ChatViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE QString giftBalanceText(bool balanceKnown, qint64 balance, bool balanceFailed) const;
    Q_INVOKABLE bool canDecreaseGift(int count) const { return GiftPanelDisplay::canDecrease(count); }
    Q_INVOKABLE bool canIncreaseGift(int count) const { return GiftPanelDisplay::canIncrease(count); }
    // balanceKnown false: the balance is not loaded yet.
    Q_INVOKABLE QString giftTotalText(qint64 price, int currencyType, int count, bool balanceKnown, qint64 balance) const;
    Q_INVOKABLE bool giftTotalShort(qint64 price, int count, bool balanceKnown, qint64 balance) const;
    Q_INVOKABLE QString giftConfirmTitle(const QString &name) const { return GiftPanelDisplay::confirmTitle(name); }

    // The conversation menu's entries and the delete question.
    Q_INVOKABLE QString pinLabel(bool pinned) const;
    Q_INVOKABLE QString muteLabel(bool muted) const;
    Q_INVOKABLE QString deleteQuestion(const QString &name) const;

    // Enter or the keypad's Enter without Shift, pressed while no input-method composition is open (the
    // Enter that commits a composition only ends it).
    Q_INVOKABLE bool isSendKey(int key, int modifiers, bool composing) const;

    // A search hit as styled text: the parts escaped, the match in the colour and bold.
    Q_INVOKABLE QString highlight(const QString &before, const QString &match, const QString &after,
                                  const QColor &color) const;

    // Puts a message's text on the clipboard with the toast "已复制"; an empty text does nothing.
    Q_INVOKABLE void copyText(const QString &text) const;
    // The desktop plays no voice messages.
    Q_INVOKABLE void listenVoice() const;
    // Hands a video's address to the system's handler; a failure is a toast.
    Q_INVOKABLE void openVideo(const QString &address) const { openVideoTask(address); }
    static QCoro::Task<void> openVideoTask(QString address);
};

} // namespace qvl
