// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// The translation catalogues in the repository follow the sources: lupdate, run afresh on the
// sources each program's build reads, finds exactly the messages a catalogue holds (a new text
// without an entry fails, and so does an entry whose text is gone), and every message has a
// finished translation that keeps the source's placeholders and its keyboard accelerator.
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

// One entry of a .ts catalogue, filled piece by piece by readCatalogue as the elements inside one
// message element go by.
struct Message
{
    QString context;
    QString source;
    QString comment; // the disambiguation, part of a message's identity
    QString type;    // of the translation: empty when finished
    // Set from the message's numerus="yes" attribute; when true, translations gets one item per
    // numerusform element instead of the translation element's own text.
    bool numerus = false;
    QStringList translations; // one, or one per plural form
};

// The messages of a .ts file by (context, source, disambiguation); *error gets what went wrong.
QMap<QString, Message> readCatalogue(const QString &path, QString *error)
{
    // Reads the file as a stream: a name element sets the current context, a message start resets
    // the entry, and the message end files it under its key. A later entry with the same key
    // replaces the earlier one. On failure the map holds whatever was read before it. Empty if the
    // file cannot be opened.
    QMap<QString, Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("context")) {
                // Cleared so that a context without a name element does not take the previous
                // context's name.
                context.clear();
            } else if (name == QLatin1String("name")) {
                context = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                // Starts from an empty entry so no field of the previous message carries over.
                message = Message{};
                message.context = context;
                message.numerus =
                    xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
            } else if (name == QLatin1String("source")) {
                message.source = xml.readElementText();
            } else if (name == QLatin1String("comment")) {
                message.comment = xml.readElementText();
            } else if (name == QLatin1String("translation")) {
                // The type attribute is empty for a finished translation; any value makes
                // everyMessageIsTranslated count the message as unfinished.
                message.type = xml.attributes().value(QLatin1String("type")).toString();
                // A plural message keeps its forms in numerusform elements.
                if (!message.numerus)
                    message.translations.append(xml.readElementText());
            } else if (name == QLatin1String("numerusform")) {
                message.translations.append(xml.readElementText());
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            // The fields are joined with the unit separator character, which ordinary message
            // texts do not hold, so two different triples do not end up with the same key.
            const QString key = message.context + QLatin1Char('\x1f') + message.source +
                                QLatin1Char('\x1f') + message.comment;
            messages.insert(key, message);
        }
    }
    // *error is written only on failure, never cleared, so a caller reusing one string must check
    // it after each call.
    if (xml.hasError())
        *error = QStringLiteral("%1: %2").arg(path, xml.errorString());
    return messages;
}

// One line of a failure report: newlines shown as \n, and a source longer than 70 characters cut
// to its first 67 plus "...", 70 in all.
QString describe(const Message &m)
{
    QString text = m.source;
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    if (text.size() > 70)
        text = text.left(67) + QStringLiteral("...");
    return QStringLiteral("  %1: \"%2\"").arg(m.context, text);
}

// %1 to %99 in a text.
QSet<QString> placeholders(const QString &text)
{
    // Compared as sets, so order and repetition do not count: "%1 of %2, %1" gives {%1, %2}. With
    // at most two digits, "%123" counts as %12.
    static const QRegularExpression pattern(QStringLiteral("%(\\d{1,2})"));
    QSet<QString> found;
    for (const auto &match : pattern.globalMatch(text))
        found.insert(match.captured(0));
    return found;
}

// Keyboard accelerators: '&' before anything but another '&' (which stands for itself).
int accelerators(const QString &text)
{
    // "&&Save &as" gives 1: the "&&" pair is skipped as a literal ampersand, "&a" counts. A lone
    // '&' as the last character is never counted, since the loop stops one short of the end.
    int count = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) == QLatin1Char('&'))
            ++i;
        else
            ++count;
    }
    return count;
}

} // namespace

// Data-driven: initTestCase reads the catalogue list, and each test slot then runs once per row,
// with catalogues() supplying the rows to both.
class TestCatalogues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void catalogueFollowsTheSources_data() { catalogues(); }
    void catalogueFollowsTheSources();
    void everyMessageIsTranslated_data() { catalogues(); }
    void everyMessageIsTranslated();

private:
    void catalogues();

    // One catalogue from the list file: the program it belongs to, the .ts path and the file of
    // source paths passed to lupdate as @file.
    struct Row
    {
        QString program;
        QString tsFile;
        QString sourcesFile;
    };
    QList<Row> m_rows;
};

// Each line must have exactly three tab-separated fields; any other line, such as a trailing empty
// one, is skipped.
void TestCatalogues::initTestCase()
{
    QFile list(QStringLiteral(CATALOGUES_FILE));
    QVERIFY2(list.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(list.fileName()));
    for (const QByteArray &line : list.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 3)
            m_rows.append({QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]),
                           QString::fromUtf8(fields[2])});
    }
    // Both programs keep a German catalogue.
    QStringList programs;
    for (const Row &row : std::as_const(m_rows))
        programs.append(row.program);
    QVERIFY2(programs.contains(QLatin1String("norplay")), qPrintable(programs.join(u' ')));
    QVERIFY2(programs.contains(QLatin1String("norremote")), qPrintable(programs.join(u' ')));
}

void TestCatalogues::catalogues()
{
    QTest::addColumn<QString>("tsFile");
    QTest::addColumn<QString>("sourcesFile");
    for (const Row &row : std::as_const(m_rows)) {
        // The row's name is the .ts file name after the last '/'.
        const QString file = row.tsFile.section(QLatin1Char('/'), -1);
        QTest::newRow(qPrintable(file)) << row.tsFile << row.sourcesFile;
    }
}

void TestCatalogues::catalogueFollowsTheSources()
{
    QFETCH(QString, tsFile);
    QFETCH(QString, sourcesFile);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // lupdate writes into a temporary directory, so the repository's own catalogue is only read,
    // never changed.
    const QString fresh = dir.filePath(QStringLiteral("fresh.ts"));
    QProcess lupdate;
    // Output and errors are merged so that a failing run shows all of lupdate's messages.
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(LUPDATE_EXE),
                  {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                   QLatin1Char('@') + sourcesFile, QStringLiteral("-ts"), fresh});
    QVERIFY2(lupdate.waitForFinished(120000), "lupdate did not finish");
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0,
             lupdate.readAll().constData());

    QString error;
    const QMap<QString, Message> found = readCatalogue(fresh, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Without this guard, a run in which lupdate found nothing, checked against an empty
    // catalogue, would pass with nothing compared.
    QVERIFY2(!found.isEmpty(), "lupdate found no texts in the sources");
    const QMap<QString, Message> kept = readCatalogue(tsFile, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // Keys are compared both ways: a key only in the fresh catalogue is a text without an entry,
    // one only in the kept catalogue is an entry whose text is gone.
    QStringList missing;
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        if (!kept.contains(it.key()))
            missing.append(describe(it.value()));
    }
    QStringList obsolete;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        if (!found.contains(it.key()))
            obsolete.append(describe(it.value()));
    }
    const QString update = QStringLiteral("\n(cmake --build --preset release --target "
                                          "update_translations brings the catalogue up to date)");
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("texts without an entry in %1:\n%2%3")
                                               .arg(tsFile, missing.join(u'\n'), update)));
    QVERIFY2(obsolete.isEmpty(),
             qPrintable(QStringLiteral("entries in %1 whose text the sources no longer have:\n%2%3")
                            .arg(tsFile, obsolete.join(u'\n'), update)));
}

void TestCatalogues::everyMessageIsTranslated()
{
    QFETCH(QString, tsFile);

    QString error;
    const QMap<QString, Message> kept = readCatalogue(tsFile, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(!kept.isEmpty(), qPrintable(tsFile));

    QStringList unfinished;
    QStringList broken;
    for (const Message &m : kept) {
        // A message with no translation at all, or with any form that is only whitespace, counts
        // as untranslated even if its type is empty.
        const bool empty = m.translations.isEmpty() ||
                           std::any_of(m.translations.cbegin(), m.translations.cend(),
                                       [](const QString &t) { return t.trimmed().isEmpty(); });
        if (!m.type.isEmpty() || empty) {
            unfinished.append(describe(m) +
                              (m.type.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m.type)));
            continue;
        }
        // Every plural form is checked against the same source, so each form must keep all the
        // source's placeholders and its accelerator count.
        for (const QString &t : m.translations) {
            if (placeholders(t) != placeholders(m.source))
                broken.append(describe(m) +
                              QStringLiteral(": its placeholders differ in \"%1\"").arg(t));
            else if (accelerators(t) != accelerators(m.source))
                broken.append(describe(m) +
                              QStringLiteral(": its accelerator differs in \"%1\"").arg(t));
        }
    }
    QVERIFY2(
        unfinished.isEmpty(),
        qPrintable(QStringLiteral("untranslated in %1:\n%2").arg(tsFile, unfinished.join(u'\n'))));
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestCatalogues)
#include "tst_catalogues.moc"
