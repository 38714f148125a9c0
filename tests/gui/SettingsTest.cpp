#include "GuiHarness.h"
