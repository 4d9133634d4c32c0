#pragma once

#include <QKeySequence>

class FrmFirst;

// The tag editor's keys. F-keys and Alt combinations, which no box types or
// edits with, so they act wherever the focus is in the window; Return loads
// the file selected in the file list.
namespace Editor_Key {
inline const QKeySequence Play_Pause{Qt::Key_F5};
inline const QKeySequence Stop{Qt::Key_F6};
inline const QKeySequence Intro{Qt::Key_F7};
inline const QKeySequence End{Qt::Key_F8};
inline const QKeySequence Take_Suggested_End{Qt::SHIFT | Qt::Key_F8};
inline const QKeySequence To_Suggested_End{Qt::Key_F9};
inline const QKeySequence Back{Qt::ALT | Qt::Key_Left};
inline const QKeySequence Ahead{Qt::ALT | Qt::Key_Right};
// As PageDown and PageUp step the waveform bar. No usual desktop takes these.
inline const QKeySequence Far_Back{Qt::ALT | Qt::Key_PageDown};
inline const QKeySequence Far_Ahead{Qt::ALT | Qt::Key_PageUp};
// The long steps' first keys, kept for the desktops that let them through:
// openbox, LXDE and LXQt send the window to another desktop with them.
inline const QKeySequence Far_Back_Too{Qt::ALT | Qt::SHIFT | Qt::Key_Left};
inline const QKeySequence Far_Ahead_Too{Qt::ALT | Qt::SHIFT | Qt::Key_Right};
inline const QKeySequence Previous_File{Qt::ALT | Qt::Key_Up};
inline const QKeySequence Next_File{Qt::ALT | Qt::Key_Down};
}  // namespace Editor_Key

// Seconds that the step keys move the playhead.
constexpr double Short_Step = 1;
constexpr double Long_Step = 5;

// Gives the window its keys, names them in the tooltips, and sets the order
// in which Tab goes through the controls.
void Wire_Editor_Keys(FrmFirst& window);
