#pragma once
// The mouse tests' fixture: a shown control inside a larger window, with
// presses, drags and releases both straight to the handlers and through the
// window system.
#include "caret_editor.h"
#include "support/fakes.h"
#include "window_input.h"

#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace carettest {

// Records every cell the grid asks about.
class TRecordingEditor : public TTestEditor {
public:
    std::vector<TGridCoord> asked;
    bool SelectCell(int ACol, int ARow) override
    {
        asked.push_back(GridCoord(ACol, ARow));
        return TTestEditor::SelectCell(ACol, ARow);
    }
};

class CaretMouse : public ::testing::Test {
protected:
    // The control sits in a larger window, so that a point beside or below
    // it is still a point of its window.
    void Show(int dataSize, int width = 760, int height = 400)
    {
        ed.setParent(&host);
        ed.setGeometry(0, 0, width, height);
        host.resize(width + 400, height + 400);
        host.show();
        Pump();
        LoadBytes(ed, dataSize);
        Pump();
    }

    // The main window's settings of the view.
    void ProgramLook(int fontPixels = 15)
    {
        QFont font(QStringLiteral("Courier New"));
        font.setPixelSize(fontPixels);
        ed.SetEditorFont(font);
        ed.SetShowRuler(true);
        ed.SetOffsetFormat(QStringLiteral("-!10:0x|"));
    }

    // The corrected cell of a point, as a press would use it.
    TGridCoord Corrected(QPoint p)
    {
        int x = p.x(), y = p.y();
        return ed.CheckMouseCoord(x, y);
    }

    void Press(QPoint p, TShiftState shift = ssLeft) { ed.MouseDown(mbLeft, shift, p.x(), p.y()); }
    void Drag(QPoint p) { ed.MouseMove(ssLeft, p.x(), p.y()); }
    void Release(QPoint p) { ed.MouseUp(mbLeft, 0, p.x(), p.y()); }

    // The left button is down from the press to the release.
    void LeftDown() { keys.held.insert(VK_LBUTTON); }
    void LeftUp() { keys.held.erase(VK_LBUTTON); }

    QPoint Hex(int pos, double fraction = 0.25)
    {
        const TGridCoord c = ed.GetCursorAtPos(pos, false);
        return CellPoint(ed, c.X, c.Y, fraction);
    }

    // Real input on the viewport's points, through the window system.
    void QtPress(QPoint p) { windowinput::Press(ed.viewport(), p); }
    void QtDrag(QPoint p) { windowinput::Move(ed.viewport(), p); }
    void QtRelease(QPoint p) { windowinput::Release(ed.viewport(), p); }

    // Lets the grid's own timer tick until the condition holds; the generous
    // deadline only bounds a failing run on a loaded machine.
    bool TicksUntil(const std::function<bool()>& done) { return QTest::qWaitFor(done, 10000); }

    testsupport::ScopedPlatformFakes fakes;
    ScopedKeys keys;
    QWidget host;
    TRecordingEditor ed;
};

} // namespace carettest
