// Waiting on the X server: a round trip through our own event queue.
#include "support/x11_sync.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace x11test {

namespace {

xcb_connection_t* Connection()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// An unmapped window of our own whose property changes come back as events;
// counts those events as Qt's event loop hands them on.
class TMarker : public QAbstractNativeEventFilter {
public:
    explicit TMarker(xcb_connection_t* c) : c_(c)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        window_ = xcb_generate_id(c);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override
    {
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        if ((ev->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<const xcb_property_notify_event_t*>(ev)->window == window_)
            ++seen_;
        return false;
    }
    // Appends nothing to a property: the server answers with an event.
    std::uint64_t Send()
    {
        xcb_change_property(c_, XCB_PROP_MODE_APPEND, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(c_);
        return ++sent_;
    }
    std::uint64_t Seen() const { return seen_; }
    xcb_connection_t* Conn() const { return c_; }

private:
    xcb_connection_t* c_;
    xcb_window_t window_ = 0;
    std::uint64_t sent_ = 0;
    std::uint64_t seen_ = 0;
};

TMarker* Marker()
{
    static std::unique_ptr<TMarker> marker;
    xcb_connection_t* c = Connection();
    if (!c)
        return nullptr;
    if (!marker || marker->Conn() != c)
        marker = std::make_unique<TMarker>(c);
    return marker.get();
}

} // namespace

bool HandleServerEvents(int Ms)
{
    TMarker* m = Marker();
    if (!m)
        return false;
    const std::uint64_t mine = m->Send();
    // The events before ours are handled in the same pass as ours or earlier;
    // qWaitFor also delivers what Qt queued from them.
    return QTest::qWaitFor([&] { return m->Seen() >= mine; }, Ms);
}

bool Sync()
{
    xcb_connection_t* c = Connection();
    if (!c)
        return false;
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    std::free(reply);
    return reply != nullptr;
}

std::uint32_t ClipboardOwner()
{
    xcb_connection_t* c = Connection();
    if (!c)
        return 0;
    static const char name[] = "CLIPBOARD";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return 0;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
    const std::uint32_t out = owner ? owner->owner : 0;
    std::free(owner);
    std::free(atom);
    return out;
}

} // namespace x11test
