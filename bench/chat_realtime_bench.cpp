// Realtime messages in an open conversation: 1000 own messages each shown as sent (insert), acknowledged
// by the server (the temporary row takes the server's id and status 2) and read (a receipt raises it to
// 3), the row changes going out in the flush the list queues on the event loop, which turns after each
// message; against the same three steps done plainly over a vector (an id to row hash for the re-key, the
// rows awaiting a receipt kept aside) with its flush queued the same way. The conversation already holds
// 1k, 10k or 100k messages: the cost per message grows from the smallest to the largest no more than the
// plain model's does. Both lists have room for the new rows beforehand, so neither side times a
// reallocation of the history. Five runs each; min/median/max of the ratios are printed per size. That
// figure is mostly the event loop's turn per message, the same on both sides; a second figure processes
// the burst whole, one turn at its end, so that only the lists' own work is compared.
//   chat_realtime_bench [runs] [sizes...]   sizes 1k / 10k / 100k (default: all three)
#include "bench_timing.h"
#include "features/chat/message_list_model.h"
#include "shared/utils/clock.h"
#include "shared/utils/log.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace qvl;

namespace {

constexpr qint64 kSelf = 10001;
constexpr qint64 kPartner = 20002;
constexpr int kMessages = 1000;

ImMessage messageAt(int i, qint64 baseUs, const QString &id)
{
    ImMessage m;
    m.id = id;
    m.conversationId = QStringLiteral("10001_20002");
    m.senderId = i % 2 ? kSelf : kPartner;
    m.receiverId = i % 2 ? kPartner : kSelf;
    m.content = QStringLiteral("你好，今天下午三点开会，记得带上资料 %1").arg(i);
    m.status = 3;
    m.createdAt = baseUs + qint64(i) * 1000000;
    return m;
}

// The reference: the same three steps done plainly over rows in a vector. A row is shown (inserted),
// re-keyed on the acknowledgement (an id to row hash), and read (the own rows awaiting a receipt are
// raised); the changed rows go out as dataChanged in one flush queued on the event loop, as the client's
// list does it.
class BareModel : public QAbstractListModel {
public:
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(rows[size_t(index.row())].content) : QVariant();
    }
    void fill(const QList<ImMessage> &history, int room)
    {
        rows.reserve(size_t(history.size() + room));
        rowOf.reserve(history.size() + room);
        for (const ImMessage &m : history) {
            rowOf.insert(m.id, int(rows.size()));
            rows.push_back(m);
        }
    }
    void append(ImMessage m)
    {
        const int row = int(rows.size());
        beginInsertRows({}, row, row);
        rowOf.insert(m.id, row);
        rows.push_back(std::move(m));
        endInsertRows();
        if (rows.back().senderId == kSelf && rows.back().status < 3)
            awaiting.push_back(row);
    }
    void rekey(const QString &id, ImMessage m)
    {
        const int row = rowOf.take(id);
        rowOf.insert(m.id, row);
        rows[size_t(row)] = std::move(m);
        changed(row);
    }
    void markRead()
    {
        for (int row : awaiting) {
            rows[size_t(row)].status = 3;
            changed(row);
        }
        awaiting.clear();
    }
    std::vector<ImMessage> rows;

private:
    void changed(int row)
    {
        if (std::find(pending.begin(), pending.end(), row) == pending.end())
            pending.push_back(row);
        if (!flushQueued) {
            flushQueued = true;
            QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
        }
    }
    void flush()
    {
        flushQueued = false;
        for (int row : pending)
            emit dataChanged(index(row), index(row));
        pending.clear();
    }
    QHash<QString, int> rowOf;
    std::vector<int> awaiting, pending;
    bool flushQueued = false;
};

// The best of `rounds` calls of f, which times its own measured part and returns microseconds.
template <class F> double bestTimed(int rounds, F f)
{
    double best = 1e100;
    for (int r = 0; r < rounds; ++r)
        best = std::min(best, f());
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    bench::keepFreedMemory();
    QCoreApplication app(argc, argv);
    Log::setSink([](const QString &) {});
    const qint64 baseUs = 1714552200000000LL;
    const auto [runs, sizes] = bench::runsAndSizes(argc, argv, {1000, 10000, 100000});

    // The history and the new messages, built once: both sides copy the same records.
    const int biggest = *std::max_element(sizes.begin(), sizes.end());
    QList<ImMessage> history;
    for (int i = 0; i < biggest; ++i)
        history.append(messageAt(i, baseUs, QStringLiteral("h%1").arg(i)));
    std::vector<ImMessage> temps, confirmed;
    for (int i = 0; i < kMessages; ++i) {
        ImMessage t = messageAt(i, baseUs + qint64(biggest) * 1000000, QStringLiteral("temp_%1").arg(i));
        t.senderId = kSelf;
        t.receiverId = kPartner;
        t.status = 1;
        temps.push_back(t);
        ImMessage c = t;
        c.id = QStringLiteral("s%1").arg(i);
        c.status = 2;
        confirmed.push_back(c);
    }

    int rc = 0;
    struct PerMessage {
        int size;
        double ours, bare; // median microseconds per message
    };
    std::vector<PerMessage> perMessage;
    for (int size : sizes) {
        std::vector<double> costs, bareCosts;
        const QList<ImMessage> open = history.mid(0, size);
        std::vector<double> ratios, burstRatios;
        for (int run = 0; run < runs && rc == 0; ++run) {
            // turnEach: the event loop turns after each message (the queued flush delivered each time), as
            // in the client while messages come one by one; otherwise the burst is processed whole and the
            // flush goes out once, so the figure is the lists' own work without the loop's turn.
            auto oursTimed = [&](bool turnEach, bool &check) {
                return bestTimed(3, [&] {
                    MessageListModel model;
                    model.setViewer(kSelf, false, QString(), QString());
                    model.mergePage(open);
                    model.reserveRows(size + kMessages); // both lists have room: no reallocation is timed
                    const auto t0 = std::chrono::steady_clock::now();
                    for (int i = 0; i < kMessages; ++i) {
                        model.appendNewest(temps[size_t(i)]);
                        model.replaceMessage(temps[size_t(i)].id, confirmed[size_t(i)]);
                        model.raiseToRead(kSelf);
                        if (turnEach)
                            QCoreApplication::processEvents(); // the turn delivers the queued flush
                    }
                    if (!turnEach)
                        QCoreApplication::processEvents();
                    const auto t1 = std::chrono::steady_clock::now();
                    check = model.rowCount() == size + kMessages && model.message(QStringLiteral("s0"))->status == 3;
                    return std::chrono::duration<double, std::micro>(t1 - t0).count();
                });
            };
            auto bareTimed = [&](bool turnEach, bool &check) {
                return bestTimed(3, [&] {
                    BareModel model;
                    model.fill(open, kMessages);
                    const auto t0 = std::chrono::steady_clock::now();
                    for (int i = 0; i < kMessages; ++i) {
                        model.append(temps[size_t(i)]);
                        model.rekey(temps[size_t(i)].id, confirmed[size_t(i)]);
                        model.markRead();
                        if (turnEach)
                            QCoreApplication::processEvents();
                    }
                    if (!turnEach)
                        QCoreApplication::processEvents();
                    const auto t1 = std::chrono::steady_clock::now();
                    check = model.rows.back().status == 3 && model.rows.back().id == confirmed.back().id;
                    return std::chrono::duration<double, std::micro>(t1 - t0).count();
                });
            };
            bool checks[4] = {};
            const double ours = oursTimed(true, checks[0]);
            const double bare = bareTimed(true, checks[1]);
            const double oursBurst = oursTimed(false, checks[2]);
            const double bareBurst = bareTimed(false, checks[3]);
            if (!checks[0] || !checks[1] || !checks[2] || !checks[3]) {
                std::fprintf(stderr, "the rows did not end as expected at %d\n", size);
                rc = 1;
                break;
            }
            ratios.push_back(ours / bare);
            burstRatios.push_back(oursBurst / bareBurst);
            costs.push_back(ours / kMessages);
            bareCosts.push_back(bare / kMessages);
            std::printf("%dk open, run %d: 1000 messages inserted, acknowledged and read: %.1f us per message; "
                        "the same steps over a bare list model: %.2f us per message; ratio %.2f; without a turn of "
                        "the event loop per message: %.2f us against %.2f us, ratio %.2f\n",
                        size / 1000, run + 1, ours / kMessages, bare / kMessages, ours / bare, oursBurst / kMessages,
                        bareBurst / kMessages, oursBurst / bareBurst);
            std::fflush(stdout);
        }
        if (!ratios.empty()) {
            std::printf("chat realtime %dk: ratio min %.2f median %.2f max %.2f over %d runs (target <= 1.5)%s\n",
                        size / 1000, *std::min_element(ratios.begin(), ratios.end()), bench::median(ratios),
                        *std::max_element(ratios.begin(), ratios.end()), int(ratios.size()),
                        bench::median(ratios) > 1.5 ? " MISSED" : "");
            std::printf("chat realtime %dk, the burst without the event loop's turn: ratio min %.2f median %.2f max "
                        "%.2f over %d runs (target <= 1.5)%s\n",
                        size / 1000, *std::min_element(burstRatios.begin(), burstRatios.end()),
                        bench::median(burstRatios), *std::max_element(burstRatios.begin(), burstRatios.end()),
                        int(burstRatios.size()), bench::median(burstRatios) > 1.5 ? " MISSED" : "");
            perMessage.push_back({size, bench::median(costs), bench::median(bareCosts)});
        }
    }
    // Growth: the cost of one message in the largest conversation against the smallest, on both sides.
    if (perMessage.size() > 1) {
        const PerMessage &a = perMessage.front(), &b = perMessage.back();
        const double ours = b.ours / a.ours, bare = b.bare / a.bare;
        std::printf("chat realtime cost per message %dk against %dk: %.2f us / %.2f us, growth %.2f; bare list model "
                    "growth %.2f; growth against the bare one's %.2f (target <= 1.25)\n",
                    b.size / 1000, a.size / 1000, b.ours, a.ours, ours, bare, ours / bare);
    }
    return rc;
}
