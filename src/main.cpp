#include "app/huge_pages.h"
#include "app/ui/startup.h"

int main(int argc, char** argv)
{
    ht::preferHugePages(argv);
    ht::shareOneHeap();
    return ht::runApplication(argc, argv);
}
