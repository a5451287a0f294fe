// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

class QFile;

// Writes the chunks of one file in order on a thread of its own, so that a download asks for
// and receives the next chunk while the last one goes to disk. One chunk is written at a time
// and the next waits in its caller's hands: append blocks until the chunk before is written and
// hands back that chunk's storage, which the caller fills with the chunk after. Two chunk
// buffers serve a whole download, however large. The first failed or short write stops the
// writing; the caller learns of it from failed(), the next append or finish.
//
// Threads: one thread (the download's worker) calls everything; the writer's own thread only
// writes. The file is the writer's from construction until finish returns or the writer is
// destroyed, whichever comes first.
class ChunkWriter
{
public:
    // A chunk goes to the file in writes of this size. Linux's page cache takes a large write
    // into large folios, which come from elsewhere than the recently freed pages it hands out for
    // small ones; on the virtual machines we measured, where freed memory goes back to the host,
    // 4 MiB writes cost three times the processor time of the same bytes in 32 KiB writes.
    static constexpr qint64 WriteSliceBytes = 32 * 1024;

    // `file` is open for writing and outlives the writer.
    explicit ChunkWriter(QFile *file);
    // Waits for the write under way, drops a chunk not yet begun and stops the thread.
    ~ChunkWriter();

    ChunkWriter(const ChunkWriter &) = delete;
    ChunkWriter &operator=(const ChunkWriter &) = delete;

    // Waits until the chunk before is written, then hands `chunk` to the writer. `spare`, when
    // given, receives the storage of the chunk before (empty for the first) for reuse. False,
    // with nothing handed over, once a write has failed.
    bool append(QByteArray chunk, QByteArray *spare = nullptr);
    // Waits until everything is written and stops the thread; false when a write failed.
    // `spare`, when given, receives the storage of the last chunk.
    bool finish(QByteArray *spare = nullptr);
    // Whether a write has failed so far; does not wait.
    bool failed() const;
    // The file's error text of the failed write; empty while none failed.
    QString errorString() const;

private:
    void run();
    void stop(bool drop);

    QFile *m_file;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QByteArray m_next; // handed over, not yet begun
    bool m_hasNext = false;
    bool m_writing = false;
    QByteArray m_written;   // the storage of the chunk written last
    bool m_closing = false; // nothing more comes
    bool m_failed = false;
    QString m_error;
    std::thread m_thread;
};
