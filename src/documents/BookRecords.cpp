#include "documents/BookRecords.h"
