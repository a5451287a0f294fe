// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "remoterecordingsmodel.h"
#include "netlog.h"

#include "deviceidentity.h"
#include "recordinglist.h"
#include "svp.h"
#include "svptransport.h"

#include <QtConcurrent/QtConcurrentRun>

namespace {

// Deadline in milliseconds handed to svpRequestTcp for each list request.
constexpr int ListTimeoutMs = 5000;
// FirstRole and LastRole bound one unbroken run of role ids (257 to 271, 15 roles); data() refuses
// roles outside it and recordingMap walks every id in it, so a new role has to stay inside a
// contiguous run with LastRole moved to its end.
constexpr int FirstRole = RemoteRecordingsModel::NameRole;
constexpr int LastRole = RemoteRecordingsModel::NumBytesRole;

} // namespace

RemoteRecordingsModel::RemoteRecordingsModel(DeviceIdentity *identity, QObject *parent)
    : QAbstractListModel(parent)
    , m_identity(identity)
    , m_svpPort(SVP_PORT)
{
    // The worker's result reaches the model only through this signal, so rows and properties
    // change on the model's thread and never on the pool thread.
    connect(&m_watcher, &QFutureWatcher<Result>::finished, this,
            &RemoteRecordingsModel::onWatcherFinished);
}

RemoteRecordingsModel::~RemoteRecordingsModel()
{
    // Blocks until a running list request has returned, so the watcher is never destroyed while
    // its future is still running.
    m_watcher.waitForFinished();
}

void RemoteRecordingsModel::load(const QString &host, int listType)
{
    // A call made while a request runs is dropped, not queued: its host and listType are lost and
    // it gets no loadFinished of its own.
    if (m_loading)
        return;
    // The host is announced as soon as loading starts; until the result arrives, the rows shown
    // still belong to the previous request.
    if (host != m_host) {
        m_host = host;
        emit hostChanged();
    }
    m_loading = true;
    emit loadingChanged();
    // Without an identity object, the wire form of ID_TEXT is sent as the device id.
    const QByteArray id =
        m_identity ? m_identity->idBytes() : DeviceIdentity::wireField(DeviceIdentity::ID_TEXT);
    // The worker gets host, id, listType and port by value now, so a later setSvpPort only affects
    // the next load.
    m_watcher.setFuture(
        QtConcurrent::run(&RemoteRecordingsModel::fetchDvrList, host, id, listType, m_svpPort));
}

RemoteRecordingsModel::Result RemoteRecordingsModel::fetchDvrList(const QString &host,
                                                                  const QByteArray &deviceId,
                                                                  int listType, quint16 port)
{
    Result result;
    // listType goes out as a 32-bit header argument; the remaining numeric fields are fixed for
    // this request.
    const SvpHeader header(SVP_API_DVR_LIST_PLAY, deviceId, quint32(listType), 0, 0, 0, 1);
    const SvpResponse response = svpRequestTcp(host, port, header, QByteArray(), ListTimeoutMs);
    // A non-empty transport error means there is no usable reply, and it is passed up unchanged.
    if (!response.error.isEmpty()) {
        result.error = response.error;
        return result;
    }
    // On a reply, arg0 carries the status; only on success is arg1 read as the instance and the
    // payload parsed.
    if (response.arg0 != SVP_STATUS_SUCCESS) {
        qCWarning(lcNet).noquote()
            << "RemoteRecordingsModel: DVR_LIST error" << svpStatusName(response.arg0);
        result.error = svpStatusMessage(response.arg0);
        return result;
    }
    result.instance = int(response.arg1);
    result.recordings = parseRecordingList(response.payload);
    // ok is set even when the parsed list is empty, so an empty box still replaces the old rows.
    result.ok = true;
    return result;
}

void RemoteRecordingsModel::onWatcherFinished()
{
    // result() does not block here because finished has already fired.
    const Result result = m_watcher.future().result();
    m_loading = false;
    // On failure the old rows and instance stay; only loading and loadFinished change.
    if (result.ok) {
        beginResetModel();
        m_rows = result.recordings;
        endResetModel();
        emit countChanged();
        if (result.instance != m_instance) {
            m_instance = result.instance;
            emit instanceChanged();
        }
    }
    // m_loading is already false, so a loadFinished handler can call load again without being
    // dropped.
    emit loadFinished(result.ok, result.error);
    emit loadingChanged();
}

int RemoteRecordingsModel::rowCount(const QModelIndex &parent) const
{
    // Flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RemoteRecordingsModel::roleValue(const RemoteRecording &r, int role)
{
    switch (role) {
    case NameRole:
        return r.name;
    case TitleRole:
        return r.title;
    case SeasonEpisodeRole:
        return r.seasonEpisode;
    case ChannelRole:
        return r.channel;
    case AtscVersionRole:
        return r.atscVersion;
    case DescriptionRole:
        return r.description;
    case RecordedAtRole:
        // An invalid timestamp becomes a null QVariant rather than an invalid date.
        return r.recordedAt.isValid() ? QVariant(r.recordedAt) : QVariant();
    case DurationRole:
        return r.duration;
    case PlayIdRole:
        return uint(r.playId);
    case EntryIdRole:
        return uint(r.entryId);
    case PositionRole:
        return r.position;
    case ThumbNameRole:
        return r.thumbName;
    case PosterUrlRole:
        return r.posterUrl;
    case DriveBasenameRole:
        return r.driveBasename;
    case NumBytesRole:
        return qlonglong(r.numBytes);
    default:
        return QVariant();
    }
}

QVariant RemoteRecordingsModel::data(const QModelIndex &index, int role) const
{
    // An index from another model, an out-of-range row, or any role outside 257 to 271 (Qt's
    // display roles included) yields an empty QVariant.
    if (!index.isValid() || index.model() != this || index.row() < 0 ||
        index.row() >= m_rows.size() || index.column() < 0 || role < FirstRole || role > LastRole)
        return QVariant();
    return roleValue(m_rows.at(index.row()), role);
}

QHash<int, QByteArray> RemoteRecordingsModel::roleNames() const
{
    return roleNameTable();
}

// Built once on first use; roleNames and recordingMap share it, so keys match on both paths, e.g.
// 267 gives "position".
const QHash<int, QByteArray> &RemoteRecordingsModel::roleNameTable()
{
    static const QHash<int, QByteArray> names{
        {NameRole, "name"},
        {TitleRole, "title"},
        {SeasonEpisodeRole, "seasonEpisode"},
        {ChannelRole, "channel"},
        {AtscVersionRole, "atscVersion"},
        {DescriptionRole, "description"},
        {RecordedAtRole, "recordedAt"},
        {DurationRole, "duration"},
        {PlayIdRole, "playId"},
        {EntryIdRole, "entryId"},
        {PositionRole, "position"},
        {ThumbNameRole, "thumbName"},
        {PosterUrlRole, "posterUrl"},
        {DriveBasenameRole, "driveBasename"},
        {NumBytesRole, "numBytes"},
    };
    return names;
}

QVariantMap RemoteRecordingsModel::recordingMap(const RemoteRecording &recording)
{
    const QHash<int, QByteArray> &names = roleNameTable();
    QVariantMap map;
    // One entry per role in the range, so every map has all 15 keys, with null values where
    // roleValue gives none.
    for (int role = FirstRole; role <= LastRole; ++role)
        map.insert(QString::fromLatin1(names.value(role)), roleValue(recording, role));
    return map;
}

QVariantMap RemoteRecordingsModel::recordingAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return QVariantMap();
    return recordingMap(m_rows.at(row));
}

QVariantMap RemoteRecordingsModel::recordingForPlayId(uint playId) const
{
    // Linear scan; if two rows share a playId, the first one wins.
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).playId == playId)
            return recordingAt(row);
    }
    return QVariantMap();
}

void RemoteRecordingsModel::updatePosition(uint playId, int pos)
{
    // Only the first row with this playId is changed; an unknown playId or an unchanged position
    // emits nothing.
    for (int row = 0; row < m_rows.size(); ++row) {
        RemoteRecording &r = m_rows[row];
        if (r.playId != playId)
            continue;
        if (r.position == pos)
            return;
        r.position = pos;
        const QModelIndex i = index(row, 0);
        // The signal names only PositionRole, so views refresh just that value of the row.
        emit dataChanged(i, i, {PositionRole});
        return;
    }
}
