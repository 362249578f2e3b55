// The program's state, every piece of it in one list, and the one function that starts it afresh.
//
// Tested in tests/win/test_program_state.cpp (ProgramState.TheResetPutsEveryPieceBackWhereTheProgramStarts,
// one row for each piece of the list); every test that makes the program in its own process starts it
// with the reset and ends it so.
#pragma once

namespace module {

// The program's state is what one part leaves for another, or for a later call of itself, beyond the
// call that made it. It is these pieces, and no other; the reset puts them back in this order, one
// step each:
//
//  1. The key capture of the hotkey field (background_click_group_key.cpp): a capture under way, its
//     timer, and the builder and field it points into. GUI thread only.
//  2. module::panels (panels.h): the panels' builders, the click type's variable, the pictures, the
//     pointer frame, the click engine's view of the background-click panel and the group each panel
//     made. GUI thread only. The view unregisters itself as it goes.
//  3. The view the click engine draws through (click_engine.cpp), whichever was registered last. GUI
//     thread only.
//  4. module::inspection_calls (inspection_calls.h): the system calls of the picker and the icon
//     capture, which only tests replace. GUI thread only.
//  5. Store::state (Project/src/globals/store.h): the scale rate, the main window and its builder,
//     the target, the running state, the background-click panel's widgets and the hotkey request.
//     The click worker reads flag and hwnd; the keyboard hook's thread writes the hotkey request and
//     the hotkey watcher takes it. All three are atomics; every other field is the GUI thread's.
//  6. method::r_v, the click type, and method::click_position_choice (click_type.h), method::interval
//     and method::click_count (click_engine.h): atomics, which the click worker reads as a run begins.
//  7. The hotkey in force and the hotkey field's text as the GUI thread last gave it (hotkey.cpp):
//     the hook's thread reads the one through its wait-free door, the watcher both under their locks.
//  8. The release callback's registration with the keyboard hook (keyboard_hook.cpp), made by the
//     watcher's first step: an atomic that the hook's thread reads at every release. The hook itself
//     stays, installed once for the process.
//
// Not the program's state, and left alone:
//  - the main window and its builder, which belong to whoever made them (start-up, or a test): the
//    reset lets go of them, and they may go once it has returned, the builder first;
//  - the threads and what each keeps for itself: the click worker's progress of its run (which the
//    status line reads), its timer and the presses it still
//    waits for at targets that hung (it forgets each once its window is gone), and the thread that
//    sees a killed process tree end, which holds handles of its own;
//  - what the platform and the toolkit keep for the process: the keyboard hook and its counts, the
//    fonts and key names made once, the GUI thread's dispatcher, the last line for the debugger;
//  - the calls a test puts in the platform's place (the program starter, the folder opener, the image
//    path query, refused posts), which that test puts back itself.
//
// The program starts with every piece as the reset leaves it. Only tests reset it in a process, on
// the GUI thread, before a start or after the program's windows are done with. They need not stop the
// other threads first, and do not: the click engine's tests reset under a running click worker, and
// a keyboard hook may call the release callback meanwhile. This is safe only because the reset
// touches what those threads touch through atomics, or through the locks they take themselves, and
// never a plain field that they read. A run under way ends at its next look at the running state; a
// release callback under way may still raise the hotkey request, as a release just before would. A
// running hotkey watcher is as safe (what it hands to the GUI thread runs before or after the reset,
// never beside it), but its next cycle may put the field's text in force again; the tests run the
// watcher's steps without its thread.
void reset_program_state() noexcept;

} // namespace module
