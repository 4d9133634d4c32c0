// The tests that send real keyboard and mouse events: the program runs on a
// private X server, as on the operator's desktop, rather than offscreen.
#include "support/test_run.h"
#include "support/x_display.h"

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    // Listing the tests needs no display.
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    if (listing)
        return Run_Tests(argc, argv, "offscreen");

    const XDisplay display;
    if (display.Name().isEmpty()) {
        std::fprintf(stderr, "No X server: Xvfb did not start\n");
        return 1;
    }
    qputenv("DISPLAY", display.Name().toLatin1());
    return Run_Tests(argc, argv, "xcb");
}
