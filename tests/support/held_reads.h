#pragma once

#include <QString>

// Reads of one file, or of one folder's names, wait, as on a share that stops
// answering, until released
// (or half a minute has passed, so that a program that waits on them on its
// window's thread fails its test rather than hanging it).
//
// Linked into a test program, its read(), fread() and readdir() take the place of the C
// library's for every library the program uses (Qt, TagLib, GStreamer's
// plugins): an interposer, as LD_PRELOAD would place one. FUSE would hold a
// real share's reads, but needs /dev/fuse, which CI's container may lack.
void Hold_Reads_Of(const QString& name);  // a file's or folder's, without the folder it is in
void Release_Reads();
