#pragma once

#include "storage/Database.h"
#include "storage/ReadingState.h"

// What outlives the main window: the connection to data.dat and the reading
// state every part of the window shares. main() creates it before the
// window, so no controller ever holds a reference to something already gone.
struct ReaderData {
    Database database;
    ReadingState state;
};
