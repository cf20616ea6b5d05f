#pragma once
// Timed steps of the user in the builder's window, for its whole-process
// benchmarks (bench/builder), read from the environment:
//   VELA_UI_STEPS=<step>,<step>,...  run once the window is on the screen,
//                                    each timed from the user's action to
//                                    the end of the window's next paint
//   VELA_UI_TIMES=<file>             one line per step: the step, a tab,
//                                    the milliseconds ("failed" for a step
//                                    that names nothing it can do); then
//                                    "top", a tab, a list widget's name, a
//                                    tab and the top row it shows, for each
//                                    list widget of the window
// A step is <button> (clicks it), <list>=<row> (the user picks that row) or
// <scroll bar>+ (one line down). Set VELA_UI_DUMP too: its unattended
// dialogs answer the questions (VELA_UI_OPEN the open dialog). The dump is
// then written once the steps have run (the form's components, without the
// questions asked), and the program quits.
// Only the builder carries this; the installer does not.

namespace vqt {
class DesktopProgram;
}

namespace diskpack {

// Schedules the steps, when VELA_UI_STEPS and VELA_UI_TIMES are set (call
// it from the program's start function). The program's own hooks then find
// no VELA_UI_DUMP: the steps write the dump after them.
void scheduleTimedSteps(vqt::DesktopProgram& program);

}  // namespace diskpack
