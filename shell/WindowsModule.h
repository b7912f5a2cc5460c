// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The windows live in a module of their own, loaded only when they are to
// open, so that a headless station maps no desktop library. The program and
// the module share this entry alone, in plain C types; the module carries its
// own copy of the station.
//
// argc and argv are main's, for the application; store and dataDir are the
// folders the command line names, encoded as file names. The status is the
// program's.
extern "C" int kestrinWindows(int* argc, char** argv, const char* store, const char* dataDir);
