// Bookmarks and properties as text on the extended control.
#include "hexeditor/ex/wqhexeditorex.h"
#include "hexeditor/wqhcolors.h"
#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QStringList>
#include <ostream>

namespace {

// A control with 64 bytes of data and a counter of bookmark notifications.
struct Ex : TWQHexEditorEx {
    // Counts every call of the bookmark-change callback; tests zero it right before the call under
    // test, so only that call's notifications are counted.
    int changes = 0;
    Ex()
    {
        SetDataSize(64);
        SetOnBookmarkChanged([this](QObject*) { ++changes; });
    }
    // Narrows the slot number to the uint8 the control takes; callers here pass slots 0 to 9.
    void Mark(int i, int pos, bool inChar) { SetBookmarkVals(static_cast<std::uint8_t>(i), pos, inChar); }
};

// Builds an expected bookmark to compare with GetBookmark or Bookmarks; in these tests a position
// of -1 is a cleared slot.
TWQHBookmark B(int pos, bool inChar)
{
    TWQHBookmark b;
    b.mPosition = pos;
    b.mInCharField = inChar;
    return b;
}

QString Checksummed(const QString& records)
{
    std::uint32_t sum = 0;
    for (QChar c : records)
        sum += c.unicode();
    // The prefix is the sum of the records' character codes, written as eight zero-padded
    // lowercase hex digits. For the record "02000000000000000400", eighteen '0' (48) plus '2' (50)
    // and '4' (52) give 966, written "000003c6". The doubled record in the repeated-record test
    // gives 1932, written "0000078c".
    return QStringLiteral("%1").arg(sum, 8, 16, QLatin1Char('0')) + records;
}

void ExpectBadFormat(Ex& e, const QString& text)
{
    try {
        e.SetBookMarksAsString(text);
        // Reached only if nothing was thrown; any exception of another type propagates and fails
        // the test.
        ADD_FAILURE() << "no error";
    } catch (const EWQHexEditor& x) {
        EXPECT_EQ(x.Message(), QStringLiteral("Invalid bookmark format"));
    }
}

QStringList Lines(const QString& text)
{
    // Without a final line end, the next line would cut two real characters off the last line, so
    // this is checked first.
    EXPECT_TRUE(text.endsWith(QLatin1String("\r\n")));
    // Drops the final "\r\n" before splitting, so "A=1\r\nB=2\r\n" gives ["A=1", "B=2"] with no
    // empty last element.
    return text.left(text.size() - 2).split(QLatin1String("\r\n"));
}

} // namespace

// ---- bookmarks ------------------------------------------------------------------

TEST(ExBookmarkText, EmptyWithoutBookmarks)
{
    Ex e;
    EXPECT_TRUE(e.BookMarksAsString().isEmpty());
}

TEST(ExBookmarkText, BookmarkThreeAtSixteenReadsBackExactly)
{
    Ex a;
    a.Mark(3, 16, false);
    const QString text = a.BookMarksAsString();
    // One '$' plus ten slots of eight characters each: 1 + 10 × 8 = 81.
    ASSERT_EQ(text.size(), 81);
    EXPECT_EQ(text[0], QLatin1Char('$'));
    // Slot 3 starts at 1 + 3 × 8 = 25. For position 16 in the hex field it reads as character 16
    // followed by seven zero characters.
    EXPECT_EQ(text.mid(1 + 3 * 8, 8), QString(QChar(16)) + QString(7, QChar(0)));

    Ex b;
    b.Mark(5, 40, true);
    // The Mark above notified too. Zeroing here leaves only the read's notifications, and just one
    // is expected, although the read both clears slot 5 and sets slot 3.
    b.changes = 0;
    b.SetBookMarksAsString(text);
    EXPECT_EQ(b.changes, 1);
    // Slot 5, set before the read, must come out cleared: reading replaces all ten slots rather
    // than merging into them.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(b.GetBookmark(static_cast<std::uint8_t>(i)).mPosition, i == 3 ? 16 : -1) << i;
    EXPECT_FALSE(b.GetBookmark(3).mInCharField);
    // Writing back yields the same 81 characters.
    EXPECT_EQ(b.BookMarksAsString(), text);
    // A line end kept after the text, as a host reading it from a file may leave it.
    Ex c;
    // A trailing "\r\n" is accepted and does not change what is read.
    c.SetBookMarksAsString(text + QLatin1String("\r\n"));
    EXPECT_EQ(c.BookMarksAsString(), text);
}

TEST(ExBookmarkText, EmptyTextClearsToTheCaretsField)
{
    Ex e;
    e.Mark(1, 2, false);
    // Puts the caret in the character field, so the cleared bookmarks can be seen to take their
    // mInCharField from it.
    e.SetInCharField(true);
    ASSERT_TRUE(e.InCharField());
    e.changes = 0;
    // An empty text is no error and still notifies once.
    e.SetBookMarksAsString(QString());
    EXPECT_EQ(e.changes, 1);
    // Every slot is expected as (-1, true): cleared, with the field taken from the caret.
    for (const TWQHBookmark& b : e.Bookmarks())
        EXPECT_EQ(b, B(-1, true));
}

TEST(ExBookmarkText, RepeatedRecordDoesNotToggleTheBookmarkOff)
{
    Ex e;
    // The same record twice; the slot must still be set after the second record, not cleared by
    // it.
    e.SetBookMarksAsString(Checksummed(QStringLiteral("02000000000000000400"
                                                      "02000000000000000400")));
    EXPECT_EQ(e.GetBookmark(2), B(4, false));
}

TEST(ExBookmarkText, FailureKeepsWhatWasReadClearsTheRestAndNotifiesOnce)
{
    Ex e;
    e.Mark(5, 50, false);
    e.changes = 0;
    // The first record is read and applied before the second one makes the read fail.
    ExpectBadFormat(e, Checksummed(QStringLiteral("01000000000000000A01"
                                                  "0A000000000000000B00")));
    EXPECT_EQ(e.changes, 1);
    // The first record's result survives the failure, while slot 5, set before the read, is
    // cleared.
    EXPECT_EQ(e.GetBookmark(1), B(10, true));
    EXPECT_EQ(e.GetBookmark(5).mPosition, -1);
    // Painting and the notifications are back on.
    EXPECT_EQ(e.PaintUpdateCounter(), 0);
    // One more notification after the failed read takes the count from 1 to 2, so the callback
    // still fires.
    e.Mark(7, 1, false);
    EXPECT_EQ(e.changes, 2);
}

TEST(ExBookmarkText, ChecksumMismatchLeavesAllCleared)
{
    Ex e;
    e.Mark(0, 0, false);
    e.changes = 0;
    // The written checksum differs from the records' character sum, so no record is applied and
    // slot 0, set before, is cleared as well.
    ExpectBadFormat(e, QStringLiteral("00000000") + QStringLiteral("03000000000000001000"));
    EXPECT_EQ(e.changes, 1);
    for (const TWQHBookmark& b : e.Bookmarks())
        EXPECT_EQ(b.mPosition, -1);
}

TEST(ExBookmarkText, ShortDollarTextFailsAfterTheWholeSlots)
{
    Ex a;
    a.Mark(0, 1, false);
    a.Mark(9, 9, true);
    const QString text = a.BookMarksAsString();
    Ex b;
    b.changes = 0;
    // 80 characters hold the '$', nine whole slots (1 + 9 × 8 = 73) and seven of slot 9's eight,
    // so slot 0 is read and slot 9 is not.
    ExpectBadFormat(b, text.left(80));
    EXPECT_EQ(b.changes, 1);
    EXPECT_EQ(b.GetBookmark(0), B(1, false));
    EXPECT_EQ(b.GetBookmark(9).mPosition, -1);
    EXPECT_EQ(b.PaintUpdateCounter(), 0);
}

// ---- properties -----------------------------------------------------------------

TEST(ExPropertyText, ExactLinesOfANewControl)
{
    Ex e;
    const QStringList lines = Lines(e.PropertiesAsString());
    // The expected font names come from the control's own family, so the check holds whatever
    // family the platform picks.
    const QString fontName = e.font().family();
    const QStringList head = {
        "CreateBackup=True", "BackupExtension=.bak", "OleDragDrop=False", "ClipboardAsHexText=False",
        "FlushClipboardAtShutDown=False", "SupportsOtherClipFormats=True", "PrintFont.Charset=1",
        "PrintFont.Color=-16777208", "PrintFont.Name=" + fontName, "PrintFont.Size=11", "PrintFont.Style=0",
        "UseEditorFontForPrinting=True", "ZoomOnWheel=True", "PrintOptions.MarginLeft=20",
        "PrintOptions.MarginTop=15", "PrintOptions.MarginRight=25", "PrintOptions.MarginBottom=25",
        "PrintOptions.PageHeader=", "PrintOptions.PageFooter=", "PrintOptions.Flags=6", "UnicodeChars=False",
        "UnicodeBigEndian=False", "AutoBytesPerRow=False", "BytesPerRow=16"};
    const QStringList tail = {"RulerNumberBase=16", "Font.Charset=1", "Font.Color=-16777208",
                              "Font.Name=" + fontName, "Font.Size=11", "Font.Style=0"};
    // Every listed name has exactly one line; the core's lines between are checked on their own.
    ASSERT_EQ(lines.size(), 68);
    // 68 lines minus 24 head lines and 6 tail lines leaves 38 core lines in between; only the
    // Colors.Background line among them is checked by content.
    for (int i = 0; i < head.size(); ++i)
        EXPECT_EQ(lines[i], head[i]) << "line " << i;
    for (int i = 0; i < tail.size(); ++i)
        EXPECT_EQ(lines[lines.size() - tail.size() + i], tail[i]);
    EXPECT_TRUE(lines.contains(QStringLiteral("Colors.Background=-16777211")));
}

TEST(ExPropertyText, HostDroppingBytesPerRowDropsItBothWays)
{
    Ex e;
    QStringList asked;
    // Called for listed names; clearing isPublic hides that name both when writing and when
    // reading.
    e.SetOnQueryPublicProperty([&](QObject* sender, const QString& name, bool& isPublic) {
        EXPECT_EQ(sender, &e);
        asked << name;
        // The comparison ignores case, so the lower-case line read below is matched as well.
        if (name.compare(QLatin1String("BytesPerRow"), Qt::CaseInsensitive) == 0)
            isPublic = false;
    });
    const QString text = e.PropertiesAsString();
    EXPECT_FALSE(text.contains(QLatin1String("\r\nBytesPerRow=")));
    EXPECT_TRUE(text.contains(QLatin1String("\r\nAutoBytesPerRow=False\r\n")));
    // One line fewer than the 68 of a new control: only BytesPerRow is gone, and AutoBytesPerRow
    // stays.
    EXPECT_EQ(Lines(text).size(), 67);
    // The hidden name is skipped on reading even in lower case, so the row stays 16, while the
    // ShowRuler line still applies.
    e.SetPropertiesAsString(QStringLiteral("bytesperrow=8\r\nShowRuler=True\r\n"));
    EXPECT_EQ(e.BytesPerRow(), 16);
    EXPECT_TRUE(e.ShowRuler());
    // Names outside the list are never public, and the host is not asked about them.
    asked.clear();
    EXPECT_FALSE(e.IsPropPublic(QStringLiteral("WantTabs")));
    EXPECT_TRUE(asked.isEmpty());
    // The host is asked with the name spelled as the caller gave it.
    EXPECT_TRUE(e.IsPropPublic(QStringLiteral("COLORS.GRID")));
    EXPECT_EQ(asked, QStringList{QStringLiteral("COLORS.GRID")});
}

TEST(ExPropertyText, RoundTripRestoresEveryListedProperty)
{
    Ex a;
    a.SetCreateBackup(false);
    a.SetBackupExtension(QStringLiteral("0012"));
    a.SetClipboardAsHexText(true);
    a.SetSupportsOtherClipFormats(false);
    TWQHFont pf = a.PrintFont();
    pf.Name = QStringLiteral("Serif");
    pf.SetSize(20);
    pf.Color = clRed;
    pf.Charset = 134;
    pf.Style = fsBold | fsUnderline;
    a.SetPrintFont(pf);  // also turns UseEditorFontForPrinting off
    a.SetZoomOnWheel(false);
    a.PrintOptions().SetMarginLeft(5);
    a.PrintOptions().SetMarginBottom(-3);
    // The header holds a line break and text that looks like a Flags line. Written quoted on one
    // line, it cannot set Flags on reading, and the later Flags check shows it stays 33.
    a.PrintOptions().SetPageHeader(QStringLiteral("Page &p\r\nPrintOptions.Flags=0"));
    a.PrintOptions().SetPageFooter(QStringLiteral("'quoted'"));
    // These two flags are expected to be written as 33.
    a.PrintOptions().SetFlags(WQHPrintFlagBit(pfIncludeRuler) | WQHPrintFlagBit(pfSelectionOnly));
    a.SetBytesPerRow(12);
    a.Colors().SetOddColumn(0x00AB12);
    a.SetHexLowerCase(true);
    a.SetMaskChar(QChar(0x2022));
    const QString text = a.PropertiesAsString();
    // The header's line break is written inside the value's quoted form.
    EXPECT_TRUE(text.contains(QLatin1String("\r\nPrintOptions.PageHeader='Page &p'#13#10'PrintOptions.Flags=0'\r\n")));
    EXPECT_TRUE(text.contains(QLatin1String("\r\nPrintOptions.Flags=33\r\n")));

    Ex b;
    b.SetPropertiesAsString(text);
    // The second control writes the identical text, so every listed value survived the read.
    EXPECT_EQ(b.PropertiesAsString(), text);
    EXPECT_EQ(b.BackupExtension(), QStringLiteral("0012"));
    EXPECT_FALSE(b.UseEditorFontForPrinting());
    EXPECT_EQ(b.PrintFont().Name, QStringLiteral("Serif"));
    // The print font's Height matches what SetSize(20) gave the first control.
    EXPECT_EQ(b.PrintFont().Height, pf.Height);
    EXPECT_EQ(b.PrintOptions().PageHeader(), a.PrintOptions().PageHeader());
    EXPECT_EQ(b.PrintOptions().PageFooter(), QStringLiteral("'quoted'"));
    EXPECT_EQ(b.PrintOptions().Flags(), 33);
    EXPECT_EQ(b.MaskChar(), QChar(0x2022));
    // The read left painting resumed.
    EXPECT_EQ(b.PaintUpdateCounter(), 0);
}

TEST(ExPropertyText, UnicodeTextReadsCompletelyIntoAControlWithAnOddRow)
{
    Ex a;
    a.SetUnicodeCharacters(true);
    a.SetBytesPerColumn(4);
    a.Colors().SetGrid(0x0000AA);
    a.SetPropertiesAsString(QStringLiteral("Font.Size=14\r\nPrintFont.Size=9\r\n"));
    // Unicode mode with a 16-byte row and 4-byte columns, so both widths are even.
    ASSERT_EQ(a.BytesPerRow(), 16);
    const QString text = a.PropertiesAsString();

    Ex b;
    // Odd row and column plus a translation, all set before the read. In the text the UnicodeChars
    // line comes before the BytesPerRow line, so unicode can apply only once the even widths have
    // been read; the translation ends as tkAsIs.
    b.SetBytesPerRow(15);
    b.SetBytesPerColumn(3);
    b.SetTranslation(tkDos8);
    b.SetZoomOnWheel(false);
    b.SetPropertiesAsString(text);
    EXPECT_EQ(b.PropertiesAsString(), text);
    EXPECT_TRUE(b.UnicodeChars());
    EXPECT_EQ(b.BytesPerRow(), 16);
    EXPECT_EQ(b.BytesPerColumn(), 4);
    EXPECT_EQ(b.Translation(), tkAsIs);
    EXPECT_TRUE(b.ZoomOnWheel());
    EXPECT_EQ(b.Colors().Grid(), 0x0000AA);
    EXPECT_EQ(b.font(), a.font());

    // Written the other way round, the unicode line still meets an odd row.
    Ex c;
    // Here the row line comes first, so the unicode line meets row 15 at once and the read throws.
    EXPECT_THROW(c.SetPropertiesAsString(QStringLiteral("BytesPerRow=15\r\nUnicodeChars=True\r\n")),
                 EWQHexEditor);
    // The row line before the failing one stays applied, and unicode stays off.
    EXPECT_EQ(c.BytesPerRow(), 15);
    EXPECT_FALSE(c.UnicodeChars());
}

namespace {

// What a run of property lines left: the error it ended with and the
// properties that the lines below touch.
struct Outcome {
    // Message of the exception that ended the run; empty if none did.
    QString Error;
    bool Unicode = false;
    int Row = 0;
    int Column = 0;
    TWQHTranslationKind Translation = tkAsIs;
    // The defaulted comparison lets a whole outcome be checked in one EXPECT_EQ.
    bool operator==(const Outcome&) const = default;
};

// Prints an outcome when an EXPECT_EQ on outcomes fails.
std::ostream& operator<<(std::ostream& os, const Outcome& o)
{
    return os << "{'" << o.Error.toStdString() << "', unicode " << o.Unicode << ", " << o.Row << "/" << o.Column
              << ", translation " << int(o.Translation) << "}";
}

// The lines on a control of Row/Column bytes, as one text or one call each
// (the first call that fails ends the run, as a failing line ends a text).
Outcome RunLines(int Row, int Column, const QStringList& Lines, bool OneCallEach)
{
    // A fresh control for each run, given its widths before any line is read.
    Ex e;
    e.SetBytesPerRow(Row);
    e.SetBytesPerColumn(Column);
    Outcome o;
    try {
        // With one call per line, the first throw leaves the loop, just as a failing line ends a
        // text.
        if (OneCallEach)
            for (const QString& line : Lines)
                e.SetPropertiesAsString(line);
        else
            e.SetPropertiesAsString(Lines.join(QLatin1String("\r\n")));
    } catch (const platform::Exception& x) {
        // Any platform::Exception ends the run; its message is kept, and the state is still read
        // after it.
        o.Error = x.Message();
    }
    o.Unicode = e.UnicodeChars();
    o.Row = e.BytesPerRow();
    o.Column = e.BytesPerColumn();
    o.Translation = e.Translation();
    // Checked on every run, failed or not: the read must leave painting resumed.
    EXPECT_EQ(e.PaintUpdateCounter(), 0);
    return o;
}

} // namespace

// The lines apply in their order. A unicode line that odd widths cannot take
// waits for the next width line after which they can; a later unicode line
// drops it. So where the lines one call each go through, the text gives the
// same result and the same error.
TEST(ExPropertyText, UnicodeLineAppliesInTextOrderOrWaitsForEvenWidths)
{
    const QString badRow = QStringLiteral("Invalid bytes per line argument");
    // On 16×4 unicode applies at once, so the Translation line after it fails with this message.
    // On 15×3 that line comes while unicode still waits, and no error is raised.
    const QString inUnicode = QStringLiteral("Translations cannot be used in unicode mode");
    // On 15×3 this bad value ends the text while unicode still waits, so unicode never applies and
    // the widths stay 15 and 3.
    const QString maybe = QStringLiteral("Invalid value 'maybe' for property UnicodeBigEndian");
    struct Case {
        QStringList Lines;
        Outcome On16x4;
        Outcome On15x3;
    };
    // Last case on 15×3 as one text: UnicodeChars waits, BytesPerRow=16 still leaves column 3 odd,
    // and BytesPerColumn=4 makes both even so unicode applies. BytesPerRow=15 then fails with
    // badRow, leaving 16, 4 and unicode on.
    const Case cases[] = {
        {{"UnicodeChars=True", "BytesPerRow=16", "UnicodeChars=False", "BytesPerRow=16"},
         {{}, false, 16, 4, tkAsIs},
         {{}, false, 16, 3, tkAsIs}},
        {{"UnicodeChars=True", "UnicodeChars=False", "BytesPerRow=15"},
         {{}, false, 15, 4, tkAsIs},
         {{}, false, 15, 3, tkAsIs}},
        {{"UnicodeChars=True", "Translation=tkDos8", "BytesPerRow=16", "BytesPerColumn=4"},
         {inUnicode, true, 16, 4, tkAsIs},
         {{}, true, 16, 4, tkAsIs}},
        {{"UnicodeChars=True", "UnicodeBigEndian=maybe", "BytesPerRow=16"},
         {maybe, true, 16, 4, tkAsIs},
         {maybe, false, 15, 3, tkAsIs}},
        // Set right after the first width line that makes both even, not the last.
        {{"UnicodeChars=True", "BytesPerRow=16", "BytesPerColumn=4", "BytesPerRow=15"},
         {badRow, true, 16, 4, tkAsIs},
         {badRow, true, 16, 4, tkAsIs}},
    };
    for (const Case& c : cases) {
        // Joined with spaces only to name the case in failure messages.
        const QString text = c.Lines.join(QLatin1Char(' '));
        EXPECT_EQ(RunLines(16, 4, c.Lines, false), c.On16x4) << text.toStdString();
        EXPECT_EQ(RunLines(16, 4, c.Lines, true), c.On16x4) << text.toStdString();
        EXPECT_EQ(RunLines(15, 3, c.Lines, false), c.On15x3) << text.toStdString();
        // One call each, the unicode line meets the odd widths at once.
        EXPECT_EQ(RunLines(15, 3, c.Lines, true), (Outcome{badRow, false, 15, 3, tkAsIs})) << text.toStdString();
    }
}

TEST(ExPropertyText, EditorFontRoundTrip)
{
    Ex a;
    // The style is given in set form, [fsItalic].
    a.SetPropertiesAsString(QStringLiteral("Font.Size=14\r\nFont.Style=[fsItalic]\r\nFont.Color=255\r\n"
                                           "Font.Charset=0\r\n"));
    // 14 points at 96 dpi is 14 × 96 / 72 ≈ 18.7, rounded to 19 pixels.
    EXPECT_EQ(a.font().pixelSize(), 19);
    EXPECT_TRUE(a.font().italic());
    const QString text = a.PropertiesAsString();
    // Font lines are written in the order Charset, Color, Name, Size, Style, and the set
    // [fsItalic] comes back as the number 2.
    EXPECT_TRUE(text.endsWith(QLatin1String("Font.Charset=0\r\nFont.Color=255\r\nFont.Name=") + a.font().family() +
                              QLatin1String("\r\nFont.Size=14\r\nFont.Style=2\r\n")));
    Ex b;
    b.SetPropertiesAsString(text);
    EXPECT_EQ(b.PropertiesAsString(), text);
}

TEST(ExPropertyText, FontValuesTheClassLibraryTakes)
{
    Ex a;
    // A negative size, size 0 and an empty name are all accepted.
    a.SetPropertiesAsString(QStringLiteral("Font.Size=-12\r\nPrintFont.Size=0\r\nPrintFont.Name=\r\n"));
    // -12 points at 96 dpi is a cell 16 pixels high.
    EXPECT_GT(a.font().pixelSize(), 0);
    EXPECT_LE(QFontMetrics(a.font()).height(), 16);
    EXPECT_GT(QFontMetrics(a.font()).height(), 12);
    // Size 0 is stored as Height 0, and the empty name is kept as given.
    EXPECT_EQ(a.PrintFont().Height, 0);
    EXPECT_EQ(a.PrintFont().Name, QString());
    const QFont printed = a.PrintFont().ToQFont();
    EXPECT_FALSE(printed.family().isEmpty()) << "an empty name is the default family";
    EXPECT_EQ(printed.pixelSize(), -1) << "size 0 is the default size";
    QString text = a.PropertiesAsString();
    EXPECT_TRUE(text.contains(QLatin1String("\r\nPrintFont.Name=\r\nPrintFont.Size=0\r\n")));
    EXPECT_TRUE(text.contains(QLatin1String("\r\nFont.Size=-12\r\n")));
    Ex b;
    b.SetPropertiesAsString(text);
    EXPECT_EQ(b.PropertiesAsString(), text);
    EXPECT_EQ(b.font(), a.font());

    // The same two values on the editor font leave a default family and a point size rather than a
    // pixel size.
    a.SetPropertiesAsString(QStringLiteral("Font.Name=\r\nFont.Size=0\r\n"));
    EXPECT_FALSE(a.font().family().isEmpty());
    EXPECT_EQ(a.font().pixelSize(), -1);
    EXPECT_GT(a.font().pointSize(), 0);
    text = a.PropertiesAsString();
    EXPECT_TRUE(text.contains(QLatin1String("\r\nFont.Name=\r\nFont.Size=0\r\n")));
    // A font set another way reads as what it is.
    QFont other = a.font();
    // 15 pixels at 96 dpi is 15 × 72 / 96 = 11.25 points, written as 11.
    other.setPixelSize(15);
    a.SetEditorFont(other);
    EXPECT_TRUE(a.PropertiesAsString().contains(QLatin1String("\r\nFont.Size=11\r\n")));

    // One size range, 1000 points either way, however a size gets in; a
    // control reads its own text back.
    EXPECT_THROW(a.SetPropertiesAsString(QStringLiteral("Font.Size=1001")), platform::EConvertError);
    EXPECT_THROW(a.SetPropertiesAsString(QStringLiteral("PrintFont.Size=-1001")), platform::EConvertError);
    // Set directly rather than read from text, 1200 points is clamped to 1000 instead of throwing.
    other.setPointSize(1200);
    a.SetEditorFont(other);
    EXPECT_EQ(a.font().pointSize(), 1000);
    TWQHFont print = a.PrintFont();
    print.SetSize(1200);
    a.SetPrintFont(print);
    EXPECT_EQ(a.PrintFont().Size(), 1000);
    print.SetSize(-1200);
    a.SetPrintFont(print);
    EXPECT_EQ(a.PrintFont().Size(), -1000);
    text = a.PropertiesAsString();
    EXPECT_TRUE(text.contains(QLatin1String("\r\nPrintFont.Size=-1000\r\n")));
    EXPECT_TRUE(text.contains(QLatin1String("\r\nFont.Size=1000\r\n")));
    Ex c;
    c.SetPropertiesAsString(text);
    EXPECT_EQ(c.PropertiesAsString(), text);
    QFont pixels = c.font();
    pixels.setPixelSize(1600);  // 1200 points
    c.setFont(pixels);
    // 1600 pixels is 1200 points; clamped to 1000 points, that is 1000 × 96 / 72 ≈ 1333 pixels.
    EXPECT_EQ(c.font().pixelSize(), 1333);
}

TEST(ExPropertyText, ErrorPassesOnKeepsEarlierLinesAndResumesPainting)
{
    Ex e;
    // Lines apply in order until one throws: ZoomOnWheel is applied, Flags=64 throws, and the
    // CreateBackup line after it is never applied.
    EXPECT_THROW(e.SetPropertiesAsString(QStringLiteral("ZoomOnWheel=False\r\nPrintOptions.Flags=64\r\n"
                                                        "CreateBackup=False\r\n")),
                 platform::EConvertError);
    EXPECT_FALSE(e.ZoomOnWheel());
    // The failing Flags value leaves the earlier 6 in place.
    EXPECT_EQ(e.PrintOptions().Flags(), 6);
    EXPECT_TRUE(e.CreateBackup());
    EXPECT_EQ(e.PaintUpdateCounter(), 0);
    // A zero column width fails with the editor's own exception type, and painting still resumes.
    EXPECT_THROW(e.SetPropertiesAsString(QStringLiteral("BytesPerColumn=0")), EWQHexEditor);
    EXPECT_EQ(e.PaintUpdateCounter(), 0);
}

TEST(ExPropertyText, ValuesStartingWithHashOrQuoteAreTheirText)
{
    Ex e;
    e.SetPropertiesAsString(QStringLiteral("PrintOptions.PageHeader=#page\r\nBackupExtension='bak'\r\n"
                                           "PrintOptions.PageFooter=#13\r\nZoomOnWheel=False\r\n"));
    // "#page" and "'bak'" stay as written, while "#13" on its own reads as a carriage return.
    EXPECT_EQ(e.PrintOptions().PageHeader(), QStringLiteral("#page"));
    EXPECT_EQ(e.BackupExtension(), QStringLiteral("'bak'"));
    EXPECT_EQ(e.PrintOptions().PageFooter(), QStringLiteral("\r"));
    EXPECT_FALSE(e.ZoomOnWheel());
    // Written back as they were read, and a footer that looks like a literal stays text.
    e.PrintOptions().SetPageFooter(QStringLiteral("#13"));
    const QString text = e.PropertiesAsString();
    EXPECT_TRUE(text.contains(QLatin1String("\r\nPrintOptions.PageHeader=#page\r\n")));
    EXPECT_TRUE(text.contains(QLatin1String("\r\nBackupExtension='bak'\r\n")));
    Ex f;
    f.SetPropertiesAsString(text);
    EXPECT_EQ(f.PrintOptions().PageFooter(), QStringLiteral("#13"));
    EXPECT_EQ(f.PropertiesAsString(), text);
}
