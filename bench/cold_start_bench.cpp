// Cold start of the client to the first frame of the sign-in route, and its resident memory there and once
// the sign-in page has settled (3 s after start, the QR code requested and shown when the backend answers),
// as ratios against a bare Qt Quick Controls window (bench_reference_window) started the same way in the
// same run: each a new process, offscreen, software rendering, Basic style, a fresh temporary HOME (no
// session, so the client shows the sign-in route). Runs alternate; the medians are compared.
//   cold_start_bench [runs] [--smaps] [--display :N] [--client PROGRAM]
//     default 5 runs; the complete frame (no image or loader of the page still loading) is timed as well
//     as the first; --display: on that X display with the platform's OpenGL instead of offscreen;
//     --smaps: where the settled memory of each lies, by mapping, from /proc/<pid>/smaps;
//     --client: another build of the host and module, e.g. the end-to-end test's (bin/e2e/qvl_linux), whose
//     addresses are a local development backend's, so that the QR code shows when that backend runs
//   --no-network: each process in a network namespace of its own with no network (unshare -n), as a start
//     on a machine without a connection: the client's first requests fail to look up the server's name
//   --idle S: after settling, S seconds at rest: the CPU each process uses and the frames it draws
//     meanwhile (the sign-in page's countdown, when its code shows, draws once a second)
#include "bench_timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>
#include <unistd.h>

namespace {

using qvl::bench::median;

struct Sample {
    bool ok = false;
    double startMs = 0;  // from starting the process to reading its first-frame line
    double ownMs = 0;    // what the process measured from its main()
    double completeMs = -1; // from main to the first frame with nothing loading (-1: none by the settle time)
    double rssMb = 0;
    double settledMb = 0;
    bool qrShown = false;
    int idleFrames = -1;    // frames drawn during the idle seconds (--idle)
    double idleCpuMs = 0;   // CPU used meanwhile
    std::map<QByteArray, qint64> mappingsKb; // resident kB per mapping once settled (--smaps)
};

constexpr int kSettleMs = 3000;

// Resident kB per mapping: a file's name, or the kernel's name ([heap], [stack]), or "[anonymous]".
std::map<QByteArray, qint64> residentByMapping(qint64 pid)
{
    std::map<QByteArray, qint64> out;
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return out;
    QByteArray name;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 5 && f[0].contains('-') && !f[0].endsWith(':')) { // a mapping's header
            name = f.size() >= 6 ? f[5] : QByteArray("[anonymous]");
            if (name.startsWith('/'))
                name = name.mid(name.lastIndexOf('/') + 1);
            if (name.startsWith("memfd:"))
                name = "memfd:" + name.mid(6).split(' ').value(0);
        } else if (line.startsWith("Rss:") && f.size() >= 2) {
            out[name] += f[1].toLongLong();
        }
    }
    return out;
}

// The X display to start on (":99"); empty: offscreen with software rendering.
QString xDisplay;
bool noNetwork = false;
int idleSeconds = 0;

// User and system CPU time of a process so far, ms.
double cpuMsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The fields after the command's name, which is in parentheses: state is field 3, utime 14, stime 15.
    const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (f.size() < 13)
        return 0;
    return double(f[11].toLongLong() + f[12].toLongLong()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

Sample runOnce(const QString &program, bool mappings = false)
{
    Sample s;
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString h = home.path();
    env.insert("HOME", h);
    env.insert("XDG_DATA_HOME", h + "/.local/share");
    env.insert("XDG_CONFIG_HOME", h + "/.config");
    env.insert("XDG_CACHE_HOME", h + "/.cache");
    env.insert("XDG_RUNTIME_DIR", h + "/runtime");
    env.insert("XDG_DOCUMENTS_DIR", h + "/Documents");
    QDir().mkpath(h + "/runtime");
    QFile::setPermissions(h + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (xDisplay.isEmpty()) {
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_QUICK_BACKEND", "software");
    } else { // a real display: the platform's own rendering (OpenGL over GLX)
        env.insert("DISPLAY", xDisplay);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("QT_QUICK_BACKEND");
    }
    env.insert("QT_QUICK_CONTROLS_STYLE", "Basic");
    env.insert("QVL_EXIT_AFTER_FIRST_FRAME", "1");
    env.insert("QVL_SETTLE_MS", QString::number(kSettleMs));

    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QFileInfo(program).absolutePath());
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    if (noNetwork)
        p.start(QStringLiteral("unshare"), {QStringLiteral("-n"), program});
    else
        p.start(program, {});
    QByteArray out;
    while (!out.contains("qr-shown ") || !out.endsWith('\n')) {
        if (!p.waitForReadyRead(30000))
            break;
        out += p.readAllStandardOutput();
        if (s.startMs == 0 && out.contains("first-frame "))
            s.startMs = double(clock.nsecsElapsed()) / 1e6;
    }
    if (mappings && out.contains("qr-shown "))
        s.mappingsKb = residentByMapping(p.processId());
    int framesSettled = -1;
    if (idleSeconds > 0 && out.contains("qr-shown ")) {
        const double cpu0 = cpuMsOf(p.processId());
        for (const QByteArray &line : out.split('\n'))
            if (line.startsWith("frames "))
                framesSettled = line.mid(7).toInt();
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < idleSeconds * 1000)
            p.waitForReadyRead(int(std::max<qint64>(1, idleSeconds * 1000 - idle.elapsed())));
        s.idleCpuMs = cpuMsOf(p.processId()) - cpu0;
    }
    p.closeWriteChannel(); // the process quits once its input ends
    p.waitForFinished(30000);
    out += p.readAllStandardOutput();
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("complete-frame "))
            s.completeMs = line.mid(15).toDouble();
        else if (line.startsWith("first-frame "))
            s.ownMs = line.mid(12).toDouble();
        else if (line.startsWith("rss-kb "))
            s.rssMb = line.mid(7).toDouble() / 1024.0;
        else if (line.startsWith("settled-rss-kb "))
            s.settledMb = line.mid(15).toDouble() / 1024.0;
        else if (line.startsWith("qr-shown "))
            s.qrShown = line.mid(9).trimmed() == "1";
        else if (line.startsWith("frames-at-end ") && framesSettled >= 0)
            s.idleFrames = line.mid(14).toInt() - framesSettled;
    }
    s.ok = s.startMs > 0 && s.rssMb > 0 && s.settledMb > 0 && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!s.ok)
        std::fprintf(stderr, "%s did not report its first frame (exit %d)\n", qPrintable(program), p.exitCode());
    return s;
}

void printMappings(const Sample &client, const Sample &reference)
{
    std::map<QByteArray, qint64> all = client.mappingsKb;
    for (const auto &[name, kb] : reference.mappingsKb)
        all[name] += 0;
    std::vector<std::pair<qint64, QByteArray>> rows;
    qint64 clientTotal = 0, referenceTotal = 0;
    for (const auto &[name, kb] : all) {
        const qint64 c = client.mappingsKb.count(name) ? client.mappingsKb.at(name) : 0;
        const qint64 r = reference.mappingsKb.count(name) ? reference.mappingsKb.at(name) : 0;
        clientTotal += c;
        referenceTotal += r;
        rows.push_back({c - r, name});
    }
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return std::llabs(a.first) > std::llabs(b.first); });
    std::printf("settled resident memory by mapping (kB): client, reference, difference; the 30 largest differences\n");
    for (size_t i = 0; i < rows.size() && i < 30; ++i) {
        const QByteArray &name = rows[i].second;
        const qint64 c = client.mappingsKb.count(name) ? client.mappingsKb.at(name) : 0;
        const qint64 r = reference.mappingsKb.count(name) ? reference.mappingsKb.at(name) : 0;
        std::printf("  %8lld %8lld %+8lld  %s\n", c, r, rows[i].first, name.constData());
    }
    std::printf("  %8lld %8lld %+8lld  (all mappings)\n", clientTotal, referenceTotal, clientTotal - referenceTotal);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 5;
    bool mappings = false;
    const QString dir = QCoreApplication::applicationDirPath();
    QString client = dir + "/qvl_linux";
    const QString reference = dir + "/bench_reference_window";
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--smaps")
            mappings = true;
        else if (QByteArray(argv[i]) == "--display" && i + 1 < argc)
            xDisplay = QString::fromLocal8Bit(argv[++i]);
        else if (QByteArray(argv[i]) == "--no-network")
            noNetwork = true;
        else if (QByteArray(argv[i]) == "--idle" && i + 1 < argc)
            idleSeconds = std::max(1, atoi(argv[++i]));
        else if (QByteArray(argv[i]) == "--client" && i + 1 < argc)
            client = QFileInfo(QString::fromLocal8Bit(argv[++i])).absoluteFilePath();
        else
            runs = std::max(1, atoi(argv[i]));
    }

    // One untimed start of each fills the file cache for both alike.
    if (!runOnce(reference).ok || !runOnce(client).ok)
        return 1;
    std::vector<double> cStart, cOwn, cRss, rStart, rOwn, rRss, cPre, rPre, cSettled, rSettled, cDone, rDone, startRatios,
        doneRatios;
    int qrShown = 0;
    std::vector<double> cIdleCpu, rIdleCpu, cIdleFrames, rIdleFrames;
    Sample lastClient, lastReference;
    for (int i = 0; i < runs; ++i) {
        for (const bool isClient : {i % 2 == 0, i % 2 != 0}) {
            const Sample s = runOnce(isClient ? client : reference, mappings && i == runs - 1);
            if (!s.ok)
                return 1;
            (isClient ? lastClient : lastReference) = s;
            (isClient ? cSettled : rSettled).push_back(s.settledMb);
            qrShown += isClient && s.qrShown ? 1 : 0;
            if (idleSeconds > 0) {
                (isClient ? cIdleCpu : rIdleCpu).push_back(s.idleCpuMs);
                (isClient ? cIdleFrames : rIdleFrames).push_back(s.idleFrames);
            }
            (isClient ? cStart : rStart).push_back(s.startMs);
            (isClient ? cOwn : rOwn).push_back(s.ownMs);
            (isClient ? cRss : rRss).push_back(s.rssMb);
            (isClient ? cPre : rPre).push_back(s.startMs - s.ownMs);
            // From the process's start to its complete frame: the start's figure plus main to complete.
            (isClient ? cDone : rDone).push_back(s.completeMs < 0 ? 1e9 : s.startMs - s.ownMs + s.completeMs);
        }
        // Pair by pair, each pair run back to back.
        startRatios.push_back(cStart.back() / rStart.back());
        doneRatios.push_back(cDone.back() / rDone.back());
    }
    const double cs = median(cStart), rs = median(rStart), cm = median(cRss), rm = median(rRss);
    std::printf("runs: %d of each, alternating; medians; %s%s\n", runs,
                xDisplay.isEmpty() ? "offscreen, software rendering" : qPrintable("X display " + xDisplay),
                noNetwork ? "; no network" : "");
    std::printf("cold start ratio: %.2f (client %.0f ms, reference %.0f ms; from main: %.0f ms vs %.0f ms)\n",
                cs / rs, cs, rs, median(cOwn), median(rOwn));
    std::printf("  pair by pair: min %.2f median %.2f max %.2f\n", *std::min_element(startRatios.begin(), startRatios.end()),
                median(startRatios), *std::max_element(startRatios.begin(), startRatios.end()));
    std::printf("  process start to main: %.0f ms vs %.0f ms\n", median(cPre), median(rPre));
    std::printf("complete frame ratio: %.2f (client %.0f ms, reference %.0f ms: the first frame with no image or loader "
                "loading); pair by pair min %.2f median %.2f max %.2f\n",
                median(cDone) / median(rDone), median(cDone), median(rDone),
                *std::min_element(doneRatios.begin(), doneRatios.end()), median(doneRatios),
                *std::max_element(doneRatios.begin(), doneRatios.end()));
    std::printf("memory ratio: %.2f (client %.1f MB, reference %.1f MB resident at the first frame)\n", cm / rm, cm,
                rm);
    const double cq = median(cSettled), rq = median(rSettled);
    std::printf("settled memory ratio: %.2f (client %.1f MB, reference %.1f MB resident %d s after start; QR code shown in "
                "%d of %d runs)\n",
                cq / rq, cq, rq, kSettleMs / 1000, qrShown, runs);
    if (idleSeconds > 0) {
        auto mm = [](const std::vector<double> &v, double scale) {
            return QStringLiteral("min %1 median %2 max %3")
                .arg(*std::min_element(v.begin(), v.end()) * scale, 0, 'f', 2)
                .arg(median(v) * scale, 0, 'f', 2)
                .arg(*std::max_element(v.begin(), v.end()) * scale, 0, 'f', 2);
        };
        const double perSecond = 1.0 / idleSeconds;
        std::printf("at rest for %d s after settling: client frames a second %s, CPU %% of a core %s; reference "
                    "frames a second %s, CPU %% %s\n",
                    idleSeconds, qPrintable(mm(cIdleFrames, perSecond)), qPrintable(mm(cIdleCpu, perSecond / 10)),
                    qPrintable(mm(rIdleFrames, perSecond)), qPrintable(mm(rIdleCpu, perSecond / 10)));
    }
    const bool missed = cs / rs > 1.5 || median(cDone) / median(rDone) > 1.5 || cm / rm > 1.6 || cq / rq > 1.5;
    std::printf("targets: cold start and complete frame <= 1.50, memory <= 1.60 at the first frame and <= 1.50 "
                "settled%s\n",
                missed ? "; MISSED" : "");
    if (mappings)
        printMappings(lastClient, lastReference);
    return 0;
}
