#pragma once

// Ends the program in order (so that pending settings are stored) when the
// session or the system asks it to stop (SIGTERM, SIGHUP, SIGINT), whatever is
// on screen: the main loop ends, and so does every dialog, message box or
// splash that is waiting, at once or as soon as it is shown. When the orderly end
// cannot finish within about a second and a half (the list no longer answers),
// the program ends at once, saying on its error output what was not stored.
void quitOnTerminationSignals();
// Whether such a request came: start-up then goes no further.
bool terminationRequested();
