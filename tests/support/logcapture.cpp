// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "logcapture.h"

#include <QMutex>
#include <QMutexLocker>

namespace logcapture {
namespace {

// g_mutex guards g_messages: capture and captureOnly run on whichever thread logs, while take runs
// on the test's thread.
QMutex g_mutex;
QStringList g_messages;
QtMessageHandler g_previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        // The lock covers only the append, so a slow earlier handler never holds up other threads
        // that are logging.
        QMutexLocker lock(&g_mutex);
        g_messages << message;
    }
    if (g_previous)
        g_previous(type, context, message);
}

void captureOnly(QtMsgType, const QMessageLogContext &, const QString &message)
{
    QMutexLocker lock(&g_mutex);
    g_messages << message;
}

} // namespace

void install(Forward forward)
{
    if (forward == Forward::Yes)
        g_previous = qInstallMessageHandler(capture);
    else
        qInstallMessageHandler(captureOnly);
}

QStringList take()
{
    QMutexLocker lock(&g_mutex);
    QStringList messages;
    // The swap leaves g_messages empty under the lock, so a message logged meanwhile goes into
    // either this result or the next one.
    messages.swap(g_messages);
    return messages;
}

} // namespace logcapture
