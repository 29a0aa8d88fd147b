// Cold start of the client to the first frame of the sign-in route, and its resident memory there, as
// ratios against a bare Qt Quick Controls window (bench_reference_window) started the same way in the same
// run: each a new process, offscreen, software rendering, Basic style, a fresh temporary HOME (no session,
// so the client shows the sign-in route). Runs alternate; the medians are compared.
//   cold_start_bench [runs]   (default 5)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Sample {
    bool ok = false;
    double startMs = 0;  // from starting the process to reading its first-frame line
    double ownMs = 0;    // what the process measured from its main()
    double rssMb = 0;
};

Sample runOnce(const QString &program)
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
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_QUICK_BACKEND", "software");
    env.insert("QT_QUICK_CONTROLS_STYLE", "Basic");
    env.insert("QVL_EXIT_AFTER_FIRST_FRAME", "1");

    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QFileInfo(program).absolutePath());
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start(program, {});
    QByteArray out;
    while (!out.contains("rss-kb ") || !out.endsWith('\n')) {
        if (!p.waitForReadyRead(30000))
            break;
        out += p.readAllStandardOutput();
        if (s.startMs == 0 && out.contains("first-frame "))
            s.startMs = double(clock.nsecsElapsed()) / 1e6;
    }
    p.waitForFinished(30000);
    out += p.readAllStandardOutput();
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("first-frame "))
            s.ownMs = line.mid(12).toDouble();
        else if (line.startsWith("rss-kb "))
            s.rssMb = line.mid(7).toDouble() / 1024.0;
    }
    s.ok = s.startMs > 0 && s.rssMb > 0 && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!s.ok)
        std::fprintf(stderr, "%s did not report its first frame (exit %d)\n", qPrintable(program), p.exitCode());
    return s;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString dir = QCoreApplication::applicationDirPath();
    const QString client = dir + "/qvl_linux", reference = dir + "/bench_reference_window";

    // One untimed start of each fills the file cache for both alike.
    if (!runOnce(reference).ok || !runOnce(client).ok)
        return 1;
    std::vector<double> cStart, cOwn, cRss, rStart, rOwn, rRss, cPre, rPre;
    for (int i = 0; i < runs; ++i) {
        for (const bool isClient : {i % 2 == 0, i % 2 != 0}) {
            const Sample s = runOnce(isClient ? client : reference);
            if (!s.ok)
                return 1;
            (isClient ? cStart : rStart).push_back(s.startMs);
            (isClient ? cOwn : rOwn).push_back(s.ownMs);
            (isClient ? cRss : rRss).push_back(s.rssMb);
            (isClient ? cPre : rPre).push_back(s.startMs - s.ownMs);
        }
    }
    const double cs = median(cStart), rs = median(rStart), cm = median(cRss), rm = median(rRss);
    std::printf("runs: %d of each, alternating; medians\n", runs);
    std::printf("cold start ratio: %.2f (client %.0f ms, reference %.0f ms; from main: %.0f ms vs %.0f ms)\n",
                cs / rs, cs, rs, median(cOwn), median(rOwn));
    std::printf("  process start to main: %.0f ms vs %.0f ms\n", median(cPre), median(rPre));
    std::printf("memory ratio: %.2f (client %.1f MB, reference %.1f MB resident at the first frame)\n", cm / rm, cm,
                rm);
    std::printf("targets: cold start <= 1.50, memory <= 1.60\n");
    return 0;
}
