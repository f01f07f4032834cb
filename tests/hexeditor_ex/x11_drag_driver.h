#pragma once
// One drag by the pointer, driven by xdotool a step at a time: a step starts
// once the programs involved have taken the last one in (the drag runs, the
// mark stands on the cell, the drop is done), so the outcome never depends
// on how fast they run. Steps advance from a timer, because the drag loop
// that a press in this program starts is an event loop nested in our waits.
#include "x11_peer_client.h"
#include "x11_peer_editor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace x11peer {

using Condition = std::function<bool()>;

// A control taking part in a drag, in this program or in the peer. Each call
// gives a fresh condition; the peer is asked without blocking.
struct Party {
    std::function<Condition(bool)> Dragging;  // a drag started here runs (true) or none does
    std::function<Condition(int)> MarkAt;     // the drag mark stands before byte n (-1: no mark)
};

inline Party Here(TPeerTestEditor& ed)
{
    return {[&ed](bool on) -> Condition { return [&ed, on] { return ed.Dragging() == on; }; },
            [&ed](int pos) -> Condition {
                // What we answered the source about that mark has reached the server.
                return [&ed, pos] { return ed.DropPosition() == pos && x11test::Sync(); };
            }};
}

// True once the peer answers Expected; asks again after any other answer.
inline Condition PeerAnswers(Peer& peer, const QByteArray& question, const QByteArray& expected)
{
    auto asked = std::make_shared<bool>(false);
    return [&peer, question, expected, asked] {
        if (!*asked) {
            peer.Post(question);
            *asked = true;
            return false;
        }
        const std::optional<QByteArray> answer = peer.Reply();
        if (!answer)
            return false;
        *asked = false;
        return *answer == expected;
    };
}

inline Party There(Peer& peer)
{
    return {[&peer](bool on) { return PeerAnswers(peer, "dragging", on ? "dragging 1" : "dragging 0"); },
            [&peer](int pos) { return PeerAnswers(peer, "droppos", "droppos " + QByteArray::number(pos)); }};
}

struct DragEnd {
    Party party;
    QPoint point;  // on the screen
    int pos;       // the byte that point stands before
};

class TDragDriver {
public:
    static constexpr int kStepStuckMs = 20000;
    struct Step {
        QString name;
        QStringList xdotool;
        std::vector<Condition> until;  // met one after the other
        // Run again while the conditions wait, in case the last move never
        // reached the target (a source may hold a move back until the target
        // has answered the one before).
        QStringList again;
    };

    TDragDriver(std::vector<Step> steps, QStringList cleanup)
        : steps_(std::move(steps)), cleanup_(std::move(cleanup))
    {
    }

    ::testing::AssertionResult Run()
    {
        sinceStep_.start();
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { Tick(); });
        timer.start();
        Start(steps_[0].xdotool);
        PumpUntil([this] { return finished_; }, 8 * kStepStuckMs);
        timer.stop();
        if (finished_ && failure_.isEmpty())
            return ::testing::AssertionSuccess();
        if (!finished_)
            Fail(QStringLiteral("no end"));
        PumpUntil([this] { return tool_->state() == QProcess::NotRunning; });
        return ::testing::AssertionFailure() << failure_.toStdString();
    }

private:
    void Start(const QStringList& args)
    {
        tool_ = std::make_unique<QProcess>();
        tool_->start(QStringLiteral("xdotool"), args);
        sinceStart_.start();
    }
    // Lets go of the button and the keys at once: a drag loop that runs
    // around our wait ends only then.
    void Fail(const QString& why)
    {
        failure_ = steps_[step_].name + QStringLiteral(": ") + why;
        finished_ = true;
        Start(cleanup_);
    }
    void Tick()
    {
        if (ticking_ || finished_)
            return;
        ticking_ = true;
        Advance();
        ticking_ = false;
    }
    void Advance()
    {
        if (sinceStep_.elapsed() > kStepStuckMs)
            return Fail(QStringLiteral("stuck"));
        if (tool_->state() != QProcess::NotRunning)
            return;
        if (tool_->exitStatus() != QProcess::NormalExit || tool_->exitCode() != 0)
            return Fail(QStringLiteral("xdotool failed: ") + QString::fromLocal8Bit(tool_->readAllStandardError()));
        Step& s = steps_[step_];
        while (met_ < s.until.size() && s.until[met_]())
            ++met_;
        if (met_ < s.until.size()) {
            if (!s.again.isEmpty() && sinceStart_.elapsed() > 300)
                Start(s.again);
            return;
        }
        if (++step_ == steps_.size()) {
            finished_ = true;
            return;
        }
        met_ = 0;
        sinceStep_.start();
        Start(steps_[step_].xdotool);
    }

    std::vector<Step> steps_;
    QStringList cleanup_;
    std::unique_ptr<QProcess> tool_;
    QElapsedTimer sinceStep_;
    QElapsedTimer sinceStart_;
    std::size_t step_ = 0;
    std::size_t met_ = 0;
    bool ticking_ = false;
    bool finished_ = false;
    QString failure_;
};

// Presses on From, moves past the drag threshold and on to To with the keys
// held, then (after Escape, when asked) releases there.
inline ::testing::AssertionResult Drag(const DragEnd& from, const DragEnd& to, const QStringList& keys = {},
                                       bool escape = false)
{
    const auto move = [](QPoint p) { return QStringList{"mousemove", Num(p.x()), Num(p.y())}; };
    const QPoint f = from.point;
    const QPoint t = to.point;
    QStringList press = move(f);
    for (const QString& k : keys)
        press << "keydown" << k;
    press << "mousedown" << "1" << move(f + QPoint(QApplication::startDragDistance() + 2, 0));
    // Straight onto the target: a target that lags behind takes only the last
    // of its queued positions, also one meant for a window it has not yet
    // heard the drag enter, so a way over other controls could lose the drag.
    // Moved there again from a pixel inside the same cell while the mark waits.
    const QStringList reach = move(t - QPoint(1, 0)) + move(t);
    QStringList release{"mouseup", "1"};
    for (const QString& k : keys)
        release << "keyup" << k;

    std::vector<TDragDriver::Step> steps{
        {QStringLiteral("press"), press, {from.party.Dragging(true)}, {}},
        {QStringLiteral("reach"), reach, {to.party.MarkAt(to.pos)}, reach},
    };
    if (escape)
        steps.push_back({QStringLiteral("escape"), {"key", "Escape"}, {from.party.Dragging(false)}, {}});
    steps.push_back({QStringLiteral("release"), release, {from.party.Dragging(false), to.party.MarkAt(-1)}, {}});
    return TDragDriver(std::move(steps), release).Run();
}

} // namespace x11peer
