/*
 * Makes two process-level setup calls, then returns the application's result as exit code.
 */
#include "shell/huge_pages.h"
#include "shell/ui/startup.h"

int main(int argc, char** argv)
{
    ht::preferHugePages(argv);
    ht::shareOneHeap();
    return ht::runApplication(argc, argv);
}
