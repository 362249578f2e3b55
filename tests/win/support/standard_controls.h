// What standard_controls.exe holds and what it writes to its click log: no Windows header needed.
#pragma once
#include <cstdint>

namespace support {

// The controls of standard_controls.exe, by their control IDs; each is a child of the one window.
enum class StandardControl : std::uint32_t {
    list_view = 1, // SysListView32, report view, items from the top of its client area
    tree_view,     // SysTreeView32, full-row selection
    scroll_bar,    // ScrollBar, vertical: its up arrow at (0, 0)
    trackbar,      // msctls_trackbar32
    header,        // SysHeader32 with buttons
    up_down,       // msctls_updown32, vertical: its up arrow at (0, 0)
    combo_box,     // ComboBox, drop-down list
    tab,           // SysTabControl32: its first tab at (0, 0), the second selected
    edit,          // Edit
    push_button,   // Button
    check_box,     // Button, automatic check box
};

// The log's entries, as ClickEntry carries them: message is what arrived, window the control it came
// from or went to (its ID), wparam the notification or scroll code, lparam as below.
//   WM_NOTIFY        from the control; wparam: its code (NM_CLICK, LVN_BEGINDRAG, ...)
//   WM_COMMAND       from the control; wparam: its notification code (BN_CLICKED, CBN_DROPDOWN, ...)
//   WM_HSCROLL, WM_VSCROLL  from the control; wparam: the scroll code (SB_LINEUP, SB_ENDSCROLL, ...)
//   WM_CONTEXTMENU   for the control
//   WM_xBUTTONDOWN, WM_xBUTTONUP  for the control: lparam 1 when sent to it, 0 when taken from the queue
//                    (posted), whether this program's loop took it or a loop of the control's own
//   WM_MOUSEMOVE, WM_MOUSELEAVE   given to the control (the real pointer's)
// After a click of the tab control changed its selection, the second tab is selected again, so that
// every click changes it.

} // namespace support
