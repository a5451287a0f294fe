/* SPDX-FileCopyrightText: 2026 The Norvale player developers
 * SPDX-License-Identifier: MIT */

/* Preloaded into every process of the asan test run (LD_PRELOAD in the asan test preset): a
 * dlclose that leaves the module loaded. libvlc unloads its plugins when its last instance is
 * released; memory that a plugin or one of its libraries still held through its own static data
 * then lost its only reference, and LeakSanitizer reported it at exit with frames that no longer
 * belong to any module. With the modules kept, that static data stays mapped and is searched
 * for references like any other, so such memory is not a leak, and every leak that is reported
 * has a stack that names its modules. Nothing else changes: the module's memory stays in the
 * process until it exits, as it would in a program that never unloads. */
int dlclose(void *handle);

int dlclose(void *handle)
{
    (void)handle;
    return 0;
}
