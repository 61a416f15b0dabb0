#include "playspace/themes/ThemeLayout.h"
