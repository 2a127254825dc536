// The program's entry point, shared by the front ends: the platform's own `main` (a `wmain` on
// Windows, so that the arguments arrive as Unicode whatever the console's code page) prepares
// the console and calls ProgramMain with the arguments as UTF-8. A front end defines
// ProgramMain and links the library zunentry. An exception that leaves ProgramMain is the last
// resort's: `main` prints it and exits 2.
#pragma once

namespace zun {

int ProgramMain(int argc, char** argv);

}  // namespace zun
