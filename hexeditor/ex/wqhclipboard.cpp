// The clipboard transport: the OLE-style entry points over the Qt clipboard
// (or the seam's replacement), and their errors.
#include "hexeditor/ex/wqhclipboard.h"

#include "hexeditor/ex/wqhdataobject.h"
#include "hexeditor/ex/wqhexstrings.h"
#include "hexeditor/ex/wqhmimeadapter.h"
#include "hexeditor/ex/wqhmimetable.h"

#include <QClipboard>
#include <QGuiApplication>

// ---- errors ---------------------------------------------------------------------------

void WQHRaiseOleError(HRESULT hr)
{
    // Each known failure code gets its own message, and any other code gets the unspecified
    // message. The exception carries the original code along with the text.
    QString text;
    switch (hr) {
    case E_OUTOFMEMORY: text = QString::fromLatin1(wqhstr::OleOutOfMemory); break;
    case CLIPBRD_E_CANT_OPEN: text = QString::fromLatin1(wqhstr::OleCantOpenClipboard); break;
    case E_INVALIDARG: text = QString::fromLatin1(wqhstr::OleInvalidArg); break;
    case E_NOTIMPL: text = QString::fromLatin1(wqhstr::OleNotImplemented); break;
    default: text = QString::fromLatin1(wqhstr::OleUnspecified); break;
    }
    throw EOleSysError(text, hr);
}

void WQHOleCheck(HRESULT hr)
{
    // Only a result that Failed reports as a failure is turned into an exception; every other
    // result returns normally to the caller.
    if (Failed(hr))
        WQHRaiseOleError(hr);
}

// ---- the Qt clipboard transport -----------------------------------------------------------

namespace {

// Remembers the last object it published, held weakly, plus a token stamped into that hand-over's
// TWQHMimeData. Together they let later calls tell whether the clipboard still holds that very
// hand-over, even after the same object was published again.
class TQtClipboardTransport : public TWQHClipboardTransport {
public:
    HRESULT SetClipboard(const IDataObjectPtr& dataObject) override
    {
        QClipboard* cb = clipboard();
        // Without a QGuiApplication there is no clipboard, and every entry point reports
        // CLIPBRD_E_CANT_OPEN.
        if (!cb)
            return CLIPBRD_E_CANT_OPEN;
        // A null object empties the clipboard and forgets the last hand-over, so
        // IsCurrentClipboard then answers S_FALSE.
        if (!dataObject) {
            cb->clear();
            lastObject_.reset();
            lastToken_ = 0;
            return S_OK;
        }
        // A fresh token for each hand-over tells the second publication of one object apart from
        // the first.
        const std::uint64_t token = WQHNewMimeToken();
        auto* md = new TWQHMimeData(dataObject, token);
        // Qt tells of the change inside the hand-over: by then the object must
        // count as ours, also for a slot that copies again.
        lastObject_ = dataObject;
        lastToken_ = token;
        try {
            cb->setMimeData(md);
        } catch (...) {
            // A change slot threw: the hand-over may have happened all the
            // same, and then the copy is still ours to answer for and release.
            if (lastToken_ == token && !Holds(cb, token)) {
                lastObject_.reset();
                lastToken_ = 0;
            }
            throw;
        }
        return S_OK;
    }
    HRESULT GetClipboard(IDataObjectPtr& dataObject) override
    {
        // Cleared first, so every failure path leaves the caller with a null object.
        dataObject.reset();
        QClipboard* cb = clipboard();
        if (!cb)
            return CLIPBRD_E_CANT_OPEN;
        const QMimeData* md = cb->mimeData();
        if (!md)
            return CLIPBRD_E_CANT_OPEN;
        dataObject = WQHDataObjectFromMime(md);
        return dataObject ? S_OK : E_FAIL;
    }
    HRESULT IsCurrentClipboard(const IDataObjectPtr& dataObject) override
    {
        QClipboard* cb = clipboard();
        // S_OK needs a live remembered object equal to the argument, and the clipboard must still
        // hold the remembered token.
        if (!cb || !dataObject || lastToken_ == 0 || lastObject_.lock() != dataObject)
            return S_FALSE;
        return Holds(cb, lastToken_) ? S_OK : S_FALSE;
    }
    HRESULT FlushClipboard() override
    {
        QClipboard* cb = clipboard();
        if (!cb)
            return CLIPBRD_E_CANT_OPEN;
        // The clipboard can hold foreign data or an older hand-over of ours, and either way there
        // is nothing to flush.
        auto* ours = qobject_cast<const TWQHMimeData*>(cb->mimeData());
        if (!ours || ours->Token() != lastToken_)
            return S_OK;  // someone else's data by now
        // Each data() call renders a format through the data object now, so the copy no longer
        // depends on it.
        auto* plain = new QMimeData;
        for (const QString& mime : ours->formats())
            plain->setData(mime, ours->data(mime));
        cb->setMimeData(plain);
        // After a flush the data is no longer ours, and IsCurrentClipboard answers S_FALSE.
        lastObject_.reset();
        lastToken_ = 0;
        return S_OK;
    }

private:
    static bool Holds(QClipboard* cb, std::uint64_t token)
    {
        auto* ours = qobject_cast<const TWQHMimeData*>(cb->mimeData());
        return ours && ours->Token() == token;
    }
    static QClipboard* clipboard() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr; }

    // Held weakly, so the transport alone does not keep a published object alive.
    std::weak_ptr<IDataObject> lastObject_;
    std::uint64_t lastToken_ = 0;
};

// Not owned, and null selects the Qt transport; the caller keeps a replacement alive until it sets
// null again.
TWQHClipboardTransport* g_replacement = nullptr;

} // namespace

TWQHClipboardTransport& WQHClipboardTransport()
{
    static TQtClipboardTransport qt;
    // The Qt transport is built on first use, and it is used whenever no replacement is set.
    return g_replacement ? *g_replacement : qt;
}

void SetWQHClipboardTransport(TWQHClipboardTransport* replacement)
{
    g_replacement = replacement;
}

// Each OLE-style entry point forwards to whichever transport is current at the moment of the call.
HRESULT OleSetClipboard(const IDataObjectPtr& dataObject)
{
    return WQHClipboardTransport().SetClipboard(dataObject);
}

HRESULT OleGetClipboard(IDataObjectPtr& dataObject)
{
    return WQHClipboardTransport().GetClipboard(dataObject);
}

HRESULT OleIsCurrentClipboard(const IDataObjectPtr& dataObject)
{
    return WQHClipboardTransport().IsCurrentClipboard(dataObject);
}

HRESULT OleFlushClipboard()
{
    return WQHClipboardTransport().FlushClipboard();
}

void WQHSetHexClipboardData(const void* Data, int DataSize, const QString& ScrapFileName, bool TextAsHex,
                            bool SwapNibbles)
{
    // The scrap file name is cut to 255 characters, and a failed hand-over is raised as
    // EOleSysError.
    IDataObjectPtr obj = TWQHDataObject::Create(Data, DataSize, QString(ScrapFileName).left(255), TextAsHex, SwapNibbles);
    WQHOleCheck(OleSetClipboard(obj));
}
