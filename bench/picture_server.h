// Pictures for the benchmarks that scroll images: a local HTTP server in a child process (its memory is not
// the client's) that answers every address with one of eight large JPEG pictures, chosen by the path.
#pragma once

#include "backend_fake.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <unistd.h>

namespace qvl::bench {

inline QByteArray picture(int seed)
{
    QImage img(1200, 900, QImage::Format_RGB32);
    img.fill(QColor::fromHsv((seed * 37) % 360, 120, 200));
    QPainter p(&img);
    p.setBrush(QColor::fromHsv((seed * 91) % 360, 160, 230));
    p.drawEllipse(QPoint(300 + seed % 500, 400), 260, 260);
    p.end();
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG", 85);
    return bytes;
}

// The picture server runs in a child process, so its memory is not counted as the client's: it answers
// every address with one of eight large JPEG pictures. Returns the child's pid; the port comes back on fd.
inline pid_t startPictureServer(int argc, char **argv, quint16 &port)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        QCoreApplication app(argc, argv);
        test::BackendFake server;
        if (!server.start())
            _exit(1);
        QList<QByteArray> pictures;
        for (int i = 0; i < 8; ++i)
            pictures << picture(i);
        server.recording = false;
        server.fallback([&pictures](const test::RecordedRequest &r) {
            const int n = int(qHash(r.path) % quint64(pictures.size()));
            return test::FakeReply::raw(pictures.at(n), "image/jpeg");
        });
        const quint16 p = quint16(server.baseUrl().section(QLatin1Char(':'), -1).toUInt());
        if (write(fds[1], &p, sizeof p) != sizeof p)
            _exit(1);
        close(fds[1]);
        app.exec();
        _exit(0);
    }
    close(fds[1]);
    const bool ok = pid > 0 && read(fds[0], &port, sizeof port) == sizeof port;
    close(fds[0]);
    return ok ? pid : -1;
}

} // namespace qvl::bench
