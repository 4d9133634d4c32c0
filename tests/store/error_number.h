#pragma once

#include "store/db_error.h"

#include <functional>

// The number of the catalogue error an operation throws; 0 when it throws none.
inline int Error_Of(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const DbError& error) {
        return error.number;
    }
    return 0;
}
