#pragma once
// The control owns the clipboard already while Qt tells of its copy, and a
// host that copies again from that notification owns the newer copy; a slot
// that throws there keeps the copy owned as long as the clipboard holds it.
// Shared by the offscreen clipboard tests and those against a real X server.
#include "hexeditor/ex/wqhexeditorex.h"
#include "platform/streams.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QList>
#include <functional>
#include <stdexcept>
#include <gtest/gtest.h>

inline void LoadDigitsAndSelect2To4(TWQHexEditorEx& ed)
{
    ed.resize(600, 400);
    platform::TMemoryStream s;
    s.Write("0123456789", 10);
    s.SetPosition(0);
    ed.LoadFromStream(s);
    ed.SetSelStart(2);
    ed.SetSelEnd(4);
}

// ReadOut reads the clipboard's text the way another program would.
inline void ExpectOwnedDuringTheChangeNotification(const std::function<QString()>& ReadOut)
{
    TWQHexEditorEx ed;
    LoadDigitsAndSelect2To4(ed);

    QClipboard* cb = QGuiApplication::clipboard();
    QList<bool> owned;
    QStringList text;
    const QMetaObject::Connection slot = QObject::connect(cb, &QClipboard::dataChanged, [&] {
        owned << ed.OwnsClipBoard();
        text << cb->text();
        if (owned.size() == 1) {
            ed.SetSelStart(6);
            ed.SetSelEnd(7);
            ed.CBCopy();
        }
    });
    const bool copied = ed.CBCopy();
    QObject::disconnect(slot);

    EXPECT_TRUE(copied);
    EXPECT_EQ(owned, (QList<bool>{true, true}));
    EXPECT_EQ(text, (QStringList{QStringLiteral("234"), QStringLiteral("67")}));
    EXPECT_TRUE(ed.OwnsClipBoard()) << "the clipboard holds the newer copy";
    EXPECT_EQ(ReadOut(), QStringLiteral("67"));
    ed.ReleaseClipboard(false);
    EXPECT_TRUE(ReadOut().isEmpty()) << "release empties what the control owns";
}

struct SlotFailure : std::runtime_error {
    SlotFailure() : std::runtime_error("slot failed") {}
};

// Copies from a control while a change slot runs Slot (given the clipboard and
// the number of the notification, from 1) and then throws; answers what the
// copy raised.
inline bool CopyThrowsFromTheSlot(TWQHexEditorEx& ed, const std::function<void(QClipboard&, int)>& Slot)
{
    QClipboard* cb = QGuiApplication::clipboard();
    int calls = 0;
    const QMetaObject::Connection slot = QObject::connect(cb, &QClipboard::dataChanged, [&] {
        Slot(*cb, ++calls);
        throw SlotFailure();
    });
    bool thrown = false;
    try {
        ed.CBCopy();
    } catch (const SlotFailure&) {
        thrown = true;
    }
    QObject::disconnect(slot);
    return thrown;
}

inline void ExpectOwnedAfterAThrowingChangeSlot(const std::function<QString()>& ReadOut)
{
    const auto nothing = [](QClipboard&, int) {};
    {
        TWQHexEditorEx ed;
        LoadDigitsAndSelect2To4(ed);
        EXPECT_TRUE(CopyThrowsFromTheSlot(ed, nothing)) << "the slot's exception passes on";
        EXPECT_TRUE(ed.OwnsClipBoard());
        EXPECT_EQ(ReadOut(), QStringLiteral("234"));
        ed.ReleaseClipboard(false);
        EXPECT_TRUE(ReadOut().isEmpty()) << "release empties the copy the slot threw on";
    }
    {
        TWQHexEditorEx ed;
        LoadDigitsAndSelect2To4(ed);
        EXPECT_TRUE(CopyThrowsFromTheSlot(ed, nothing));
        EXPECT_EQ(ReadOut(), QStringLiteral("234"));
    }
    EXPECT_TRUE(ReadOut().isEmpty()) << "the destructor empties it too";
    {
        // The slot copies again before it throws: the newer copy stays owned.
        TWQHexEditorEx ed;
        LoadDigitsAndSelect2To4(ed);
        EXPECT_TRUE(CopyThrowsFromTheSlot(ed, [&](QClipboard&, int call) {
            if (call == 1) {
                ed.SetSelStart(6);
                ed.SetSelEnd(7);
                ed.CBCopy();
            }
        }));
        EXPECT_TRUE(ed.OwnsClipBoard());
        EXPECT_EQ(ReadOut(), QStringLiteral("67"));
        ed.ReleaseClipboard(false);
        EXPECT_TRUE(ReadOut().isEmpty());
    }
    {
        // The slot puts other data there before it throws: not ours to release.
        TWQHexEditorEx ed;
        LoadDigitsAndSelect2To4(ed);
        EXPECT_TRUE(CopyThrowsFromTheSlot(ed, [](QClipboard& cb, int call) {
            if (call == 1)
                cb.setText(QStringLiteral("other"));
        }));
        EXPECT_FALSE(ed.OwnsClipBoard());
        EXPECT_EQ(ReadOut(), QStringLiteral("other"));
        ed.ReleaseClipboard(false);
        EXPECT_EQ(ReadOut(), QStringLiteral("other")) << "release leaves what is not the control's";
    }
}
