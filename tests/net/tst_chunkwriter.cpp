// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// ChunkWriter on its own: chunks of any size land in order and byte for byte, two buffers go
// back and forth between caller and writer, and a failed write stops the writing with the
// system's reason.
#include <chunkwriter.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (char &c : bytes)
        c = char(gen.bounded(256));
    return bytes;
}

} // namespace

class TestChunkWriter : public QObject
{
    Q_OBJECT

private slots:
    void writesInOrder_data();
    void writesInOrder();
    void failedWriteStopsTheWriting();
};

void TestChunkWriter::writesInOrder_data()
{
    QTest::addColumn<QList<qsizetype>>("sizes");

    const qsizetype slice = ChunkWriter::WriteSliceBytes;
    QTest::newRow("one small chunk") << QList<qsizetype>{1000};
    QTest::newRow("whole slices") << QList<qsizetype>{2 * slice, slice, 3 * slice};
    QTest::newRow("around a slice")
        << QList<qsizetype>{slice - 1, slice + 1, 1, 5 * slice + 777, 1, slice};
    QTest::newRow("download chunks")
        << QList<qsizetype>{4194304, 4194304, 4194304, 4194304, 1048576, 12345};
}

void TestChunkWriter::writesInOrder()
{
    QFETCH(QList<qsizetype>, sizes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("out")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));

    QByteArray expected;
    QList<const void *> buffers; // the storage of each chunk handed over
    QList<const void *> spares;  // what came back for reuse
    {
        ChunkWriter writer(&file);
        quint32 seed = 1;
        QByteArray spare;
        for (const qsizetype size : std::as_const(sizes)) {
            // The caller fills the storage it got back, as a download does.
            QByteArray chunk = std::move(spare);
            if (chunk.capacity() >= size)
                chunk.resize(size);
            else
                chunk = QByteArray(size, Qt::Uninitialized);
            const QByteArray bytes = randomBytes(size, seed++);
            std::copy(bytes.cbegin(), bytes.cend(), chunk.begin());
            expected += bytes;
            buffers << chunk.constData();
            QVERIFY(writer.append(std::move(chunk), &spare));
            spares << (spare.isNull() ? nullptr : static_cast<const void *>(spare.constData()));
        }
        QVERIFY(writer.finish(&spare));
        QVERIFY(!writer.failed());
        QCOMPARE(writer.errorString(), QString());
        QCOMPARE(static_cast<const void *>(spare.constData()), buffers.constLast());
    }
    file.close();

    QFile written(file.fileName());
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.size(), expected.size());
    QVERIFY(written.readAll() == expected);

    // Each append handed back the chunk before it: nothing beyond two buffers is needed when
    // the chunks keep their size.
    QCOMPARE(spares.constFirst(), static_cast<const void *>(nullptr));
    for (qsizetype i = 1; i < spares.size(); ++i)
        QCOMPARE(spares[i], buffers[i - 1]);
}

void TestChunkWriter::failedWriteStopsTheWriting()
{
    QFile full(QStringLiteral("/dev/full"));
    if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        QSKIP("no /dev/full here to fail a write");
    ChunkWriter writer(&full);
    QVERIFY(writer.append(QByteArray(100000, 'x')));
    // The failure comes to light at the latest when the next chunk is handed over.
    QVERIFY(!writer.append(QByteArray(100, 'y')));
    QVERIFY(writer.failed());
    QCOMPARE(writer.errorString(), QStringLiteral("No space left on device"));
    QVERIFY(!writer.append(QByteArray(100, 'z')));
    QVERIFY(!writer.finish());
}

QTEST_GUILESS_MAIN(TestChunkWriter)
#include "tst_chunkwriter.moc"
