/*
 * Hands the command line to KX57Main::main and returns its result as the exit code.
 */
#include "app/shell/KX57Main.h"

int main(int argc, char** argv)
{
    return kx57::KX57Main::main(argc, argv);
}
