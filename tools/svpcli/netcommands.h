// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// svpcli's commands for a box's recordings, through the player's own network library: the list
// as the recordings model parses it, and a download into a library folder.
#pragma once

#include <QStringList>

class QTextStream;

namespace svpcli {

// svpcli list HOST [--port N]
int runList(const QStringList &arguments, QTextStream &out, QTextStream &err);

// svpcli download HOST BASENAME --library DIR [--port N]
int runDownload(const QStringList &arguments, QTextStream &out, QTextStream &err);

// The columns of `list`, in the recordings model's role order.
QStringList listColumns();

} // namespace svpcli
