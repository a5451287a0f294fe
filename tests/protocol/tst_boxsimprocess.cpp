// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// The stand-in box that a test starts does not outlive the test: this program starts a copy of
// itself that brings up a box and then dies without cleaning up (SIGKILL, as CTest's timeout or
// a crash would end it), and checks that the box went with it.
#include "boxsimprocess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/types.h>
#endif

namespace {

const QString kDieWithBox = QStringLiteral("--die-with-box");

// The copy: starts a box, says its process id, and is killed at once.
int dieWithBox()
{
    BoxSimProcess box({QStringLiteral("--address"), QStringLiteral("127.0.0.1"),
                       QStringLiteral("--svp-port"), QStringLiteral("0"),
                       QStringLiteral("--no-discovery"), QStringLiteral("--no-keys")});
    QString error;
    if (!box.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("box %lld\n", static_cast<long long>(box.processId()));
    std::fflush(stdout);
#ifdef Q_OS_LINUX
    ::raise(SIGKILL);
#endif
    return 1;
}

#ifdef Q_OS_LINUX
// Gone, or dead and waiting for whoever adopted it to collect it.
bool processEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}
#endif

} // namespace

class TestBoxSimProcess : public QObject
{
    Q_OBJECT

private slots:
    void boxEndsWithTheTest();
};

void TestBoxSimProcess::boxEndsWithTheTest()
{
#ifndef Q_OS_LINUX
    QSKIP("child processes end with the test only on Linux");
#else
    QProcess test;
    test.start(QCoreApplication::applicationFilePath(), {kDieWithBox});
    QVERIFY(test.waitForFinished(20000));
    QCOMPARE(test.exitStatus(), QProcess::CrashExit);
    const QString out = QString::fromLatin1(test.readAllStandardOutput());
    const auto match =
        QRegularExpression(QStringLiteral("^box (\\d+)$"), QRegularExpression::MultilineOption)
            .match(out);
    QVERIFY2(match.hasMatch(),
             qPrintable(out + QString::fromLocal8Bit(test.readAllStandardError())));
    const qint64 box = match.captured(1).toLongLong();
    QVERIFY(box > 0);

    QDeadlineTimer deadline(10000);
    while (!processEnded(box) && !deadline.hasExpired())
        QTest::qWait(50);
    const bool ended = processEnded(box);
    if (!ended)
        ::kill(pid_t(box), SIGKILL); // leave nothing behind, even when failing
    QVERIFY2(ended, "the box outlived the test that started it");
#endif
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (app.arguments().contains(kDieWithBox))
        return dieWithBox();
    TestBoxSimProcess test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_boxsimprocess.moc"
