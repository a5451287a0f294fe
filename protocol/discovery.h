// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// One discovery sweep: DISCOVER broadcasts to port 31064, then the answers of the boxes.
#pragma once

#include "imgr.h"

#include <QAtomicInt>
#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QNetworkDatagram>
#include <QString>

// Boxes listen for DISCOVER here; clients bind it too and hear the answers on it.
constexpr quint16 SVP_DISCOVERY_PORT = 31064;
// How long a sweep listens for answers.
constexpr int SVP_DISCOVERY_TIMEOUT_MS = 8000;
// The most boxes one sweep keeps. A network has a handful; the cap only bounds what a flood of
// made-up answers can make a sweep hold. Once it is reached, answers from further ids are
// dropped, while a box already kept still replaces its entry.
constexpr int SVP_DISCOVERY_MAX_BOXES = 1024;

// The address a DISCOVER for this interface entry goes to: its broadcast address, or else the
// one its netmask gives. Null when the entry has neither a broadcast address nor a netmask.
QHostAddress discoveryBroadcastFor(const QNetworkAddressEntry &entry);

// Where the player's sweep sends its DISCOVERs: a label for the log, the source address
// announced in the message, and the address the message goes to.
struct DiscoveryTarget
{
    QString label;
    QString source;
    QHostAddress broadcast;
};

// With `target` 255.255.255.255: one target per IPv4 network of every interface that is up,
// running and not loopback. Otherwise `target` alone, labelled "(explicit)", with the source
// address of the default route.
QList<DiscoveryTarget> discoveryTargets(const QHostAddress &target);

// Whether a parsed message is kept as a box's answer: its type is 2 (or the older 0), and its
// `ip` field is a literal IPv4 address in plain dotted form. A name or anything else there would
// send the client to a host the box chose, so such answers are dropped.
bool isUsableDiscoveryAnswer(const imgr::ImgrMsg &msg);

// Where the answer loop reads datagrams: the sweep's socket, or a stand-in in tests.
class DiscoveryDatagramSource
{
public:
    virtual ~DiscoveryDatagramSource() = default;
    // Blocks up to `ms` milliseconds or until a datagram is there.
    virtual void waitForDatagrams(int ms) = 0;
    // False once nothing can arrive any more (a closed socket).
    virtual bool isValid() const = 0;
    virtual bool hasPendingDatagrams() = 0;
    virtual QNetworkDatagram receiveDatagram() = 0;
};

// The answer loop of a sweep: listens for `timeoutMs`, waiting in slices of at most 250 ms,
// until the deadline passes, `*cancelFlag` (may be null) is set or the source becomes invalid.
// Deadline and flag are also checked between datagrams, so a flood cannot hold the loop. Keeps
// the last usable answer per box id, up to SVP_DISCOVERY_MAX_BOXES ids. With `verbose` it logs
// every datagram, as the player's sweep does.
QList<imgr::ImgrMsg> collectDiscoveryAnswers(DiscoveryDatagramSource &source, int timeoutMs,
                                             QAtomicInt *cancelFlag, bool verbose);

// The player's sweep. With `target` 255.255.255.255 it broadcasts on every IPv4 network of every
// interface that is up, running and not loopback; otherwise it sends to `target` only. Listens
// for `timeoutMs`, or until `*cancelFlag` is set, and returns one answer per box id.
QList<imgr::ImgrMsg> svpDiscover(const QByteArray &clientId, const QByteArray &clientName,
                                 int timeoutMs, QAtomicInt *cancelFlag, const QHostAddress &target);

// The player's sweep to the given targets. A send that fails for one target (an unreachable
// network) does not cut the sweep short for the others.
QList<imgr::ImgrMsg> svpDiscoverTargets(const QByteArray &clientId, const QByteArray &clientName,
                                        int timeoutMs, QAtomicInt *cancelFlag,
                                        const QList<DiscoveryTarget> &targets);

// The remote-control program's sweep: one DISCOVER, sent to `target` and to the broadcast
// address of every interface that is up; quiet (no log lines).
QList<imgr::ImgrMsg> svpDiscoverRemote(const QByteArray &clientId, const QByteArray &clientName,
                                       int timeoutMs, QAtomicInt *cancelFlag,
                                       const QHostAddress &target);
