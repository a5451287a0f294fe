// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "chunkwriter.h"

#include <QFile>

#include <algorithm>

ChunkWriter::ChunkWriter(QFile *file)
    : m_file(file)
{
    // The thread starts in the body, once every member exists.
    m_thread = std::thread([this] { run(); });
}

ChunkWriter::~ChunkWriter()
{
    stop(true);
}

bool ChunkWriter::append(QByteArray chunk, QByteArray *spare)
{
    std::unique_lock lock(m_mutex);
    // Waits until the slot is empty and no write is running, or until a write has failed.
    m_changed.wait(lock, [this] { return (!m_hasNext && !m_writing) || m_failed; });
    if (m_failed || m_closing)
        return false;
    if (spare)
        *spare = std::move(m_written);
    // The old storage is released even when the caller wants no spare.
    m_written = QByteArray();
    m_next = std::move(chunk);
    m_hasNext = true;
    m_changed.notify_all();
    return true;
}

bool ChunkWriter::finish(QByteArray *spare)
{
    // stop(false) keeps a chunk already handed over, and run writes it before the thread ends.
    stop(false);
    std::lock_guard lock(m_mutex);
    if (spare)
        *spare = std::move(m_written);
    return !m_failed;
}

bool ChunkWriter::failed() const
{
    std::lock_guard lock(m_mutex);
    return m_failed;
}

QString ChunkWriter::errorString() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

void ChunkWriter::stop(bool drop)
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        if (drop) {
            m_next = QByteArray();
            m_hasNext = false;
        }
        m_changed.notify_all();
    }
    // After finish has joined, the destructor's stop finds the thread no longer joinable and
    // returns.
    if (m_thread.joinable())
        m_thread.join();
}

void ChunkWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_hasNext || m_closing; });
        // With a chunk pending, closing waits for it to be written; the loop ends only when
        // nothing is left.
        if (!m_hasNext)
            return;
        QByteArray chunk = std::move(m_next);
        m_next = QByteArray();
        m_hasNext = false;
        m_writing = true;
        // The lock is released during the write so failed() and errorString() don't wait on the
        // disk; append still waits on m_writing.
        lock.unlock();
        // A short write goes on with the rest, so that a failure ends in the write that
        // reports why.
        bool written = true;
        for (qint64 at = 0; written && at < chunk.size();) {
            const qint64 n = m_file->write(chunk.constData() + at,
                                           std::min<qint64>(WriteSliceBytes, chunk.size() - at));
            // A write of 0 bytes counts as a failure too, so the loop cannot spin.
            written = n > 0;
            at += std::max<qint64>(n, 0);
        }
        const QString error = written ? QString() : m_file->errorString();
        lock.lock();
        m_writing = false;
        // The written buffer is kept so the next append or finish can hand its storage back.
        m_written = std::move(chunk);
        m_changed.notify_all();
        if (!written) {
            m_failed = true;
            m_error = error;
            // The thread ends on the first failure; the notify above wakes any append waiting on
            // m_failed.
            return;
        }
    }
}
