#pragma once

// Ends the program in order (so that pending settings are stored) when the
// session or the system asks it to stop (SIGTERM, SIGHUP, SIGINT), whatever is
// on screen: the main loop ends, and so does every dialog, message box or
// splash that is waiting, at once or as soon as it is shown.
void quitOnTerminationSignals();
// Whether such a request came: start-up then goes no further.
bool terminationRequested();
