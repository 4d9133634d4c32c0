#pragma once

#include <QString>

// Exit codes: 0 copied and checked, 1 failed with the target as it was,
// 2 the target already holds records, 3 copied but the check differs.
struct Copy_Outcome {
    int exit_code = 0;
    QString message;
};

// Copies every record of the source's table Main to the target in one
// transaction, then compares the counts and checksums of both sides; with
// `add`, a target that holds records takes the new ones after them.
Copy_Outcome Copy_Catalogue(const QString& source, const QString& target, bool add);
