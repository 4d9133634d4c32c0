#pragma once

#include <QString>

// Exit codes: 0 copied and checked, 1 failed with the target as it was,
// 2 refused before anything was done (the target already holds records, a
// name that cannot be used), 3 copied but the check differs, 4 the server's
// reply to the commit lost: the copy may or may not be stored.
struct Copy_Outcome {
    int exit_code = 0;
    QString message;
};

// A slow server answers within it; a server that stopped answering is given up.
inline constexpr int Copy_Answer_Limit_Ms = 20'000;

struct Copy_Flags {
    bool add = false;       // a target that holds records takes the new ones after them
    bool new_file = false;  // a missing target file is made whatever its name ends in
    bool convert_text = false;  // text a server cannot hold is made fit (Convert_Text_For_Server)
    int answer_limit_ms = Copy_Answer_Limit_Ms;  // the longest wait for a server's answer
};

// Copies every record of the source's table Main to the target in one
// transaction, then compares the counts and checksums of both sides. Text a
// server target cannot hold copies nothing, naming the records, unless
// `flags.convert_text`. A
// server's connection string that holds a password or cannot be read is
// refused, and so is a missing target file whose name does not end in .mdb,
// unless `flags.new_file`.
Copy_Outcome Copy_Catalogue(const QString& source, const QString& target, Copy_Flags flags);
