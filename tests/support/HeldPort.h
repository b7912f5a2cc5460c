// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>
#include <QTcpSocket>

namespace kestrin::test {

// The port of a stopped stand-in, still bound but not listening: a connect is
// refused as it would be, yet no test running beside this one can be given the
// port for a listener of its own and take the retries meant for this test.
// The system never hands out a bound port for an ephemeral listener.
class HeldPort {
public:
    void hold(quint16 port) { socket.bind(QHostAddress::LocalHost, port, QAbstractSocket::ReuseAddressHint); }
    void release() { socket.abort(); }

private:
    QTcpSocket socket;
};

} // namespace kestrin::test
