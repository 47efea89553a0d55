#pragma once

#include <functional>

class Liste;

// The program's start, as main runs it: French settings and translations, the
// one-program lock, the main window's start-up sequence, then the event loop
// until the program ends. listShown, when given, is called once the list is on
// screen. Needs the application object; gives the process's exit code.
int runPelirex(const std::function<void(Liste&)>& listShown = {});
