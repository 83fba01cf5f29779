// A library with one exported function and one hidden one.
#include "korvina/plugin.h"

KORVINA_EXPORT int Answer() {
    return 42;
}

int Hidden() {
    return 7;
}
