#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

// The sound files under a folder, never leaving it.
struct FolderWalk {
    struct LinkOut {
        QString link;    // the full name of the link
        QString target;  // where it leads
    };
    QStringList files;        // full names, under the folder as it was given
    QStringList unreadable;   // folders that cannot be read
    QList<LinkOut> linksOut;  // links whose target lies outside the folder: left out
};

// Shared with the thread that walks.
struct FolderWalkControl {
    std::atomic<bool> stop{false};
    std::atomic<int> found{0};  // files listed so far
    // Called as the walk enters each folder.
    std::function<void(const QString& folder)> entering;
};

// Lists the sound files of `folder`, and of all its subfolders when asked.
// A link leading out of the folder is left out and named; a folder reached
// twice (a link to a folder inside, a loop) is listed once, by its own name
// where it has one; a file reached through a link is listed by the link's
// name only when its own name is not listed. Stops between folders once
// `control.stop` is set.
FolderWalk Walk_Folder(const QString& folder, bool withSubfolders, FolderWalkControl& control);
