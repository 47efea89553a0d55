#pragma once

// Ends the event loop in order (so that pending settings are stored) when the
// session or the system asks the program to stop (SIGTERM, SIGHUP, SIGINT).
void quitOnTerminationSignals();
