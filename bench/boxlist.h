// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// A box's recording list for the benchmarks: `count` recordings with every key the model reads
// and texts of a realistic length, about 530 bytes each, as compact JSON.
#pragma once

#include <QByteArray>

QByteArray makeBoxList(int count);
