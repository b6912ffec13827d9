// Where the program's file dialogs start.
#pragma once

#include <QString>

namespace ht {

// The user's documents folder, or their home folder where it does not
// exist: the place save and open dialogs start in, never the folder the
// program happened to be started from.
QString documentsFolder();

} // namespace ht
