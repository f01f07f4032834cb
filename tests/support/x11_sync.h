#pragma once
// For the tests that run against a real X server (xcb platform, under
// xvfb-run): wait until this program has taken in what the server did, on a
// condition instead of for a fixed time.
#include <cstdint>

namespace x11test {

// Handles every event that the X server sent this program before the call: a
// property change on a window of our own comes back behind them. Qt takes
// the server's time from those events, and the news of the clipboard's owner
// and of a new keyboard map. False when it fails (not on xcb) or when the
// answer does not come within Ms, which only a stuck server would need.
bool HandleServerEvents(int Ms = 30000);

// Returns once the server has carried out every request this program sent
// before the call (a round trip; no event is handled here). False when not on xcb.
bool Sync();

// The window that owns the CLIPBOARD selection now; 0 for none or not on xcb.
std::uint32_t ClipboardOwner();

} // namespace x11test
