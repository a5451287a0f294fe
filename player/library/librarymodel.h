// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#pragma once

#include "localrecording.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QUrl>
#include <QVariantMap>

// The recordings of the library root: one row per subfolder that holds a readable
// sv_metadata.db, sorted by name (ignoring case), then season, then episode.
class LibraryModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QUrl libraryRoot READ libraryRoot WRITE setLibraryRoot NOTIFY libraryRootChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        NameRole = Qt::UserRole + 1, // 257
        TitleRole,
        SeasonEpisodeRole,
        ChannelRole,
        DescriptionRole,
        MasterUrlRole,
        PathRole,
        HasPlaylistRole, // 264
        AtscVersionRole,
        RecordedAtRole, // 266
        DurationRole,   // 267
        PosterUrlRole,  // 268
    };

    explicit LibraryModel(QObject *parent = nullptr);

    QUrl libraryRoot() const { return m_root; }
    void setLibraryRoot(const QUrl &url);
    int count() const { return int(m_rows.size()); }
    const QList<LocalRecording> &recordings() const { return m_rows; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE QVariantMap recordingForUrl(const QUrl &url) const;
    Q_INVOKABLE void markPlaylistGenerated(const QString &path);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // How long the scan waits for a database that another program (the box, a download) holds
    // locked: at most PerFolderBusyMs for one folder and ScanBusyBudgetMs for the whole scan,
    // after which locked folders are tried once without waiting.
    static constexpr int PerFolderBusyMs = 250;
    static constexpr int ScanBusyBudgetMs = 1000;

    enum class ReadResult { Recording, NotRecording, Busy };

    // What a folder's database files looked like before its row was read: size, modification
    // and change time of sv_metadata.db, and size and modification time of its journal and its
    // write-ahead log (any write to the database changes one of them).
    struct FolderStamp
    {
        bool usable = false; // the database is a regular file and no companion file is a link
        qint64 dbSize = -1;
        qint64 dbModifiedMs = 0;
        qint64 dbChangedMs = 0;
        qint64 journalSize = -1;
        qint64 journalModifiedMs = 0;
        qint64 walSize = -1;
        qint64 walModifiedMs = 0;

        static FolderStamp of(const QString &dbPath);
        // The latest modification time of the three files.
        qint64 lastModifiedMs() const;
        bool operator==(const FolderStamp &o) const;
    };
    // Rows of an earlier scan by folder path, each with the stamp its database had before it was
    // read and when that was.
    struct CachedRow
    {
        FolderStamp stamp;
        qint64 readAtMs = 0;
        LocalRecording record;
    };
    using ScanCache = QHash<QString, CachedRow>;
    // A file changed this little before it was read may change again without its time moving
    // (file systems keep times in steps, down to 2 s), so its row is read again next time.
    static constexpr qint64 SettledMs = 3000;

    // The scan behind refresh(): every recording folder directly inside root, sorted. A folder
    // whose database was locked throughout keeps its row from previous, if it had one there;
    // either way it is logged and read again by the next scan.
    //
    // With a cache, a folder whose database files look as they did before its cached row was
    // read, and had settled then, keeps that row without the database being opened (whether the
    // master playlist and the poster exist is looked up again); *cache is replaced by the rows of
    // this scan. The rows are the same as without a cache.
    static QList<LocalRecording> scanLibrary(const QUrl &root,
                                             const QList<LocalRecording> &previous = {},
                                             ScanCache *cache = nullptr);
    // Reads one folder into record; false when the folder is not a recording (or was locked).
    // Fills in the fields that come from the folder's files besides the database.
    static bool readRecording(const QString &folder, LocalRecording &record);
    static ReadResult readRecording(const QString &folder, LocalRecording &record,
                                    int busyTimeoutMs);
    // Row order: name ignoring case, then season, then episode.
    static bool lessThan(const LocalRecording &a, const LocalRecording &b);

signals:
    void libraryRootChanged();
    void countChanged();

private:
    static QVariant roleValue(const LocalRecording &r, int role);
    // hasPlaylist and posterUrl: whether master.m3u8 and poster.png are in the folder now.
    static void setFolderFiles(const QString &folder, LocalRecording &record);

    QUrl m_root;
    QList<LocalRecording> m_rows;
    ScanCache m_cache;
};
