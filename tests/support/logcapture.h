// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QStringList>

// What the code under test logs, kept for the test to look at. Every thread may log (the thread
// pool's workers, libvlc's threads): the capture takes messages from all of them.
namespace logcapture {

enum class Forward { Yes, No };

// Puts the capture in front of the message handler installed so far, which with Forward::Yes
// still gets every message, so that the test's own output shows them.
void install(Forward forward = Forward::Yes);

// The messages logged since the last call, oldest first; forgets them.
QStringList take();

} // namespace logcapture
