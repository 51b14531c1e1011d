#include "navigation/MarkStore.h"
