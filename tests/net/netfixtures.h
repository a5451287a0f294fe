// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// What the network library's tests share: a box storage of recordings made by mkrecording, the
// stand-in box serving it on loopback, and reading what the box received.
#pragma once

#include "boxsimprocess.h"

#include <recordingmaker.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace netfixtures {

// The box's address on loopback; nothing here leaves the machine.
inline const QString kBoxAddress = QStringLiteral("127.0.0.4");

// Writes one recording folder as a box stores it (media files named video1, audio<N>, without
// an extension). Returns an error text, or an empty text.
QString makeBoxRecording(mkrec::RecordingOptions options);

// Writes a recording folder at `options.folder` with the metadata of `options` and made-up
// media bytes (a video1 of `videoBytes`, `audioTracks` audio files with their flow rows, a
// poster when `options.poster`): for lists and downloads, which never decode.
QString makeFakeRecording(const mkrec::RecordingOptions &options, qint64 videoBytes,
                          int audioTracks);

// Starts boxsim serving `storage` on kBoxAddress (SVP, HTTP and no discovery or keys), its
// journal appended to `journal`. Null, with a warning, when it does not come up.
std::unique_ptr<BoxSimProcess> startBox(const QString &storage, const QString &journal,
                                        const QStringList &extra = {});

// The journal's SVP entries as "API arg0 arg1" (and the payload's "path" for FILE_DOWNLOAD);
// HTTP entries are left out.
QStringList svpRequests(const QList<BoxSimProcess::JournalEntry> &journal);

// The whole content of a file; empty when it cannot be read.
QByteArray readFile(const QString &path);

} // namespace netfixtures
