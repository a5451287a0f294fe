// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// Child processes of a test (the stand-in box, an X server, a program under test): started so
// that they end with the test process. A test that crashes, is aborted by its watchdog or killed
// by CTest's timeout would otherwise leave them running on the machine, holding ports and files.
#pragma once

class QProcess;

namespace testsupport {

// Call before `process` is started: the child is killed (SIGKILL) when the thread that starts
// it ends, which for a test is the test process ending, however it ends. Start such children
// from a thread that outlives them (tests start them from their main thread). Linux only;
// elsewhere nothing changes.
void endWithTest(QProcess *process);

} // namespace testsupport
