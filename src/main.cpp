#include "app/ui/startup.h"

int main(int argc, char** argv)
{
    return ht::runApplication(argc, argv);
}
