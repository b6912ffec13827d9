#pragma once

class QObject;

namespace ht {

// Makes SIGTERM and SIGINT end the event loop as closing the window does,
// so that a shutdown or a Ctrl+C in a terminal still leaves the store as a
// quit would. Call once, after the application object exists.
void quitOnTerminationSignals(QObject* parent);

} // namespace ht
