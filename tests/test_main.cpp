/*
 * Hands the arguments to Run_Tests and names the offscreen platform for the whole run.
 */
#include "support/test_run.h"

int main(int argc, char** argv)
{
    return Run_Tests(argc, argv, "offscreen");
}
