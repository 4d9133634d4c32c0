/*
 * Forks a child that, when running as root, switches to the nobody group and then the nobody user.
 * The child runs `check` and exits with its result, and the parent waits and returns that exit
 * code.
 */
#include "support/as_nobody.h"

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

int Run_As_Nobody(const std::function<int()>& check)
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            // The group goes first, because once the user is no longer root it cannot change its
            // group.
            if (!nobody || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                _exit(99);
        }
        _exit(check());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
