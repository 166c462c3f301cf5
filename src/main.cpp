/*
 * Hands the process's arguments to QuillhavenApp::main and exits with its result.
 */
#include "overlay/QuillhavenApp.h"

int main(int argc, char *argv[])
{
    return QuillhavenApp::main(argc, argv);
}
