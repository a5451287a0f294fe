// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// A download killed at any moment (SIGKILL, so nothing of the program runs after it) never
// leaves a partial recording in the library: the library holds nothing, only the staging folder
// ".norplay-dl/<basename>", or the whole recording. The next download of the same recording
// clears what was left and succeeds. The downloading process is svpcli download, which drives
// the program's own download class; the box is the stand-in box on loopback.
//
// The normal run kills 20 downloads. For a long run set NORVALE_KILLS (and, to vary the moments,
// NORVALE_KILL_SEED), e.g.:
//   NORVALE_KILLS=500 build/release/bin/tst_killeddownload
// The figures (kills, where each one landed, recoveries) are printed at the end.
#include "netfixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace netfixtures;

namespace {

const QString kBasename = QStringLiteral("rec_k");

// The files of a recording folder by name, with their contents' hashes.
QMap<QString, QByteArray> contents(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        QFile file(folder + QLatin1Char('/') + name);
        QCryptographicHash hash(QCryptographicHash::Sha1);
        if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
            files.insert(name, QByteArray("unreadable"));
        else
            files.insert(name, hash.result());
    }
    return files;
}

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

} // namespace

class TestKilledDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedAtAnyMoment();

private:
    QString journalPath() const { return m_dir.filePath(QStringLiteral("journal.txt")); }
    // Starts svpcli download into the library.
    void startDownload(QProcess &process) const;
    // What the library holds after a kill: "nothing", "staging" or "complete"; a text that
    // starts with "bad:" for anything a kill must never leave.
    QString inspect() const;

    QTemporaryDir m_dir;
    QString m_library;
    QMap<QString, QByteArray> m_source;
    std::unique_ptr<BoxSimProcess> m_box;
};

void TestKilledDownload::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString storage = m_dir.filePath(QStringLiteral("store"));
    mkrec::RecordingOptions options;
    options.folder = storage + QLatin1Char('/') + kBasename;
    options.name = QStringLiteral("Killed");
    options.poster = true;
    const QString error = makeFakeRecording(options, 6 * 1024 * 1024 + 333, 2);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_source = contents(options.folder);
    QCOMPARE(m_source.size(), 5);
    // Answers of 128 KiB, each a few milliseconds late: about sixty requests over a few hundred
    // milliseconds, so that kills land between and inside them, and in every file.
    m_box = startBox(storage, journalPath(),
                     {QStringLiteral("--chunk-bytes"), QStringLiteral("131072"),
                      QStringLiteral("--delay"), QStringLiteral("DOWNLOAD:3")});
    QVERIFY(m_box);
    m_library = m_dir.filePath(QStringLiteral("library"));
    QVERIFY(QDir().mkpath(m_library));
}

void TestKilledDownload::startDownload(QProcess &process) const
{
    process.start(QStringLiteral(SVPCLI_PATH),
                  {QStringLiteral("download"), kBoxAddress, kBasename, QStringLiteral("--library"),
                   m_library, QStringLiteral("--port"), QString::number(m_box->svpPort())});
}

QString TestKilledDownload::inspect() const
{
    const QString staging = m_library + QStringLiteral("/.norplay-dl");
    const QString target = m_library + QLatin1Char('/') + kBasename;
    QStringList top = QDir(m_library).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                QDir::NoDotAndDotDot);
    const bool hasStaging = top.removeAll(QStringLiteral(".norplay-dl")) > 0;
    const bool hasTarget = top.removeAll(kBasename) > 0;
    if (!top.isEmpty())
        return QStringLiteral("bad: unexpected %1").arg(top.join(QLatin1Char(' ')));
    if (hasStaging) {
        const QStringList inside = QDir(staging).entryList(QDir::AllEntries | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot);
        if (!QFileInfo(staging).isDir() || !(inside.isEmpty() || inside == QStringList{kBasename}))
            return QStringLiteral("bad: staging holds %1").arg(inside.join(QLatin1Char(' ')));
    }
    if (hasTarget) {
        if (contents(target) != m_source)
            return QStringLiteral("bad: partial recording in the library: %1")
                .arg(QStringList(contents(target).keys()).join(QLatin1Char(' ')));
        return QStringLiteral("complete");
    }
    return hasStaging ? QStringLiteral("staging") : QStringLiteral("nothing");
}

void TestKilledDownload::killedAtAnyMoment()
{
    const int kills = envInt("NORVALE_KILLS", 20);
    const quint32 seed = quint32(envInt("NORVALE_KILL_SEED", 20260101));
    QRandomGenerator random(seed);

    // How long a whole download takes here, process start to exit: the kills spread over it.
    QElapsedTimer clock;
    clock.start();
    {
        QProcess whole;
        startDownload(whole);
        QVERIFY(whole.waitForFinished(60000));
        QCOMPARE(whole.exitCode(), 0);
    }
    const qint64 wholeMs = std::max<qint64>(clock.elapsed(), 50);
    QCOMPARE(inspect(), QStringLiteral("complete"));
    QVERIFY(QDir(m_library + QLatin1Char('/') + kBasename).removeRecursively());

    QMap<QString, int> landed;
    int killedCount = 0;
    int recovered = 0;
    for (int i = 0; i < kills; ++i) {
        const int delay = int(random.bounded(quint32(wholeMs * 11 / 10 + 1)));
        QProcess victim;
        startDownload(victim);
        QVERIFY(victim.waitForStarted(10000));
        QThread::msleep(ulong(delay));
        victim.kill(); // SIGKILL to this child's pid
        QVERIFY(victim.waitForFinished(10000));

        const QString state = inspect();
        QVERIFY2(!state.startsWith(QLatin1String("bad:")),
                 qPrintable(QStringLiteral("kill %1 after %2 ms (seed %3): %4")
                                .arg(i)
                                .arg(delay)
                                .arg(seed)
                                .arg(state)));
        const bool killed = victim.exitStatus() == QProcess::CrashExit;
        ++landed[killed ? QStringLiteral("killed, library held ") + state
                        : QStringLiteral("finished before the kill")];
        killedCount += killed ? 1 : 0;

        // The next download of the same recording: a finished one is refused as already there,
        // so it goes first, as the user would remove it; a staging folder is cleared by the
        // download itself.
        if (state == QLatin1String("complete"))
            QVERIFY(QDir(m_library + QLatin1Char('/') + kBasename).removeRecursively());
        QProcess next;
        startDownload(next);
        QVERIFY(next.waitForFinished(60000));
        QVERIFY2(next.exitStatus() == QProcess::NormalExit && next.exitCode() == 0,
                 qPrintable(QString::fromUtf8(next.readAllStandardError())));
        QCOMPARE(inspect(), QStringLiteral("complete"));
        QVERIFY(!QFileInfo::exists(m_library + QStringLiteral("/.norplay-dl")));
        ++recovered;
        QVERIFY(QDir(m_library + QLatin1Char('/') + kBasename).removeRecursively());
    }

    QStringList figures;
    for (auto it = landed.cbegin(); it != landed.cend(); ++it)
        figures << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
    qInfo("killeddownload: seed %u, whole download %lld ms, %d runs, %d killed with nothing lost; "
          "%s; %d next downloads recovered",
          seed, static_cast<long long>(wholeMs), kills, killedCount,
          qPrintable(figures.join(QStringLiteral(", "))), recovered);
    QCOMPARE(recovered, kills);
    // The moments spread over the whole download: most runs were really killed.
    QVERIFY2(killedCount * 2 > kills, qPrintable(QString::number(killedCount)));
}

QTEST_GUILESS_MAIN(TestKilledDownload)
#include "tst_killeddownload.moc"
