#pragma once
// The X server tests' side of the second program: waiting with our own event
// loop running, and the peer started, steered and read. Every wait is on a
// condition; its bound only ends a run that is stuck.
#include "ex_support.h"
#include "support/x11_sync.h"

#include <QPoint>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <optional>

namespace x11peer {

constexpr int kStuckMs = 60000;

// Pumps our event loop until the condition holds (the X server, or the peer,
// may be asking us for data meanwhile); answers the condition.
template <class F>
bool PumpUntil(F done, int ms = kStuckMs)
{
    return QTest::qWaitFor(done, ms);
}

// Shown, and every event of the showing handled: the window is where it was put.
inline bool WaitExposed(QWidget& w)
{
    return PumpUntil([&] { return w.windowHandle() && w.windowHandle()->isExposed(); }) &&
           x11test::HandleServerEvents();
}

inline QString Num(int v) { return QString::number(v); }

inline Bytes Inserted(Bytes data, int at, const Bytes& block)
{
    data.insert(data.begin() + at, block.begin(), block.end());
    return data;
}

// The second program: started, steered and read through its stdin and stdout.
class Peer {
public:
    bool Start(int x, int y)
    {
        p.start(QStringLiteral(QV750_X11_PEER), {Num(x), Num(y)});
        return p.waitForStarted(kStuckMs) && Read() == "ready";
    }
    QByteArray Ask(const QByteArray& line)
    {
        Post(line);
        return Read();
    }
    // Asks without waiting; Reply() gives the answer once it is there.
    void Post(const QByteArray& line) { p.write(line + '\n'); }
    std::optional<QByteArray> Reply()
    {
        if (!p.canReadLine())
            return std::nullopt;
        return p.readLine().trimmed();
    }
    QPoint Pos(int n)
    {
        const QList<QByteArray> w = Ask("pos " + QByteArray::number(n)).split(' ');
        return w.size() == 3 ? QPoint(w[1].toInt(), w[2].toInt()) : QPoint(-1, -1);
    }
    Bytes Data()
    {
        const QByteArray hex = Ask("dump").mid(5);
        const QByteArray b = QByteArray::fromHex(hex);
        return Bytes(b.begin(), b.end());
    }
    // Asks the peer to end and waits, serving the X server meanwhile.
    bool Quit()
    {
        p.write("quit\n");
        return PumpUntil([&] { return p.state() == QProcess::NotRunning; });
    }
    ~Peer()
    {
        if (p.state() != QProcess::NotRunning) {
            p.write("quit\n");
            if (!p.waitForFinished(kStuckMs))
                p.kill();
            p.waitForFinished(kStuckMs);
        }
    }

private:
    // Our own loop keeps running, as the peer may be asking us for drag data.
    QByteArray Read()
    {
        PumpUntil([&] { return p.canReadLine(); });
        return p.canReadLine() ? p.readLine().trimmed() : QByteArray("<no answer>");
    }
    QProcess p;
};

} // namespace x11peer
