#pragma once

#include <QString>

#include <optional>

// Whether the file system that holds `path` is reached over the network (NFS,
// SMB/CIFS and the like), by its statfs type. SQLite's WAL journal needs
// memory shared on one host and can break a catalogue there. Unknown (statfs
// fails): not a network file system.
bool On_Network_File_System(const QString& path);

// The statfs type that counts as a network file system.
bool Is_Network_File_System_Type(long type);

// Tests pretend every path lies on a file system of `type`; none returns to
// statfs.
void Set_File_System_Type(std::optional<long> type);
