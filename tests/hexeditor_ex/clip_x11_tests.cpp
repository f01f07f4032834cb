// Against a real X server (run under xvfb-run with the xcb platform): what we
// put on the clipboard is read by xclip, and what xclip offers comes back to
// us as bytes. The server ignores a copy stamped earlier than the last
// owner's; Qt stamps ours with the time of the last event it handled, so
// every test and every take by xclip first handles the server's news.
#include "clip_owner_check.h"
#include "hexeditor/ex/wqhclipboard.h"
#include "hexeditor/ex/wqhdataobject.h"
#include "hexeditor/ex/wqhexeditorex.h"
#include "hexeditor/ex/wqhformatseldialog.h"
#include "platform/streams.h"
#include "support/x11_sync.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs xclip to its end while our event loop keeps serving the selection it
// asks for. The bound only ends a stuck run.
QByteArray RunXclip(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(QStringLiteral("xclip"), args);
    if (!p.waitForStarted(30000))
        return "<no xclip>";
    if (!input.isNull()) {
        p.write(input);
        p.closeWriteChannel();
    }
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 60000))
        return "<xclip still running>";
    return p.readAllStandardOutput();
}

QString XclipText()
{
    return QString::fromUtf8(RunXclip({"-o", "-selection", "clipboard"}));
}

// xclip takes the clipboard with Text; true once its child owns it and we
// have handled the news (xclip -i forks a child that keeps the selection).
bool XclipTakes(const QByteArray& Text)
{
    const std::uint32_t before = x11test::ClipboardOwner();
    RunXclip({"-i", "-selection", "clipboard"}, Text);
    const auto taken = [&] {
        const std::uint32_t now = x11test::ClipboardOwner();
        return now != 0 && now != before;
    };
    return QTest::qWaitFor(taken, 60000) && x11test::HandleServerEvents();
}

class X11Clipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the xcb platform (run under xvfb-run)";
        if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
            GTEST_SKIP() << "xclip is not installed";
        ASSERT_TRUE(x11test::HandleServerEvents()) << "the news of the last owner";
    }
};

} // namespace

TEST_F(X11Clipboard, OurCopyIsReadByXclip)
{
    const QByteArray bytes("A\xe9\x00" "B", 4);
    WQHSetHexClipboardData(bytes.constData(), 4, QStringLiteral("image.bin"), false, false);
    QCoreApplication::processEvents();

    const QByteArray targets = RunXclip({"-o", "-selection", "clipboard", "-t", "TARGETS"});
    EXPECT_TRUE(targets.contains("text/plain")) << targets.constData();
    EXPECT_TRUE(targets.contains("application/octet-stream")) << targets.constData();
    // The text stops at the first zero byte; é arrives as UTF-8.
    EXPECT_EQ(RunXclip({"-o", "-selection", "clipboard"}), QByteArray("A\xc3\xa9"));
    EXPECT_EQ(RunXclip({"-o", "-selection", "clipboard", "-t", "application/octet-stream"}), bytes);
}

TEST_F(X11Clipboard, XclipTextComesBackAsBytes)
{
    ASSERT_TRUE(XclipTakes("h\xc3\xa9llo"));
    IDataObjectPtr obj;
    ASSERT_EQ(OleGetClipboard(obj), S_OK);
    ASSERT_TRUE(obj);
    EXPECT_EQ(OleIsCurrentClipboard(obj), S_FALSE);
    STGMEDIUM medium;
    ASSERT_EQ(obj->GetData(MakeFormatEtc(CF_TEXT), medium), S_OK);
    EXPECT_EQ(medium.hGlobal->Bytes(), QByteArray("h\xe9llo", 6));
}

TEST_F(X11Clipboard, ControlsCtrlCIsReadByXclip)
{
    TWQHexEditorEx ed;
    ed.resize(600, 400);
    platform::TMemoryStream s;
    s.Write("xyzHELLOxyz", 11);
    s.SetPosition(0);
    ed.LoadFromStream(s);
    ed.SetSelStart(3);
    ed.SetSelEnd(7);
    std::uint16_t key = 'C';
    ed.KeyDown(key, ssCtrl);
    ASSERT_TRUE(ed.OwnsClipBoard());
    const QByteArray targets = RunXclip({"-o", "-selection", "clipboard", "-t", "TARGETS"});
    EXPECT_TRUE(targets.contains("application/x-qt-windows-mime;value=\"TWQHexeditorEx Clipboard Format\""))
        << targets.constData();
    EXPECT_EQ(RunXclip({"-o", "-selection", "clipboard"}), QByteArray("HELLO"));

    // Another program takes the clipboard: the control no longer owns it.
    ASSERT_TRUE(XclipTakes("other"));
    EXPECT_FALSE(ed.OwnsClipBoard());
    ed.ReleaseClipboard(false);
    EXPECT_EQ(XclipText(), QStringLiteral("other")) << "release leaves the other program's data";
}

TEST_F(X11Clipboard, ControlOwnsItsCopyAlreadyDuringTheChangeNotification)
{
    // A copy made with a key press carries that press's time, later than the
    // last owner's; here the news of the last owner, handled in SetUp, stands in for it.
    ExpectOwnedDuringTheChangeNotification(XclipText);
}

TEST_F(X11Clipboard, ControlKeepsItsCopyWhenAChangeSlotThrows)
{
    ExpectOwnedAfterAThrowingChangeSlot(XclipText);
}

TEST_F(X11Clipboard, XclipTextPastesAtTheCaretThroughCtrlV)
{
    TWQHexEditorEx ed;
    ed.resize(600, 400);
    ed.show();
    platform::TMemoryStream s;
    s.Write("0123456789", 10);
    s.SetPosition(0);
    ed.LoadFromStream(s);
    const TGridCoord at = ed.GetCursorAtPos(4, false);
    ed.MoveColRow(at.X, at.Y, true, true);
    ASSERT_EQ(ed.SelCount(), 0);

    ASSERT_TRUE(XclipTakes("h\xc3\xa9llo"));
    ASSERT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("h\xc3\xa9llo"));

    // Several text formats are offered: the format dialog asks; pick "Text".
    QStringList listed;
    SetFormatSelDialogRunner([&](QDialog& d) {
        auto& f = static_cast<TFormatSelDialog&>(d);
        for (int i = 0; i < f.LlbxFormats->count(); ++i)
            listed << f.LlbxFormats->item(i)->text();
        f.SelectFormat(CF_TEXT);
        return int(QDialog::Accepted);
    });
    struct RunnerReset {
        ~RunnerReset() { SetFormatSelDialogRunner({}); }
    } runnerReset;

    // The key press goes the way a real one does: Qt's key event, its
    // translation and the control's shortcut table.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QApplication::sendEvent(&ed, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QApplication::sendEvent(&ed, &release);

    QByteArray data(ed.DataSize(), '\0');
    ed.ReadBuffer(data.data(), 0, ed.DataSize());
    EXPECT_TRUE(listed.contains(QStringLiteral("Text"))) << listed.join(u',').toStdString();
    // The text arrives in the 8-bit code page: é is one byte.
    EXPECT_EQ(data, QByteArray("0123h\xe9llo456789"));
    EXPECT_FALSE(ed.OwnsClipBoard()) << "a paste does not take the clipboard";
    EXPECT_TRUE(ed.CanUndo());
}
