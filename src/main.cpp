#include "overlay/QuillhavenApp.h"

int main(int argc, char *argv[])
{
    QuillhavenApp::main(argc, argv);
    return 0;
}
