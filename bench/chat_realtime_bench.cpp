// Realtime messages in an open conversation: 1000 own messages each shown as sent (insert), acknowledged
// by the server (the temporary row takes the server's id and status 2) and read (a receipt raises it to
// 3), with the row changes sent out after each message as one event-loop turn would, against inserting the
// same 1000 rows at the end of a bare QAbstractListModel over a vector. The conversation already holds
// 1k, 10k or 100k messages: a flat cost per message gives the same ratio at every size. Both lists have
// room for the new rows beforehand, so neither side times a reallocation of the history. Five runs each;
// min/median/max of the ratios are printed per size.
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

// The reference: a list model with nothing but rows in a vector.
class BareModel : public QAbstractListModel {
public:
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(rows[size_t(index.row())].content) : QVariant();
    }
    void append(ImMessage m)
    {
        beginInsertRows({}, int(rows.size()), int(rows.size()));
        rows.push_back(std::move(m));
        endInsertRows();
    }
    std::vector<ImMessage> rows;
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
    int runs = 5;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = QByteArray(argv[i]).toLower();
        if (a.endsWith('k'))
            sizes.push_back(a.chopped(1).toInt() * 1000);
        else if (a.toInt() > 0)
            runs = a.toInt();
    }
    if (sizes.empty())
        sizes = {1000, 10000, 100000};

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
    std::vector<std::pair<int, double>> perMessage; // size, median microseconds per message
    for (int size : sizes) {
        std::vector<double> costs;
        const QList<ImMessage> open = history.mid(0, size);
        std::vector<double> ratios;
        for (int run = 0; run < runs && rc == 0; ++run) {
            int check = 0;
            const double ours = bestTimed(3, [&] {
                MessageListModel model;
                model.setViewer(kSelf, false, QString(), QString());
                model.mergePage(open);
                model.reserveRows(size + kMessages); // both lists have room: no reallocation is timed
                const auto t0 = std::chrono::steady_clock::now();
                for (int i = 0; i < kMessages; ++i) {
                    model.appendNewest(temps[size_t(i)]);
                    model.replaceMessage(temps[size_t(i)].id, confirmed[size_t(i)]);
                    model.raiseToRead(kSelf);
                    model.flushChanges();
                }
                const auto t1 = std::chrono::steady_clock::now();
                check = model.rowCount() == size + kMessages && model.message(QStringLiteral("s0"))->status == 3 ? 1 : 0;
                return std::chrono::duration<double, std::micro>(t1 - t0).count();
            });
            const double bare = bestTimed(3, [&] {
                BareModel model;
                model.rows.reserve(size_t(size + kMessages));
                for (const ImMessage &m : open)
                    model.rows.push_back(m);
                const auto t0 = std::chrono::steady_clock::now();
                for (int i = 0; i < kMessages; ++i)
                    model.append(confirmed[size_t(i)]);
                const auto t1 = std::chrono::steady_clock::now();
                return std::chrono::duration<double, std::micro>(t1 - t0).count();
            });
            if (!check) {
                std::fprintf(stderr, "the rows did not end as expected at %d\n", size);
                rc = 1;
                break;
            }
            ratios.push_back(ours / bare);
            costs.push_back(ours / kMessages);
            std::printf("%dk open, run %d: 1000 messages inserted, acknowledged and read: %.1f us per message; "
                        "bare list model insert: %.2f us per row; ratio %.2f\n",
                        size / 1000, run + 1, ours / kMessages, bare / kMessages, ours / bare);
        }
        if (!ratios.empty()) {
            std::printf("chat realtime %dk: ratio min %.2f median %.2f max %.2f over %d runs (target <= 2)\n", size / 1000,
                        *std::min_element(ratios.begin(), ratios.end()), bench::median(ratios),
                        *std::max_element(ratios.begin(), ratios.end()), int(ratios.size()));
            perMessage.emplace_back(size, bench::median(costs));
        }
    }
    // Flat: the cost of one message in the largest conversation against the smallest.
    if (perMessage.size() > 1)
        std::printf("chat realtime cost per message %dk against %dk: %.2f us / %.2f us; ratio %.2f (flat: about 1)\n",
                    perMessage.back().first / 1000, perMessage.front().first / 1000, perMessage.back().second,
                    perMessage.front().second, perMessage.back().second / perMessage.front().second);
    return rc;
}
