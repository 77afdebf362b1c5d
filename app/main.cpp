/*
 * Passes the command line to runLumetta and returns its result.
 */
#include "app/startup.h"

int main(int argc, char *argv[])
{
    return runLumetta(argc, argv);
}
